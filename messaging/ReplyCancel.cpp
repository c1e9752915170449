/*
 * Hands out increasing serials and a cancel bound, all under one mutex.
 */
#include "messaging/ReplyCancel.h"

#include <mutex>

namespace {

std::mutex gate;
int32_t lastSerial = 0;
// Requests up to this serial are cancelled.
int32_t cancelledUpTo = 0;

}  // namespace

int32_t ReplyCancel::NextSerial()
{
    std::lock_guard<std::mutex> guard(gate);
    return ++lastSerial;
}

void ReplyCancel::CancelAll()
{
    std::lock_guard<std::mutex> guard(gate);
    // Serials handed out after this call are above the bound, so later requests are not cancelled.
    cancelledUpTo = lastSerial;
}

bool ReplyCancel::IsCancelled(int32_t serial)
{
    std::lock_guard<std::mutex> guard(gate);
    return serial <= cancelledUpTo;
}

bool ReplyCancel::PostUnlessCancelled(int32_t serial, const std::function<void()>& post)
{
    std::lock_guard<std::mutex> guard(gate);
    if (serial <= cancelledUpTo)
        return false;
    // post runs under the gate, so CancelAll cannot land between the check and the post.
    post();
    return true;
}
