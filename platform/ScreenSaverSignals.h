#pragma once

#include <functional>
#include <memory>

// Tells when the desktop session locks: the screen saver turns on
// (org.freedesktop.ScreenSaver and org.gnome.ScreenSaver ActiveChanged(true)
// on the session bus), logind locks this session (its Lock signal), or the
// machine is about to sleep (logind's PrepareForSleep(true)), both on the
// system bus, where only logind itself is heard. It listens on the GLib main context of the thread that makes
// it, the GUI thread's, and calls onLock there. A missing bus or service is
// no error: that source simply never calls.
class ScreenSaverSignals {
public:
    explicit ScreenSaverSignals(std::function<void()> onLock);
    ~ScreenSaverSignals();
    ScreenSaverSignals(const ScreenSaverSignals&) = delete;
    ScreenSaverSignals& operator=(const ScreenSaverSignals&) = delete;

    // How many sources listen so far (the connections are made in the
    // background); for tests.
    int Subscriptions() const;

    struct Listener;

private:
    std::unique_ptr<Listener> m_listener;
};
