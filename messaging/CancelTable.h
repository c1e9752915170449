#pragma once

#include <wx/thread.h>

#include <functional>
#include <map>

// The finished flags of request attempts, shared by the send workers and
// their watchdogs. An attempt registers before its exchange starts and is
// marked finished when the exchange returns; a watchdog that finds it still
// unfinished when its time is up marks it and aborts it. The flag is read and
// set under one lock, so an attempt is aborted at most once and never after
// its sender has marked it finished (and released the exchange).
class CancelTable {
public:
    CancelTable();

    // Adds an unfinished entry; ids are 0, 1, 2, ... in registration order.
    int Register();

    // Marks the attempt finished and wakes its watchdog. True when it was
    // already marked, i.e. the watchdog cut it off.
    bool Finish(int id);

    // The watchdog: waits until the attempt is finished or timeoutMs passed.
    // If it is still unfinished then, marks it and calls abort while holding
    // the lock. True when it aborted the attempt.
    bool WaitOrCancel(int id, long timeoutMs, const std::function<void()>& abort);

    // Every attempt registered so far is to be aborted now: its watchdog
    // does so at once, as if its time were up.
    void CancelAll();

private:
    wxMutex m_lock;
    wxCondition m_finished;
    std::map<int, bool> m_table;
    // Attempts with a lower id are cancelled.
    int m_cancelBelow = 0;
};
