#pragma once

#include <wx/event.h>

#include <cstdint>

class wxEVENT;

// Where answers go. A request names its caller by a number, never by
// address. A reply is queued on a router that runs where pending events are
// processed (the GUI thread), which looks the number up there and hands the
// reply over only while the caller exists and has not been closed;
// otherwise the reply is dropped and what it owns released. A reply can so
// never reach a window that has gone meanwhile.
class ReplyTargets {
public:
    // The number of handler, given on its first use; 0 for none. Call on the
    // thread that processes pending events.
    static int32_t IdOf(wxEvtHandler* handler);

    // The handler with id, or null when it has been destroyed or forgotten.
    // Same thread as IdOf.
    static wxEvtHandler* Find(int32_t id);

    // Replies to handler are dropped from now on: for a window that has been
    // closed and waits to be destroyed. Same thread as IdOf.
    static void Forget(wxEvtHandler* handler);

    // Queues a copy of message for the handler with id. Safe from any thread.
    static void Post(int32_t id, const wxEVENT& message);
};
