#pragma once

// What the lock asks the open window, which is built above the application
// object: whether an open runs, and what the window that follows the lock
// should show when that open is cancelled.
class OpenInProgress {
public:
    virtual ~OpenInProgress() = default;
    // A request is out, or the window holds what an open staged (its key,
    // the service's login hash), which a lock must not leave behind.
    virtual bool OpenRunning() const = 0;
    // Records the email and location the window holds for the open window
    // that follows a lock.
    virtual void RememberForUnlock() = 0;
};
