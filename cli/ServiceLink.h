#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>

class CliOptions;
class Properties;
class ThreadSend;
class wxEVENT;
class wxEventLoopBase;

// fobbet-cli's end of the request pipeline: it plays the open window's part
// (event id 18) for the flows. Requests are sent through a pipeline started
// on the first request; the answers are dispatched by a console event loop.
class ServiceLink : public wxEvtHandler {
public:
    // The open window's event id: the flows' answers come back with it.
    static const int EventId = 18;

    explicit ServiceLink(Properties& properties);
    ~ServiceLink() override;

    // Sets what every request needs: "URLPrefix2" (options.server, or the
    // configured base URL), the program's name and version, the CA file.
    static void Configure(Properties& properties, const CliOptions& options);

    // Sends command with its fields; the answer arrives as command + "ack".
    void Post(const wxString& command, const std::map<wxString, wxString>& fields);

    // Runs the event loop, handing each answer to handler, until no request
    // is left unanswered (at once when none was sent).
    void RunUntilAnswered(const std::function<void(wxEVENT&)>& handler);

    // After a request failed (rc 2): its error text, the HTTP client's own
    // reason included, as one line on stderr. The message box text alone
    // reads the same for a refused certificate as for no network at all.
    void PrintFailureReason() const;

private:
    void OnMessage(wxEVENT& message);

    Properties& m_properties;
    std::unique_ptr<ThreadSend> m_pipeline;
    int m_unanswered = 0;
    std::function<void(wxEVENT&)> m_handler;
    wxString m_failure;  // "errordesc" of the last failed request
    wxEventLoopBase* m_loop = nullptr;
};
