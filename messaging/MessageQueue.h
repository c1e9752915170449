#pragma once

#include "messaging/wxEVENT.h"

#include <wx/thread.h>

#include <deque>

// A blocking first-in-first-out queue of message copies, shared by the
// threads of one pool.
class MessageQueue {
public:
    enum Result { NoError = 0, Timeout = 1, OtherError = 2 };

    MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // False when the condition variable could not be set up.
    bool IsOk() const;

    // Appends a copy of message and wakes one waiting thread.
    Result Post(const wxEVENT& message);

    // Waits up to timeoutMs for a message. On success the oldest message's
    // parameter tables replace target's (target keeps its own event id).
    Result Receive(wxEVENT& target, long timeoutMs = 1000);

    size_t Size() const;

private:
    mutable wxMutex m_mutex;
    wxCondition m_notEmpty;
    std::deque<wxEVENT> m_messages;
};
