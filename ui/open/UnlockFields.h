#pragma once

class FBframeopen;
class Properties;

// The open window after a lock: it shows whose vault was locked and where it
// came from, as the user had entered them, and waits for the password.
class UnlockFields {
public:
    // Records the vault's email ("openedemail") and location
    // ("openedlocation": "tessarin" or "local", "openedfile") as the window
    // holds them when it hands a vault over, or when a lock cancels its open.
    static void Remember(const FBframeopen& window, Properties& properties);
    // After a lock (VaultLock::LockedKey set, and taken here): the email and
    // location recorded (else the open vault's "email"), an empty password
    // field with the focus. Otherwise nothing.
    static void Restore(FBframeopen& window, Properties& properties);
};
