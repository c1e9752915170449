#pragma once

#include <cstdint>
#include <functional>

// Cancelling every request made so far, for the lock: a request (anything
// that names a caller to answer) gets a serial when it is made, and a reply
// to a request made before the last cancellation is dropped instead of
// posted. So a window that sent requests may be destroyed at once after a
// cancellation; no answer will come looking for it.
class ReplyCancel {
public:
    // The serial of a new request: 1, 2, 3...
    static int32_t NextSerial();
    // Cancels every request made so far.
    static void CancelAll();
    static bool IsCancelled(int32_t serial);
    // Runs post unless the request of serial is cancelled, as one step
    // against CancelAll: once CancelAll has returned, no reply to an earlier
    // request is posted any more. True when post ran.
    static bool PostUnlessCancelled(int32_t serial, const std::function<void()>& post);
};
