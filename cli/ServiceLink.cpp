/*
 * Connects the open flows to the request pipeline. Post counts each request and hands it to a
 * ThreadSend started on first use, naming this handler as caller. OnMessage counts each answer
 * down, keeps a failure's description and forwards the answer. RunUntilAnswered spins a local
 * event loop until the count reaches zero.
 */
#include "cli/ServiceLink.h"

#include "app/Properties.h"
#include "app/ServiceUrl.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "messaging/ThreadSend.h"
#include "messaging/wxEVENT.h"
#include "net/Http.h"

#include <wx/evtloop.h>

ServiceLink::ServiceLink(Properties& properties) : m_properties(properties)
{
    Bind(wxEVT_MESSAGE, &ServiceLink::OnMessage, this, EventId);
}

// Stopping the pipeline joins its threads; every request has been answered
// by then, so nothing is cut short.
ServiceLink::~ServiceLink()
{
    m_pipeline.reset();
    DeletePendingEvents();
}

void ServiceLink::Configure(Properties& properties, const CliOptions& options)
{
    wxString base = options.server.empty() ? ServiceBaseUrl() : options.server;
    if (!base.EndsWith(wxS("/")))
        base += wxS("/");
    properties.SetString(wxS("URLPrefix2"), base);
    properties.SetString(wxS("TessarinAppName"), wxS("fobbet"));
    properties.SetString(wxS("TessarinVersion"), wxS(FOBBET_VERSION));
    if (!options.caFile.empty())
        Http::SetDefaultCaFile(options.caFile);
}

void ServiceLink::Post(const wxString& command, const std::map<wxString, wxString>& fields)
{
    if (!m_pipeline)
        m_pipeline = std::make_unique<ThreadSend>(m_properties);
    wxEVENT request(0);
    for (const auto& field : fields)
        request.SetStringParam(field.first, field.second);
    request.SetCaller(this, EventId, command + wxS("ack"));
    ++m_unanswered;
    m_pipeline->Post(command, request);
}

void ServiceLink::RunUntilAnswered(const std::function<void(wxEVENT&)>& handler)
{
    // With nothing sent, no answer would ever come to stop a loop started here.
    if (m_unanswered == 0)
        return;
    m_handler = handler;
    wxEventLoop loop;
    m_loop = &loop;
    loop.Run();
    m_loop = nullptr;
    m_handler = nullptr;
}

void ServiceLink::PrintFailureReason() const
{
    wxString reason = m_failure;
    reason.Trim(true).Trim(false);
    if (reason.empty())
        return;
    // The "\r" goes first, so a reason "a\r\nb" prints as "a: b".
    reason.Replace(wxS("\r"), wxS(""));
    reason.Replace(wxS("\n"), wxS(": "));
    CliOutput::PrintError(wxS("fobbet-cli: ") + reason);
}

// Only final answers arrive here: the flows ask for no progress replies.
void ServiceLink::OnMessage(wxEVENT& message)
{
    --m_unanswered;
    // Only rc 2 overwrites m_failure, so it holds the last failure's text even after later
    // successes.
    if (message.HasParam(wxS("rc")) && message.GetLongParam(wxS("rc")) == 2)
        m_failure = message.GetStringParam(wxS("errordesc"));
    if (m_handler)
        m_handler(message);
    // The handler runs before this check, so a request it posts raises the count first and keeps
    // the loop running.
    if (m_unanswered == 0 && m_loop)
        m_loop->Exit(0);
}
