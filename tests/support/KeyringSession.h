#pragma once

#include <map>
#include <string>
#include <vector>

// A desktop keyring of a test's own: a private session bus (dbus-run-session)
// with gnome-keyring-daemon's Secret Service on it, keeping its keyrings under
// folder. No display reaches it, so its prompts cannot be shown unless a
// KeyringPrompter answers them. For its
// lifetime DBUS_SESSION_BUS_ADDRESS names that bus, in this process and in
// the programs it starts; the old value comes back afterwards.
class KeyringSession {
public:
    enum class Kind {
        Unlocked,  // a login keyring, unlocked with its password, as after logging in
        WithoutKeyring,  // the service runs but has no keyring to keep an item in: it refuses
        WithoutService,  // the bus only: nobody owns org.freedesktop.secrets and nothing starts it
    };

    // An item as the keyring's own tool lists it.
    struct Item {
        std::string label;
        std::string secret;  // empty while it is locked
        std::map<std::string, std::string> attributes;
    };

    // The login keyring's password.
    static const char* const LoginPassword;

    KeyringSession(const std::string& folder, Kind kind = Kind::Unlocked);
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    // The bus is up and, unless WithoutService, the service owns its name.
    bool Started() const { return m_started; }
    const std::string& Address() const { return m_address; }

    // Locks the login keyring, as the desktop does on a timeout or by the user.
    bool Lock();
    // Unlocks it with its password, without a prompt.
    bool Unlock();

    // Stores an item in the default keyring with the keyring's own tool.
    bool Store(const Item& item) const;

    // The items whose application attribute is value, locked ones too.
    std::vector<Item> ItemsOf(const std::string& application) const;

private:
    bool Start(Kind kind);
    bool WaitForService();
    void Stop();

    std::string m_folder;
    std::string m_address;
    bool m_started = false;
    int m_pid = -1;
    int m_input = -1;
    bool m_hadAddress = false;
    std::string m_oldAddress;
};
