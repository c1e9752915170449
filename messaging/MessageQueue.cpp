/*
 * A mutex-guarded deque with one condition: Post appends and signals, Receive waits until it can
 * take the oldest entry.
 */
#include "messaging/MessageQueue.h"

#include <chrono>
#include <utility>

MessageQueue::MessageQueue() : m_notEmpty(m_mutex)
{
}

bool MessageQueue::IsOk() const
{
    return m_mutex.IsOk() && m_notEmpty.IsOk();
}

MessageQueue::Result MessageQueue::Post(const wxEVENT& message)
{
    wxMutexLocker locker(m_mutex);
    // If the mutex could not be locked, nothing is queued.
    if (!locker.IsOk())
        return OtherError;
    m_messages.emplace_back(message);
    m_notEmpty.Signal();
    return NoError;
}

MessageQueue::Result MessageQueue::Receive(wxEVENT& target, long timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    wxMutexLocker locker(m_mutex);
    if (!locker.IsOk())
        return OtherError;
    // The deadline is fixed once, so repeated waits never extend the total: with 1000 ms, a wake
    // after 300 ms that finds the queue empty again waits only 700 ms more.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_messages.empty()) {
        const long left =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0)
            return Timeout;
        const wxCondError waited = m_notEmpty.WaitTimeout(static_cast<unsigned long>(left));
        // A timeout here is not returned directly; the loop re-checks the queue first and returns
        // Timeout only when no time is left.
        if (waited != wxCOND_NO_ERROR && waited != wxCOND_TIMEOUT)
            return OtherError;
    }
    // The queued copy shares nothing with its sender, so its tables can move.
    wxEVENT& oldest = m_messages.front();
    target.strings = std::move(oldest.strings);
    target.longs = std::move(oldest.longs);
    target.pointers = std::move(oldest.pointers);
    // The moved-from entry is dropped only after its tables were taken.
    m_messages.pop_front();
    return NoError;
}

size_t MessageQueue::Size() const
{
    wxMutexLocker locker(m_mutex);
    return m_messages.size();
}
