/*
 * Tracks whether each request attempt is finished, with one mutex guarding the map and the cancel
 * bound and one condition for every wake-up. The sender calls Register, then Finish; the watchdog
 * calls WaitOrCancel with the same id.
 */
#include "messaging/CancelTable.h"

#include <chrono>

CancelTable::CancelTable() : m_finished(m_lock)
{
}

int CancelTable::Register()
{
    wxMutexLocker locker(m_lock);
    // Entries are never erased, so the map's size is the next free id.
    const int id = static_cast<int>(m_table.size());
    m_table[id] = false;
    return id;
}

bool CancelTable::Finish(int id)
{
    wxMutexLocker locker(m_lock);
    // An id that was never registered gets an entry here, so Finish then returns false and leaves
    // it marked finished.
    bool& finished = m_table[id];
    const bool cancelled = finished;
    finished = true;
    m_finished.Broadcast();
    return cancelled;
}

bool CancelTable::WaitOrCancel(int id, long timeoutMs, const std::function<void()>& abort)
{
    using Clock = std::chrono::steady_clock;
    wxMutexLocker locker(m_lock);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto entry = m_table.find(id);
        if (entry == m_table.end() || entry->second)
            return false;
        const long left =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // CancelAll raised m_cancelBelow past every id registered before it, so these watchdogs
        // abort without waiting out their time.
        if (left <= 0 || id < m_cancelBelow) {
            entry->second = true;
            abort();
            return true;
        }
        // The wait releases the lock; any wake-up, including one for another id, loops back and
        // recomputes the time left from the fixed deadline.
        m_finished.WaitTimeout(static_cast<unsigned long>(left));
    }
}

void CancelTable::CancelAll()
{
    wxMutexLocker locker(m_lock);
    m_cancelBelow = static_cast<int>(m_table.size());
    m_finished.Broadcast();
}
