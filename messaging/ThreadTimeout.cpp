#include "messaging/ThreadTimeout.h"

#include "app/Diagnostics.h"
#include "messaging/CancelTable.h"
#include "messaging/wxEVENT.h"
#include "net/Http.h"

ThreadTimeout::ThreadTimeout(CancelTable& cancelTable) : Threads(wxS("threadtimeout")), m_cancelTable(cancelTable)
{
}

ThreadTimeout::~ThreadTimeout()
{
    Stop();
}

// The wait ends early when the attempt finishes, so a pool being stopped
// never sleeps out a watchdog whose request is long done.
bool ThreadTimeout::ProcessMsg(wxEVENT& message)
{
    const wxString command = message.GetStringParam(wxS("cmd"));
    if (command == wxS("exit"))
        return false;
    if (command != wxS("timeoutrequest")) {
        ReportError(false, wxString::Format(wxS("ThreadTimeout::ProcessMsg invalid cmd=%s"), command));
        return true;
    }
    const long timeoutMs = static_cast<long>(message.GetLongParam(wxS("timeout"))) * 1000;
    const int cancelId = message.GetLongParam(wxS("cancelid"));
    Http* const http = static_cast<Http*>(message.GetPointerParam(wxS("handle")));
    m_cancelTable.WaitOrCancel(cancelId, timeoutMs, [http] {
        if (http)
            http->Abort();
    });
    return true;
}
