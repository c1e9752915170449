#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The desktop's prompter for a test's keyring: owns
// org.gnome.keyring.SystemPrompter on the test's bus, where
// gnome-keyring-daemon asks it to show its prompts (make a keyring, unlock
// one), and answers each as a user who dismisses it. Start it before the
// keyring asks; without it, the prompter the bus would start finds no display
// and the prompt ends as dismissed too, but unseen.
class KeyringPrompter {
public:
    // A prompt as the keyring asked for it.
    struct Prompt {
        std::string type;  // "password" or "confirm"
        std::string message;
        std::string description;
    };

    explicit KeyringPrompter(const std::string& address);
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

    mutable std::mutex m_mutex;
    std::vector<Prompt> m_prompts;
    bool m_started = false;
    bool m_ready = false;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
};
