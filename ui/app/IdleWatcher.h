#pragma once

#include "ui/common/NativeInputWatch.h"

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

// Watches for key and pointer input to any window of the program, native
// dialogs such as a file chooser included. Once the limit has passed without
// any, it calls onIdle, and again on each check after that while no input
// comes. Time is measured on the monotonic clock, so a change of the wall
// clock neither hurries nor delays it.
class IdleWatcher : public wxEventFilter {
public:
    explicit IdleWatcher(std::function<void()> onIdle);
    ~IdleWatcher() override;
    IdleWatcher(const IdleWatcher&) = delete;
    IdleWatcher& operator=(const IdleWatcher&) = delete;

    // Zero watches nothing. The count starts again.
    void SetLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds Limit() const { return m_limit; }
    // Counts as input: the idle time starts again.
    void Restart();

    int FilterEvent(wxEvent& event) override;

private:
    void OnCheck(wxTimerEvent& event);

    std::function<void()> m_onIdle;
    std::chrono::milliseconds m_limit{0};
    std::chrono::steady_clock::time_point m_lastInput;
    wxTimer m_check;
    NativeInputWatch m_nativeInput;
};
