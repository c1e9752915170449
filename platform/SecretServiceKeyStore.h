#pragma once

#include "platform/ProtectionKey.h"

#include <chrono>
#include <memory>
#include <string>

// The data protection key as one item of the desktop's Secret Service
// (org.freedesktop.secrets on the session bus, through libsecret): label
// "Fobbet data protection key", attributes application = "org.fobbet.Fobbet"
// and purpose = "data-protection-key", the key as 64 lower-case hexadecimal
// digits, so that the keyring's own tools show and take it as text.
//
// Nothing here waits without bound: the calls of one store share
// AnswerTime() (once more after a prompt), and a prompt to unlock or to make
// the default collection gets PromptTime(). A call that runs out of time is cancelled and counts as
// unanswered.
class SecretServiceKeyStore {
public:
    enum class Status {
        Found,  // Read: the key was read
        Stored,  // Write: the item was made
        Missing,  // Read: the service keeps no such item
        Locked,  // the item, or the default collection, is locked
        Refused,  // the service answered but does not give or keep the key
        Broken,  // the item holds something that is no key; it is left alone
    };

    static const char* const Application;  // "org.fobbet.Fobbet"
    static const char* const Purpose;  // "data-protection-key"
    static const char* const Label;  // "Fobbet data protection key"

    // What the service has, all calls of one store together, to answer.
    static std::chrono::milliseconds AnswerTime();
    // How long a prompt may stay open: long enough to type a password
    // where a display is there to show it, else no longer than AnswerTime().
    static std::chrono::milliseconds PromptTime();

    // Connects when a session bus is known and a Secret Service on it opens
    // a session in time. A bus is only looked for where its address is
    // known: no bus is started for the purpose.
    SecretServiceKeyStore();
    ~SecretServiceKeyStore();
    SecretServiceKeyStore(const SecretServiceKeyStore&) = delete;
    SecretServiceKeyStore& operator=(const SecretServiceKeyStore&) = delete;

    bool Connected() const;
    // Not connected because the session bus this process was connected to
    // went away: a keyring may still hold the key, out of reach until the
    // program starts again.
    bool BusLost() const { return m_busLost; }

    // Of several items (two processes storing at once) the oldest counts, so
    // that every reader settles on the same key.
    Status Read(ProtectionKey& key);

    // A new item in the default collection; an item already there stays.
    // Without a default collection the service is asked to make one, and
    // shows its own prompt for it where it can; Refused when none was made.
    Status Write(const ProtectionKey& key);

    // Asks the service to unlock what Read or Write found locked; the
    // service shows its own prompt where it can. True when the service says
    // it unlocked; Read or Write again tell what is open.
    //
    // A service is prompted once per process, to unlock or to make the
    // default collection: a prompt the user turned down is not shown again.
    bool Unlock();

private:
    // The path of the collection made, empty when none was.
    std::string CreateDefaultCollection();

    struct Connection;
    std::unique_ptr<Connection> m_connection;
    bool m_busLost = false;
};
