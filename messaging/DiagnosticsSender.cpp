#include "messaging/DiagnosticsSender.h"

#include "app/BrowserInfo.h"
#include "app/Diagnostics.h"
#include "app/OsInfo.h"
#include "app/Properties.h"
#include "net/Http.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

const int MaxSends = 5;

std::atomic<int> sendCount{0};
// "reqid" of the diagnostics requests, apart from the pipeline's counter.
std::atomic<int32_t> reportCounter{0};

}  // namespace

// The collect lock is held for the whole send: a report made meanwhile (by
// the HTTP client, say) is collected after the list was emptied, and waits
// for no one since the lock is reentrant.
bool SendCollectedMessages(const Properties& properties, const OsInfo* osInfo, const BrowserInfo* browserInfo)
{
    Diagnostics& diagnostics = Diagnostics::Instance();
    const auto collectLock = diagnostics.LockCollected();
    if (++sendCount > MaxSends || diagnostics.CollectedMessages().empty())
        return false;
    const wxString data = diagnostics.TakeCollectedText();

    Http http;
    if (!http.SetOption(HTTP_OPTION_GLOBAL, 30000, HTTP_OPTION_SEND_TIMEOUT))
        return false;
    const wxString url = properties.GetString(wxS("URLPrefix2"), NO_DEFAULT) + wxS("tessarin/api.php");
    if (!http.Connect(url, false))
        return false;

    const wxString unknown = wxS("unknown");
    http.AddQueryField(wxS("reqid"), wxString::Format(wxS("%d"), static_cast<int>(reportCounter++)));
    http.AddPostField(wxS("cmd"), wxS("info"));
    http.AddPostField(wxS("data"), data);
    http.AddPostField(wxS("tscompiledate"), wxS("Oct 27 2010"));
    http.AddPostField(wxS("tscompiletime"), wxS("17:57:33"));
    http.AddPostField(wxS("tsversion"), properties.GetString(wxS("TessarinVersion"), unknown));
    http.AddPostField(wxS("tsappname"), properties.GetString(wxS("TessarinAppName"), unknown));
    http.AddPostField(wxS("cookie"), unknown);
    http.AddPostField(wxS("numruns"), wxS("0"));
    http.AddPostField(wxS("username"), properties.GetString(wxS("server_username"), unknown));
    http.AddPostField(wxS("osversion"), osInfo ? osInfo->GetOsDescription() : unknown);
    http.AddPostField(wxS("ffversion"), browserInfo ? browserInfo->ffVersion : unknown);
    http.AddPostField(wxS("ieversion"), browserInfo ? browserInfo->ieVersion : unknown);
    return http.Request(wxS("FORMPOST"), wxString());
}

void ResetDiagnosticsSendCount()
{
    sendCount.store(0);
}

// Runs in the crash reporter, a process without the application object: it
// makes the system's records itself.
void SendMessagesAndExit(const Properties& properties)
{
    const OsInfo osInfo;
    const BrowserInfo browserInfo;
    SendCollectedMessages(properties, &osInfo, &browserInfo);
    std::_Exit(0);
}
