#pragma once

class FBframeopen;
class Properties;

// The open window after a lock: it shows whose vault was locked and where it
// came from, as the user had entered them, and waits for the password.
class UnlockFields {
public:
    // Records the vault's location ("openedlocation": "tessarin" or "local",
    // "openedfile") as the window holds it when it hands a vault over.
    static void Remember(const FBframeopen& window, Properties& properties);
    // After a lock (VaultLock::LockedKey set, and taken here): the email of the locked vault ("email"), its location,
    // an empty password field with the focus. Otherwise nothing.
    static void Restore(FBframeopen& window, Properties& properties);
};
