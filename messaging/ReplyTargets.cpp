#include "messaging/ReplyTargets.h"

#include "messaging/wxEVENT.h"

#include <wx/thread.h>
#include <wx/weakref.h>

#include <map>

namespace {

// The control parameter that carries the receiver's number to the router.
const wxString TargetKey = wxS("__replyto");

// Every handler that has been named as a caller, weakly: an entry goes empty
// when its handler is destroyed, and a destroyed handler's address given to
// a new one gets a new number.
class Registry {
public:
    int32_t IdOf(wxEvtHandler* handler)
    {
        if (!handler)
            return 0;
        wxMutexLocker guard(m_lock);
        for (auto entry = m_handlers.begin(); entry != m_handlers.end();) {
            if (entry->second.get() == handler)
                return entry->first;
            entry = entry->second.get() ? std::next(entry) : m_handlers.erase(entry);
        }
        const int32_t id = m_next++;
        m_handlers[id] = handler;
        return id;
    }

    wxEvtHandler* Find(int32_t id)
    {
        wxMutexLocker guard(m_lock);
        const auto entry = m_handlers.find(id);
        return entry == m_handlers.end() ? nullptr : entry->second.get();
    }

    void Forget(wxEvtHandler* handler)
    {
        wxMutexLocker guard(m_lock);
        for (auto entry = m_handlers.begin(); entry != m_handlers.end(); ++entry) {
            if (entry->second.get() == handler) {
                m_handlers.erase(entry);
                return;
            }
        }
    }

private:
    wxMutex m_lock;
    std::map<int32_t, wxWeakRef<wxEvtHandler>> m_handlers;
    int32_t m_next = 1;
};

Registry& TheRegistry()
{
    // Lives as long as the process: replies may arrive until the very end.
    static Registry* registry = new Registry;
    return *registry;
}

// Receives every reply on the thread that processes pending events and
// hands it to its receiver there.
class Router : public wxEvtHandler {
public:
    Router() { Bind(wxEVT_MESSAGE, &Router::Deliver, this); }

private:
    void Deliver(wxEVENT& message)
    {
        wxEvtHandler* const target = ReplyTargets::Find(message.TakeLongParam(TargetKey));
        if (!target) {
            message.ReleaseOwnedPointers();
            return;
        }
        target->ProcessEvent(message);
    }
};

Router& TheRouter()
{
    static Router* router = new Router;
    return *router;
}

}  // namespace

int32_t ReplyTargets::IdOf(wxEvtHandler* handler)
{
    return TheRegistry().IdOf(handler);
}

wxEvtHandler* ReplyTargets::Find(int32_t id)
{
    return TheRegistry().Find(id);
}

void ReplyTargets::Forget(wxEvtHandler* handler)
{
    TheRegistry().Forget(handler);
}

void ReplyTargets::Post(int32_t id, const wxEVENT& message)
{
    auto* queued = new wxEVENT(message);
    queued->SetLongParam(TargetKey, id);
    TheRouter().QueueEvent(queued);
}
