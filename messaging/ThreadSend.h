#pragma once

#include "messaging/CancelTable.h"
#include "messaging/Threads.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class Http;
class Properties;
class ThreadReceive;
class ThreadTimeout;

// The request pipeline. Its own pool ("threadsend") performs requests: each
// message becomes a form POST to the service's API script, with retries, a
// watchdog on the time-out pool and optional progress replies; the body goes
// to the receive pool, which parses it and answers the requester.
//
// A requester sets its fields as parameters (keys not starting with "_"),
// SetCaller, optionally "_callbackprogress" and the options below, then
// Post(server command, message).
//
// A request ends within its time limit, retries included: no attempt starts
// after it, and each attempt's exchange is cut off at it (a time-out, as a
// stalled exchange reports it). An answer the HTTP client refuses (too large,
// an unasked-for coding) is not asked for again.
class ThreadSend : public Threads {
public:
    // properties: the application's, read for "URLPrefix2",
    // "TessarinAppName", "TessarinVersion" and "server_sessionid".
    explicit ThreadSend(Properties& properties);
    ~ThreadSend() override;

    bool ProcessMsg(wxEVENT& message) override;

    // Cancels every request posted so far (ReplyCancel) and aborts the
    // exchanges running for them; none of them is answered.
    void CancelRequests();

    // The time limit of every request from now on; 90 seconds unless set.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimitMs.store(limit.count()); }
    static constexpr std::chrono::milliseconds DefaultTimeLimit{90000};

    // Further attempts after the first, time-outs in seconds (-1 leaves the
    // process-wide value), connection check, chunk size for progress.
    struct Options {
        int32_t retries = 1;
        int32_t sendTimeout = 30;
        int32_t receiveTimeout = 30;
        int32_t pingServer = 0;
        int32_t readSize = 0;
    };

    // The fields the pipeline adds to every request.
    static const char* const CompileDate;  // "Oct 27 2010"
    static const char* const CompileTime;  // "17:57:31"

    std::unique_ptr<ThreadReceive> receive;
    std::unique_ptr<ThreadTimeout> timeout;

private:
    enum class Attempt { Failed, Refused, Redirected, Delivered };

    static Options TakeOptions(wxEVENT& message);
    Attempt TryOnce(Http& http, wxString& url, const Options& options, wxEVENT& message, long long timeLeftMs);
    bool SetTimeouts(Http& http, const Options& options);
    void AddBodyFields(Http& http, const wxEVENT& message);
    bool ReadBody(Http& http, const Options& options, wxEVENT& message, std::string& body);
    void SendProgress(Http& http, wxEVENT& message);
    static void SendTransportFailure(const wxEVENT& message, const Http* http);

    Properties& m_properties;
    CancelTable m_cancelTable;
    std::atomic<long long> m_timeLimitMs{DefaultTimeLimit.count()};
};
