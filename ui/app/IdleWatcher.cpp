/*
 * Registers itself as a global event filter, so each key or pointer event to any window restarts
 * the idle count, and the native input watch restarts it as well. A repeating timer compares the
 * time since the last input with the limit and calls onIdle on every check once it is reached.
 */
#include "ui/app/IdleWatcher.h"

#include <algorithm>
#include <utility>

namespace {

// Checks come a quarter of the limit apart, within these bounds: the lock
// comes at most that late, and a long limit costs a check every few seconds.
constexpr std::chrono::milliseconds ShortestCheck{20};
constexpr std::chrono::milliseconds LongestCheck{5000};

bool IsInput(wxEventType type)
{
    return type == wxEVT_KEY_DOWN || type == wxEVT_CHAR_HOOK || type == wxEVT_MOTION || type == wxEVT_LEFT_DOWN ||
        type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_AUX1_DOWN || type == wxEVT_AUX2_DOWN ||
        type == wxEVT_MOUSEWHEEL;
}

}  // namespace

IdleWatcher::IdleWatcher(std::function<void()> onIdle)
    : m_onIdle(std::move(onIdle)), m_lastInput(std::chrono::steady_clock::now()), m_nativeInput([this] { Restart(); })
{
    m_check.Bind(wxEVT_TIMER, &IdleWatcher::OnCheck, this);
    wxEvtHandler::AddFilter(this);
}

IdleWatcher::~IdleWatcher()
{
    // The filter is removed first, so no event reaches it while the watcher is being torn down.
    wxEvtHandler::RemoveFilter(this);
    m_check.Stop();
    m_check.Unbind(wxEVT_TIMER, &IdleWatcher::OnCheck, this);
}

void IdleWatcher::SetLimit(std::chrono::milliseconds limit)
{
    m_limit = limit;
    Restart();
    m_check.Stop();
    if (limit.count() <= 0)
        return;
    // A 15-minute limit gives 225 s, which is clamped to 5 s; a 60 ms limit gives 15 ms, which is
    // raised to 20 ms.
    const auto interval = std::clamp(limit / 4, ShortestCheck, LongestCheck);
    m_check.Start(static_cast<int>(interval.count()));
}

void IdleWatcher::Restart()
{
    m_lastInput = std::chrono::steady_clock::now();
}

int IdleWatcher::FilterEvent(wxEvent& event)
{
    if (IsInput(event.GetEventType()))
        m_lastInput = std::chrono::steady_clock::now();
    // Event_Skip lets the event go on to its handlers unchanged.
    return Event_Skip;
}

void IdleWatcher::OnCheck(wxTimerEvent&)
{
    if (m_limit.count() > 0 && std::chrono::steady_clock::now() - m_lastInput >= m_limit)
        m_onIdle();
}
