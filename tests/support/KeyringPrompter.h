#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The desktop's prompter for a test's keyring: owns
// org.gnome.keyring.SystemPrompter on the test's bus, where
// gnome-keyring-daemon asks it to show its prompts (make a keyring, unlock
// one), and answers each as a user would: dismisses it, or types the
// password given and continues. The password goes back encrypted, as the
// keyring expects it ("sx-aes-1": a Diffie-Hellman exchange in the 1536-bit
// IKE group, HKDF-SHA256, AES-128-CBC). Start it before the keyring asks;
// without it, the prompter the bus would start finds no display and the
// prompt ends as dismissed, unseen.
class KeyringPrompter {
public:
    // A prompt as the keyring asked for it.
    struct Prompt {
        std::string type;  // "password" or "confirm"
        std::string message;
        std::string description;
    };

    // An empty password: every prompt is dismissed.
    explicit KeyringPrompter(const std::string& address, const std::string& password = std::string());
    ~KeyringPrompter();
    KeyringPrompter(const KeyringPrompter&) = delete;
    KeyringPrompter& operator=(const KeyringPrompter&) = delete;

    // Owns the prompter's name on the bus.
    bool Started() const { return m_started; }
    std::vector<Prompt> Prompts() const;

private:
    void Run(const std::string& address);
    static void OnCall(GDBusConnection* connection, const gchar* sender, const gchar* path, const gchar* interface,
        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    void Answer(GDBusConnection* connection, const char* sender, const char* method, GVariant* parameters);

    std::string m_password;
    mutable std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::vector<Prompt> m_prompts;
    bool m_started = false;
    bool m_ready = false;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
};
