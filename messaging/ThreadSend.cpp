/*
 * Performs each request as a series of HTTP form POSTs bounded by a retry count, a redirect
 * allowance and one deadline. ProcessMsg runs the attempts. TryOnce configures a fresh Http, posts
 * a watchdog to the time-out pool through the cancel table the two pools share, sends, and on
 * success reads the body and forwards it to the receive pool, which sends the final reply. Every
 * path that ends without a delivered body sends one transport-failure reply.
 */
#include "messaging/ThreadSend.h"

#include "app/Properties.h"
#include "crypto/SecureWipe.h"
#include "messaging/ReplyCancel.h"
#include "messaging/ThreadReceive.h"
#include "messaging/ThreadTimeout.h"
#include "messaging/wxEVENT.h"
#include "net/Http.h"

#include <algorithm>
#include <atomic>

const char* const ThreadSend::CompileDate = "Oct 27 2010";
const char* const ThreadSend::CompileTime = "17:57:31";

namespace {

// "reqid" of every attempt, process-wide.
std::atomic<int32_t> requestCounter{0};

// A service that keeps redirecting would otherwise be asked for ever: each
// relative redirect grants an extra attempt.
const int MaxRedirects = 10;

// The watchdog allows the exchange this much beyond its send time-out.
const int32_t WatchdogGraceSeconds = 2;

const wxString ApiScript = wxS("tessarin/api.php");

bool IsHttps(const wxString& url)
{
    return url.Lower().StartsWith(wxS("https://"));
}

int32_t TakeOption(wxEVENT& message, const wxString& key, int32_t defaultValue)
{
    return message.HasParam(key) ? message.TakeLongParam(key) : defaultValue;
}

// A steady clock, so a change of the wall clock cannot move a request's deadline.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ThreadSend::ThreadSend(Properties& properties) : Threads(wxS("threadsend")), m_properties(properties)
{
    receive = std::make_unique<ThreadReceive>(properties);
    timeout = std::make_unique<ThreadTimeout>(m_cancelTable);
}

// The send threads stop first: a request still in progress then finishes
// into receive and time-out pools that still exist, and the receive pool
// answers it before it stops.
ThreadSend::~ThreadSend()
{
    Stop();
    receive.reset();
    timeout.reset();
}

void ThreadSend::CancelRequests()
{
    // Replies are cancelled before exchanges are aborted, so the failure an abort causes belongs
    // to a request that is already cancelled.
    ReplyCancel::CancelAll();
    m_cancelTable.CancelAll();
}

ThreadSend::Options ThreadSend::TakeOptions(wxEVENT& message)
{
    Options options;
    options.retries = TakeOption(message, wxS("_retries"), options.retries);
    options.sendTimeout = TakeOption(message, wxS("_sendtimeout"), options.sendTimeout);
    options.receiveTimeout = TakeOption(message, wxS("_rcvtimeout"), options.receiveTimeout);
    options.pingServer = TakeOption(message, wxS("_pingserver"), options.pingServer);
    options.readSize = TakeOption(message, wxS("_readsize"), options.readSize);
    return options;
}

bool ThreadSend::ProcessMsg(wxEVENT& message)
{
    if (message.GetStringParam(wxS("cmd")) == wxS("exit"))
        return false;

    const Options options = TakeOptions(message);
    wxString url = m_properties.GetString(wxS("URLPrefix2"), NO_DEFAULT) + ApiScript;
    std::unique_ptr<Http> http;
    // The loop runs retries + 1 times: with 1, remaining goes 1→0 (first attempt), then 0→-1
    // (second attempt), then stops. With -1 no attempt runs and the failure reply carries error
    // code 0.
    int32_t remaining = options.retries;
    int redirects = 0;
    // Fixed once per request, so every retry shares the same limit (90000 ms by default).
    const long long deadline = NowMs() + m_timeLimitMs.load();
    while (remaining >= 0) {
        --remaining;
        const long long timeLeft = deadline - NowMs();
        // The first attempt always starts, since http is still null; each later one starts only
        // while time is left. A cancelled request stops here.
        if (message.AnswersCancelledRequest() || (http && timeLeft <= 0))
            break;
        // Destroying the previous Http is allowed here, because its attempt has already called
        // Finish, after which the watchdog no longer uses it.
        http = std::make_unique<Http>();
        const Attempt attempt = TryOnce(*http, url, options, message, timeLeft);
        if (attempt == Attempt::Delivered)
            return true;
        if (attempt == Attempt::Refused)
            break;
        // A redirect gives back the attempt it used, up to MaxRedirects; after that, each redirect
        // uses up a retry like a failure.
        if (attempt == Attempt::Redirected && redirects < MaxRedirects) {
            ++redirects;
            ++remaining;
        }
    }
    // Reached on cancellation, refusal, deadline or exhausted attempts, with the last attempt's
    // error.
    SendTransportFailure(message, http.get());
    return true;
}

ThreadSend::Attempt ThreadSend::TryOnce(
    Http& http, wxString& url, const Options& options, wxEVENT& message, long long timeLeftMs)
{
    // Cleared so this attempt's progress starts from zero and queries its own Content-Length.
    message.longs.erase(wxS("__bytesread"));
    message.longs.erase(wxS("__bytestotal"));
    HttpLimits limits = Http::GetDefaultLimits();
    // A non-positive default is treated as no limit. Example: 5000 ms left and a default of 60000
    // gives 5000; a deadline already passed gives 1 ms, so the attempt fails fast instead of
    // running unbounded.
    if (limits.totalMs <= 0 || limits.totalMs > timeLeftMs)
        limits.totalMs = std::max(timeLeftMs, 1LL);
    http.SetLimits(limits);
    if (!SetTimeouts(http, options) || !http.Connect(url, options.pingServer != 0))
        return Attempt::Failed;
    // Post-increment, so the first attempt in the process sends 0, and every retry gets a new
    // number.
    http.AddQueryField(wxS("reqid"), wxString::Format(wxS("%d"), static_cast<int>(requestCounter++)));
    AddBodyFields(http, message);

    // Registered before the watchdog is posted, so the watchdog's wait finds the id.
    const int cancelId = m_cancelTable.Register();
    wxEVENT watchdog(0);
    watchdog.SetPointerParam(wxS("handle"), &http);
    watchdog.SetLongParam(wxS("cancelid"), cancelId);
    // With the default send time-out of 30 seconds, the watchdog aborts the exchange after 32.
    watchdog.SetLongParam(wxS("timeout"), options.sendTimeout + WatchdogGraceSeconds);
    timeout->Post(wxS("timeoutrequest"), watchdog);

    const bool answered = http.Request(wxS("FORMPOST"), wxString());
    // From here on the watchdog no longer touches the exchange; the body
    // read is bounded by the receive time-out alone.
    const bool cancelled = m_cancelTable.Finish(cancelId);
    // An answer that raced with an abort counts as a failed attempt, since its exchange may
    // already be aborted.
    if (cancelled && answered)
        return Attempt::Failed;
    if (!answered) {
        if (http.IsAnswerRefused())
            return Attempt::Refused;
        const wxString redirect = http.GetRedirectUrl();
        // Never from HTTPS down to plain HTTP.
        if (redirect.empty() || (IsHttps(url) && !IsHttps(redirect)))
            return Attempt::Failed;
        // url is the caller's variable, so the following attempts go to the redirect target.
        url = redirect;
        return Attempt::Redirected;
    }

    // On the heap because ownership travels as a message pointer to the receive pool, which takes
    // it from the message.
    auto body = std::make_unique<std::string>();
    // A partly read answer is wiped before it is freed.
    if (!ReadBody(http, options, message, *body)) {
        SecureWipe(*body);
        return http.IsAnswerRefused() ? Attempt::Refused : Attempt::Failed;
    }
    // A copy, so the reply target and callbacks travel with the body while the original message
    // remains the sender's.
    wxEVENT delivery(message);
    delivery.SetPointerParam(wxS("__datavector"), body.release());
    receive->Post(message.GetStringParam(wxS("cmd")), delivery);
    return Attempt::Delivered;
}

bool ThreadSend::SetTimeouts(Http& http, const Options& options)
{
    // Seconds are turned into milliseconds; -1 leaves the process-wide value untouched.
    if (options.sendTimeout != -1 &&
        !http.SetOption(
            HTTP_OPTION_GLOBAL, static_cast<uint32_t>(options.sendTimeout) * 1000u, HTTP_OPTION_SEND_TIMEOUT))
        return false;
    if (options.receiveTimeout != -1 &&
        !http.SetOption(
            HTTP_OPTION_GLOBAL, static_cast<uint32_t>(options.receiveTimeout) * 1000u, HTTP_OPTION_RECEIVE_TIMEOUT))
        return false;
    return true;
}

// Every parameter not starting with "_" is a form field; the pipeline's own
// fields come last and so replace a caller's field of the same name.
void ThreadSend::AddBodyFields(Http& http, const wxEVENT& message)
{
    // Strings are added before longs, so a long with the same name as a string field comes later.
    for (const auto& entry : message.strings) {
        if (!entry.first.StartsWith(wxS("_")))
            http.AddPostField(entry.first, entry.second);
    }
    for (const auto& entry : message.longs) {
        if (!entry.first.StartsWith(wxS("_")))
            http.AddPostField(entry.first, wxString::Format(wxS("%d"), static_cast<int>(entry.second)));
    }
    http.AddPostField(wxS("tscompiledate"), wxString::FromUTF8(CompileDate));
    http.AddPostField(wxS("tscompiletime"), wxString::FromUTF8(CompileTime));
    if (m_properties.HasString(wxS("TessarinAppName")))
        http.AddPostField(wxS("tessarinappname"), m_properties.GetString(wxS("TessarinAppName"), wxString()));
    if (m_properties.HasString(wxS("TessarinVersion")))
        http.AddPostField(wxS("tessarinversion"), m_properties.GetString(wxS("TessarinVersion"), wxString()));
    const wxString session = m_properties.GetString(wxS("server_sessionid"), wxString());
    // The session id is sent only when longer than 25 characters; a shorter or empty one is left
    // out.
    if (session.length() > 25)
        http.AddPostField(wxS("wxsessid"), session);
}

bool ThreadSend::ReadBody(Http& http, const Options& options, wxEVENT& message, std::string& body)
{
    size_t read = 0;
    // Without a chunk size the body is read in one call and no progress is sent.
    if (options.readSize <= 0)
        return http.ReadResponse(body, 0, read);
    // Chunks are read until one read yields 0 bytes; progress is sent after each chunk, including
    // that last empty one.
    do {
        if (!http.ReadResponse(body, static_cast<size_t>(options.readSize), read))
            return false;
        // This is the running total of the body, not the size of the last chunk.
        message.SetLongParam(wxS("__bytesread"), static_cast<int32_t>(body.size()));
        SendProgress(http, message);
    } while (read != 0);
    return true;
}

void ThreadSend::SendProgress(Http& http, wxEVENT& message)
{
    if (!message.CanReply(wxS("_callbackprogress")))
        return;
    // Content-Length is queried once per attempt and kept on the message for later chunks.
    if (!message.HasParam(wxS("__bytestotal"))) {
        // Unknown (no Content-Length) reads as 0.
        long total = 0;
        if (!http.QueryResultLong(total, -1, HTTP_QUERY_CONTENT_LENGTH))
            total = 0;
        message.SetLongParam(wxS("__bytestotal"), static_cast<int32_t>(total));
    }
    wxEVENT reply;
    reply.SetLongParam(wxS("rc"), 0);
    reply.SetLongParam(wxS("bytesread"), message.GetLongParam(wxS("__bytesread")));
    reply.SetLongParam(wxS("bytestotal"), message.GetLongParam(wxS("__bytestotal")));
    message.PostReply(wxS("_callbackprogress"), reply);
}

void ThreadSend::SendTransportFailure(const wxEVENT& message, const Http* http)
{
    wxEVENT reply;
    reply.SetLongParam(wxS("rc"), 2);
    // Without an Http (no attempt ran), the code is 0 and the description is empty.
    reply.SetLongParam(wxS("errorcode"), http ? static_cast<int32_t>(http->GetErrorCode()) : 0);
    reply.SetStringParam(wxS("errordesc"), http ? http->GetErrorDesc() : wxString());
    message.PostReply(wxS("_callbackdone"), reply);
}
