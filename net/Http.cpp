/*
 * Implements the HTTP client over libcurl's multi and URL interfaces, reached through CurlLibrary.
 * The calls follow a fixed order. Connect creates the multi handle m_open, may ping the server,
 * and parses the URL into m_connect. Request then builds the final URL from the queued form data,
 * starts a transfer on m_transfer and waits for the status; ReadResponse and the QueryResult
 * methods read the body and headers after that. Every failure goes through SetError, which records
 * a label, a curl code and its text, most often after Close has torn everything down. Abort can
 * run from another thread and wakes any multi_poll waiting on m_open.
 */
#include "net/Http.h"

#include "app/Diagnostics.h"
#include "crypto/Codecs.h"
#include "net/CurlLibrary.h"
#include "net/HttpText.h"
#include "net/LoopbackHost.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

const char* const Http::USER_AGENT = "Mozilla/4.0 (compatible; MSIE 7.0; Win32; Tessarin)";

namespace {

bool IsRedirectStatus(long status)
{
    // 304 and other 3xx codes are not treated as redirects; SendLoop reports them as status
    // errors.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The part of url before the "/" that follows its host.
wxString SchemeAndHost(const wxString& url)
{
    size_t start = 0;
    const wxString lower = url.Lower();
    if (lower.StartsWith(wxS("https://")))
        start = 8;
    else if (lower.StartsWith(wxS("http://")))
        start = 7;
    size_t slash = url.find(wxS('/'), start);
    return slash == wxString::npos ? url : url.substr(0, slash);
}

// Only these three levels map to a header name. The status code is answered separately, and any
// other level gives null, so the query fails.
const char* HeaderForLevel(unsigned level)
{
    switch (level) {
    case HTTP_QUERY_CONTENT_TYPE:
        return "content-type";
    case HTTP_QUERY_CONTENT_LENGTH:
        return "content-length";
    case HTTP_QUERY_LOCATION:
        return "location";
    default:
        return nullptr;
    }
}

}  // namespace

Http::Http() = default;

Http::Http(const CurlLibrary& curl) : m_curl(&curl)
{
}

Http::~Http()
{
    // Forced, so a transfer still running is torn down as well.
    Close(true);
}

wxString Http::UrlEncode(const wxString& text)
{
    return HttpForm::UrlEncode(text);
}

void Http::SetDefaultCaFile(const wxString& path)
{
    HttpSettings::SetDefaultCaFile(path);
}

wxString Http::GetDefaultCaFile()
{
    return HttpSettings::GetDefaultCaFile();
}

void Http::SetPingUrl(const wxString& url)
{
    HttpSettings::SetPingUrl(url);
}

void Http::SetDefaultLimits(const HttpLimits& limits)
{
    HttpSettings::SetDefaultLimits(limits);
}

HttpLimits Http::GetDefaultLimits()
{
    return HttpSettings::GetDefaultLimits();
}

void Http::SetLimits(const HttpLimits& limits)
{
    m_settings.SetLimits(limits);
}

bool Http::IsLoopbackHost(std::string host)
{
    return LoopbackHost::Matches(std::move(host));
}

// The first exchange of the process loads libcurl, not the first Http
// object: the pipeline makes one before it knows whether it will send.
const CurlLibrary& Http::Curl()
{
    // Binds the process-wide library the first time an exchange needs it, unless a library was
    // given to the constructor.
    if (!m_curl)
        m_curl = &CurlLibrary::Shared();
    return *m_curl;
}

// When libcurl is missing, the reason is the text of every code.
std::string Http::CodeText(uint32_t code)
{
    const CurlLibrary& curl = Curl();
    // For example, code 7 gives libcurl's text for CURLE_COULDNT_CONNECT.
    return curl.IsReady() ? std::string(curl.easy_strerror(CURLcode(code))) : curl.GetError();
}

bool Http::SetError(const wxString& label, bool close, uint32_t code)
{
    // Close first: it clears the error, and the caller needs this one.
    const std::string detail = m_transfer.FailureDetail();
    if (close)
        Close(true);
    // Code 0, used for HTTP status failures, records no curl text.
    m_error.Set(label, code, code != 0 ? CodeText(code) : std::string(), detail);
    return false;
}

// A wait that stopped early fails the step named label.
bool Http::Check(CURLcode outcome, const wxString& label)
{
    // For example, CURLE_OK passes, and any other outcome closes everything and fails with label.
    return outcome == CURLE_OK || SetError(label, true, outcome);
}

bool Http::Connect(const wxString& url, bool ping)
{
    // An empty url is only reported; the steps below still run with it.
    if (url.empty())
        ReportError(false, wxS("Connect() : invalid url="));
    // A reused object first closes its earlier exchange without forcing it. If that transfer
    // cannot be detached, Connect fails.
    const bool used = !m_url.empty() || m_open || m_connect || m_transfer.IsOpen();
    if (used && !Close(false))
        return false;
    m_url = url;
    m_settings.RefreshLimits();
    m_transfer.BeginExchange();

    if (!Curl().IsReady())
        return SetError(wxS("InternetAttemptConnect"), true, m_curl->GetFailure());
    {
        // Under m_openLock, because Abort reads m_open from another thread.
        std::lock_guard<std::mutex> guard(m_openLock);
        m_open = m_curl->multi_init();
    }
    if (!m_open)
        return SetError(wxS("InternetOpen"), true, CURLE_OUT_OF_MEMORY);
    if (!CrackUrl(url))
        return false;
    if (ping && !Ping())
        return false;
    return true;
}

bool Http::Ping()
{
    // A configured ping URL takes precedence over the server's root.
    wxString target = HttpSettings::GetPingUrl();
    // The server this object talks to, which may be a configured or local
    // one rather than the default service.
    if (target.empty())
        target = SchemeAndHost(m_url) + wxS("/");

    const wxString label = wxS("InternetCheckConnection");
    if (!m_transfer.Open(*m_curl))
        return SetError(label, true, CURLE_OUT_OF_MEMORY);
    m_transfer.ConnectOnly();
    if (!m_transfer.Start(m_open, ToUtf8(target), false))
        return SetError(label, true, CURLE_FAILED_INIT);
    if (!Check(m_transfer.WaitForEnd(), label))
        return false;
    // WaitForEnd only says whether the wait ran to its end; whether the transfer itself succeeded
    // is a separate result.
    if (m_transfer.Result() != CURLE_OK)
        return SetError(label, true, m_transfer.Result());
    // Released so that Request can open a new transfer on the same multi handle.
    m_transfer.Release();
    return true;
}

bool Http::CrackUrl(const wxString& url)
{
    m_connect = m_curl->url();
    if (!m_connect)
        return SetError(wxS("InternetCrackUrl"), true, CURLE_OUT_OF_MEMORY);
    const std::string bytes = ToUtf8(url);
    // CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so that a scheme other than http or https
    // gets the specific unsupported-protocol error below, not a malformed-URL one.
    if (m_curl->url_set(m_connect, CURLUPART_URL, bytes.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return SetError(wxS("InternetCrackUrl"), true, CURLE_URL_MALFORMAT);

    char* scheme = nullptr;
    m_curl->url_get(m_connect, CURLUPART_SCHEME, &scheme, 0);
    const std::string lowerScheme = scheme ? HttpText::Lower(scheme) : std::string();
    m_curl->free(scheme);
    if (lowerScheme != "http" && lowerScheme != "https")
        return SetError(wxS("InternetCrackUrl"), true, CURLE_UNSUPPORTED_PROTOCOL);

    m_curl->url_set(m_connect, CURLUPART_QUERY, nullptr, 0);
    m_curl->url_set(m_connect, CURLUPART_FRAGMENT, nullptr, 0);
    char* path = nullptr;
    m_curl->url_get(m_connect, CURLUPART_PATH, &path, 0);
    m_path = path && *path ? FromUtf8(path) : wxString(wxS("/"));
    m_curl->free(path);
    return true;
}

void Http::AddPostField(const wxString& name, const wxString& value)
{
    m_form.AddPostField(name, value);
}

void Http::AddQueryField(const wxString& name, const wxString& value)
{
    m_form.AddQueryField(name, value);
}

void Http::AddHeader(const wxString& name, const wxString& value)
{
    m_form.AddHeader(name, value);
}

bool Http::Request(const wxString& method, const wxString& path)
{
    // Misuse is reported first. An unknown method is then sent as a GET, since post is false.
    if (!m_open || !m_connect)
        ReportError(false, wxS("Request() - invalid usage"));
    const bool post = method == wxS("FORMPOST");
    if (!post && method != wxS("FORMGET"))
        ReportError(false, wxS("Request() - invalid method"));
    if (!m_open || !m_connect)
        return SetError(wxS("HttpOpenRequest"), true, CURLE_FAILED_INIT);

    if (!path.empty() && path != m_path) {
        m_path = path;
        m_url = SchemeAndHost(m_url) + path;
    }
    const wxString objectName = m_form.TakeObjectName(m_path);

    // Any transfer left from an earlier request is released before a new one is opened.
    if (m_transfer.IsOpen())
        m_transfer.Release();

    std::string requestUrl;
    if (!BuildRequestUrl(objectName, requestUrl))
        return false;

    if (!m_transfer.Open(*m_curl))
        return SetError(wxS("HttpOpenRequest"), true, CURLE_OUT_OF_MEMORY);
    for (const std::string& line : m_form.TakeHeaderLines(post)) {
        if (!m_transfer.AddHeaderLine(line))
            return SetError(wxS("HttpAddRequestHeaders"), true, CURLE_OUT_OF_MEMORY);
    }
    if (post)
        m_transfer.SetBody(m_form.TakeBody());
    if (!m_transfer.Start(m_open, requestUrl, post))
        return SetError(wxS("HttpOpenRequest"), true, CURLE_FAILED_INIT);
    return SendLoop();
}

// The parsed URL with objectName (path and query) in place of its own.
bool Http::BuildRequestUrl(const wxString& objectName, std::string& requestUrl)
{
    // A duplicate is edited, so m_connect keeps no query for the next request.
    CURLU* target = m_curl->url_dup(m_connect);
    if (!target)
        return SetError(wxS("HttpOpenRequest"), true, CURLE_OUT_OF_MEMORY);
    const std::string object = ToUtf8(objectName);
    // For example, "/api/x?a=1" sets path "/api/x" and query "a=1". Without "?", substr(0, npos)
    // takes the whole string as the path.
    const size_t question = object.find('?');
    CURLUcode uc = m_curl->url_set(target, CURLUPART_PATH, object.substr(0, question).c_str(), 0);
    if (uc == CURLUE_OK && question != std::string::npos)
        uc = m_curl->url_set(target, CURLUPART_QUERY, object.substr(question + 1).c_str(), 0);
    char* full = nullptr;
    if (uc == CURLUE_OK)
        uc = m_curl->url_get(target, CURLUPART_URL, &full, 0);
    // The duplicate is freed before the result is checked. A null full gives an empty requestUrl.
    m_curl->url_cleanup(target);
    requestUrl = full ? full : "";
    m_curl->free(full);
    if (uc != CURLUE_OK)
        return SetError(wxS("HttpOpenRequest"), true, CURLE_URL_MALFORMAT);
    return true;
}

bool Http::SendLoop()
{
    // Cleared on every send, so a stale redirect never outlives the request that produced it.
    m_redirect = wxString();
    if (!Check(m_transfer.WaitForHeaders(), wxS("HttpSendRequest")))
        return false;
    // With no response headers, a 407 from the proxy is reported first, then a failed transfer.
    if (!m_transfer.HasHeaders()) {
        const long proxyStatus = m_transfer.ProxyStatus();
        if (proxyStatus == 407)
            return SetError(HttpError::StatusLabel(proxyStatus), true);
        if (m_transfer.Result() != CURLE_OK)
            return SetError(wxS("HttpSendRequest"), true, m_transfer.Result());
        m_transfer.TakeLibraryStatus();
    }

    long status = 0;
    if (!QueryResultLong(status, -1, HTTP_QUERY_STATUS_CODE))
        return SetError(wxS("QueryResultLong(HTTP_QUERY_STATUS_CODE)"), true);
    // A redirect that is followed returns false with m_redirect set and no error recorded. An
    // absolute Location falls through to the status error below.
    if (IsRedirectStatus(status) && HandleRedirect(status))
        return false;
    if (status == 200)
        return true;
    // For example, 404 records its status label with curl code 0.
    return SetError(HttpError::StatusLabel(status), true);
}

// A relative Location keeps scheme and host, so it can never lead from
// HTTPS to plain HTTP; absolute ones are not followed at all.
bool Http::HandleRedirect(long)
{
    wxString location;
    // "http" also catches "https", so every absolute Location is refused. Clearing m_error drops
    // any lookup error, so SendLoop records the redirect status instead.
    if (!QueryResultString(-1, location) || location.StartsWith(wxS("http"))) {
        ReportError(false, wxS("Error Handling ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION"));
        m_error.Clear();
        return false;
    }
    wxString redirect = SchemeAndHost(m_url);
    if (!location.StartsWith(wxS("/")))
        redirect += wxS("/");
    if (location.EndsWith(wxS(";")))
        location.RemoveLast();
    m_redirect = redirect + location;
    return true;
}

bool Http::ReadResponse(std::string& buffer, size_t count, size_t& read)
{
    read = 0;
    const wxString label = wxS("InternetReadFile");
    if (!m_open || !m_connect || !m_transfer.IsOpen()) {
        ReportError(false, wxS("Request() - invalid usage"));
        return SetError(label, true, CURLE_FAILED_INIT);
    }
    // Count 0 reads the whole remaining body in one call.
    if (count == 0) {
        if (!Check(m_transfer.WaitForEnd(), label))
            return false;
        if (m_transfer.Result() != CURLE_OK)
            return SetError(label, true, m_transfer.Result());
        read = m_transfer.TakeAll(buffer);
        return true;
    }

    if (!Check(m_transfer.WaitForBody(count), label))
        return false;
    // Buffered data is still handed out after a failed transfer; the error is reported only once
    // nothing is left.
    if (m_transfer.Available() == 0 && m_transfer.Result() != CURLE_OK)
        return SetError(label, true, m_transfer.Result());
    read = m_transfer.TakeSome(buffer, count);
    return true;
}

bool Http::QueryResultLong(long& value, long index, unsigned level)
{
    value = 0;
    if (!m_transfer.IsOpen())
        ReportError(false, wxS("QueryResultLong usage error"));
    const wxString label = wxString::Format(wxS("HttpQueryInfo(%u)"), level);
    if (!m_transfer.IsOpen() || !m_transfer.HasHeaders())
        return SetError(label);
    if (level == HTTP_QUERY_STATUS_CODE) {
        value = m_transfer.Status();
        return true;
    }
    const char* name = HeaderForLevel(level);
    std::string text;
    if (!name || !m_transfer.FindHeader(name, index, text))
        return SetError(label);
    // errno is reset so that ERANGE can only come from this strtoll.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The whole header must be a number: "12abc" stops at 'a' and fails, and an empty header fails
    // as well.
    if (text.empty() || *end != '\0' || errno == ERANGE || parsed > LONG_MAX || parsed < LONG_MIN)
        return SetError(label + wxS(" could not convert to long"));
    value = long(parsed);
    return true;
}

bool Http::QueryResultString(long index, wxString& text, unsigned level)
{
    text.clear();
    if (!m_transfer.IsOpen())
        ReportError(false, wxS("QueryResultString usage error"));
    const wxString label = wxString::Format(wxS("HttpQueryInfo(%u)"), level);
    const char* name = HeaderForLevel(level);
    std::string value;
    if (!m_transfer.IsOpen() || !m_transfer.HasHeaders() || !name || !m_transfer.FindHeader(name, index, value))
        return SetError(label);
    // Header bytes are decoded as UTF-8.
    text = FromUtf8(value.data(), value.size());
    return true;
}

bool Http::SetOption(int handleKind, uint32_t value, unsigned option)
{
    const wxString label = wxString::Format(wxS("InternetSetOption() option=%u"), option);
    const bool global = handleKind == HTTP_OPTION_GLOBAL;
    if (!global) {
        const char* const names[] = {"HTTP_OPTION_OPEN", "HTTP_OPTION_CONNECT", "HTTP_OPTION_REQUEST"};
        // Indexed by kind minus HTTP_OPTION_OPEN: for example, HTTP_OPTION_CONNECT checks
        // m_connect.
        const bool open[] = {m_open != nullptr, m_connect != nullptr, m_transfer.IsOpen()};
        if (handleKind < HTTP_OPTION_OPEN || handleKind > HTTP_OPTION_REQUEST) {
            ReportError(false, wxString::Format(wxS("GetOptionHandle() - invalid type=%d"), handleKind));
            // Option errors do not close, so an exchange in progress survives a bad SetOption.
            return SetError(label, false, CURLE_BAD_FUNCTION_ARGUMENT);
        }
        if (!open[handleKind - HTTP_OPTION_OPEN]) {
            ReportError(false,
                wxString::Format(wxS("GetOptionHandle(%s) - handle not open"), names[handleKind - HTTP_OPTION_OPEN]));
            return SetError(label, false, CURLE_BAD_FUNCTION_ARGUMENT);
        }
    }
    // A global option skips the handle checks above.
    if (!m_settings.SetOption(global, option, value))
        return SetError(label, false, CURLE_UNKNOWN_OPTION);
    return true;
}

bool Http::Close(bool force)
{
    // When the transfer cannot be detached, nothing is released and the object stays as it was.
    if (!m_transfer.Detach(force))
        return SetError(wxS("InternetCloseHandle m_request"), true);
    m_transfer.Release();
    if (m_connect) {
        m_curl->url_cleanup(m_connect);
        m_connect = nullptr;
    }
    {
        // Freed under the same lock Abort takes, so Abort never wakes a handle that is being
        // cleaned up.
        std::lock_guard<std::mutex> guard(m_openLock);
        if (m_open)
            m_curl->multi_cleanup(m_open);
        m_open = nullptr;
    }
    // The error is cleared last, which is why SetError closes before recording its own error.
    m_error.Clear();
    m_url.clear();
    m_path.clear();
    m_form.Clear();
    return true;
}

void Http::Abort()
{
    // The flag is set before the wakeup, so a woken wait can see that it was aborted.
    m_aborted.store(true);
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_open)
        m_curl->multi_wakeup(m_open);
}
