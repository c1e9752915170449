#include "net/Http.h"

#include "app/Diagnostics.h"
#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "net/CurlLibrary.h"
#include "net/HttpText.h"
#include "net/LoopbackHost.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

const char* const Http::USER_AGENT = "Mozilla/4.0 (compatible; MSIE 7.0; Win32; Tessarin)";

namespace {

// Longest single wait in the transfer loop; curl's own timers and Abort()
// shorten it.
const int kMaxPollMs = 1000;

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsRedirectStatus(long status)
{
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

}  // namespace

Http::Http() = default;

Http::Http(const CurlLibrary& curl) : m_curl(&curl)
{
}

Http::~Http()
{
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
    if (!m_curl)
        m_curl = &CurlLibrary::Shared();
    return *m_curl;
}

// When libcurl is missing, the reason is the text of every code.
std::string Http::CodeText(uint32_t code)
{
    const CurlLibrary& curl = Curl();
    return curl.IsReady() ? std::string(curl.easy_strerror(CURLcode(code))) : curl.GetError();
}

bool Http::SetError(const wxString& label, bool close, uint32_t code)
{
    // Close first: it clears the error, and the caller needs this one.
    const std::string detail = m_refusal != CURLE_OK ? m_refusalReason : std::string(m_curlError);
    if (close)
        Close(true);
    m_error.Set(label, code, code != 0 ? CodeText(code) : std::string(), detail);
    return false;
}

bool Http::Connect(const wxString& url, bool ping)
{
    if (url.empty())
        ReportError(false, wxS("Connect() : invalid url="));
    const bool used = !m_url.empty() || m_open || m_connect || m_request;
    if (used && !Close(false))
        return false;
    m_url = url;
    m_curlError[0] = '\0';
    m_refusal = CURLE_OK;
    m_refusalReason.clear();
    m_settings.RefreshLimits();
    const long long totalMs = m_settings.Limits().totalMs;
    m_deadlineMs = totalMs > 0 ? NowMs() + totalMs : 0;

    if (!Curl().IsReady())
        return SetError(wxS("InternetAttemptConnect"), true, m_curl->GetFailure());
    {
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
    wxString target = HttpSettings::GetPingUrl();
    // The server this object talks to, which may be a configured or local
    // one rather than the default service.
    if (target.empty())
        target = SchemeAndHost(m_url) + wxS("/");

    m_request = m_curl->easy_init();
    if (!m_request)
        return SetError(wxS("InternetCheckConnection"), true, CURLE_OUT_OF_MEMORY);
    m_curl->easy_setopt(m_request, CURLOPT_CONNECT_ONLY, 1L);
    if (!PrepareTransfer(ToUtf8(target), false))
        return SetError(wxS("InternetCheckConnection"), true, CURLE_FAILED_INIT);
    if (!Drive(&Http::TransferDone, wxS("InternetCheckConnection")))
        return false;
    if (TransferResult() != CURLE_OK)
        return SetError(wxS("InternetCheckConnection"), true, TransferResult());
    ReleaseRequest();
    return true;
}

bool Http::CrackUrl(const wxString& url)
{
    m_connect = m_curl->url();
    if (!m_connect)
        return SetError(wxS("InternetCrackUrl"), true, CURLE_OUT_OF_MEMORY);
    const std::string bytes = ToUtf8(url);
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

    if (m_request)
        ReleaseRequest();

    CURLU* target = m_curl->url_dup(m_connect);
    if (!target)
        return SetError(wxS("HttpOpenRequest"), true, CURLE_OUT_OF_MEMORY);
    const std::string object = ToUtf8(objectName);
    const size_t question = object.find('?');
    CURLUcode uc = m_curl->url_set(target, CURLUPART_PATH, object.substr(0, question).c_str(), 0);
    if (uc == CURLUE_OK && question != std::string::npos)
        uc = m_curl->url_set(target, CURLUPART_QUERY, object.substr(question + 1).c_str(), 0);
    char* full = nullptr;
    if (uc == CURLUE_OK)
        uc = m_curl->url_get(target, CURLUPART_URL, &full, 0);
    m_curl->url_cleanup(target);
    const std::string requestUrl = full ? full : "";
    m_curl->free(full);
    if (uc != CURLUE_OK)
        return SetError(wxS("HttpOpenRequest"), true, CURLE_URL_MALFORMAT);

    m_request = m_curl->easy_init();
    if (!m_request)
        return SetError(wxS("HttpOpenRequest"), true, CURLE_OUT_OF_MEMORY);

    for (const std::string& line : m_form.TakeHeaderLines(post)) {
        struct curl_slist* extended = m_curl->slist_append(m_headerList, line.c_str());
        if (!extended)
            return SetError(wxS("HttpAddRequestHeaders"), true, CURLE_OUT_OF_MEMORY);
        m_headerList = extended;
    }
    if (post)
        m_body = m_form.TakeBody();
    if (!PrepareTransfer(requestUrl, post))
        return SetError(wxS("HttpOpenRequest"), true, CURLE_FAILED_INIT);
    return SendLoop();
}

bool Http::PrepareTransfer(const std::string& url, bool post)
{
    CURL* h = m_request;
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };

    set(m_curl->easy_setopt(h, CURLOPT_URL, url.c_str()));
    // A proxy named in the environment would otherwise receive what is
    // meant for a local service, login hash included, in the clear.
    if (LoopbackHost::MatchesUrl(*m_curl, url))
        set(m_curl->easy_setopt(h, CURLOPT_PROXY, ""));
    const HttpLimits& limits = m_settings.Limits();
    if (limits.lowSpeedBytes > 0 && limits.lowSpeedSeconds > 0) {
        set(m_curl->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes));
        set(m_curl->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds));
    }
    set(m_curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    set(m_curl->easy_setopt(h, CURLOPT_ERRORBUFFER, m_curlError));
    set(m_curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(m_curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
    set(m_curl->easy_setopt(h, CURLOPT_USERAGENT, USER_AGENT));
    set(m_curl->easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)));
    set(m_curl->easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    set(m_curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    set(m_curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    const wxString caFile = m_settings.CaFile();
    if (!caFile.empty())
        set(m_curl->easy_setopt(h, CURLOPT_CAINFO, ToUtf8(caFile).c_str()));
    const long long connectMs = m_settings.ConnectTimeoutMs();
    if (connectMs > 0)
        set(m_curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(std::min<long long>(connectMs, LONG_MAX))));
    if (m_headerList)
        set(m_curl->easy_setopt(h, CURLOPT_HTTPHEADER, m_headerList));
    if (post) {
        set(m_curl->easy_setopt(h, CURLOPT_POST, 1L));
        set(m_curl->easy_setopt(h, CURLOPT_POSTFIELDS, m_body.data()));
        set(m_curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body.size())));
    }
    set(m_curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, &Http::OnHeader));
    set(m_curl->easy_setopt(h, CURLOPT_HEADERDATA, this));
    set(m_curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, &Http::OnWrite));
    set(m_curl->easy_setopt(h, CURLOPT_WRITEDATA, this));
    set(m_curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Http::OnProgress));
    set(m_curl->easy_setopt(h, CURLOPT_XFERINFODATA, this));
    set(m_curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
    if (!ok)
        return false;

    m_responseHeaders.clear();
    m_status = 0;
    m_headersDone = false;
    m_transferDone = false;
    m_result = CURLE_OK;
    m_pending.clear();
    m_pendingPos = 0;
    m_received = 0;
    m_lastUp = 0;
    m_lastDown = 0;
    m_requestSent = false;
    m_lastActivityMs = NowMs();
    m_curlError[0] = '\0';
    if (m_curl->multi_add_handle(m_open, h) != CURLM_OK)
        return false;
    m_added = true;
    return true;
}

bool Http::SendLoop()
{
    m_redirect = wxString();
    if (!Drive(&Http::HeadersDone, wxS("HttpSendRequest")))
        return false;
    if (!m_headersDone) {
        long proxyStatus = 0;
        m_curl->easy_getinfo(m_request, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
        if (proxyStatus == 407)
            return SetError(HttpError::StatusLabel(proxyStatus), true);
        if (TransferResult() != CURLE_OK)
            return SetError(wxS("HttpSendRequest"), true, TransferResult());
        m_curl->easy_getinfo(m_request, CURLINFO_RESPONSE_CODE, &m_status);
        m_headersDone = true;
    }

    long status = 0;
    if (!QueryResultLong(status, -1, HTTP_QUERY_STATUS_CODE))
        return SetError(wxS("QueryResultLong(HTTP_QUERY_STATUS_CODE)"), true);
    if (IsRedirectStatus(status) && HandleRedirect(status))
        return false;
    if (status == 200)
        return true;
    return SetError(HttpError::StatusLabel(status), true);
}

// A relative Location keeps scheme and host, so it can never lead from
// HTTPS to plain HTTP; absolute ones are not followed at all.
bool Http::HandleRedirect(long)
{
    wxString location;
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

bool Http::HeadersDone() const
{
    return m_headersDone || m_transferDone;
}

bool Http::BufferReady() const
{
    return m_pending.size() - m_pendingPos >= m_wanted || m_transferDone;
}

bool Http::TransferDone() const
{
    return m_transferDone;
}

// A refusal makes libcurl end the transfer with a write error; the refusal
// is the reason worth reporting.
CURLcode Http::TransferResult() const
{
    return m_refusal != CURLE_OK ? m_refusal : m_result;
}

bool Http::Refuse(CURLcode code, const std::string& reason)
{
    if (m_refusal == CURLE_OK) {
        m_refusal = code;
        m_refusalReason = reason;
    }
    return false;
}

// Only chunked framing is taken: other codings (gzip...) were never asked
// for, and a small answer could decode to gigabytes.
bool Http::RefuseHeader(const std::string& name, const std::string& value)
{
    if (name == "transfer-encoding") {
        size_t start = 0;
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos)
                comma = value.size();
            if (HttpText::Lower(HttpText::Trim(value.substr(start, comma - start))) != "chunked")
                return Refuse(CURLE_BAD_CONTENT_ENCODING, "Transfer-Encoding \"" + value + "\" was not asked for");
            start = comma + 1;
        }
    }
    const size_t limit = m_settings.Limits().maxBodyBytes;
    if (name == "content-length" && limit > 0) {
        errno = 0;
        const unsigned long long length = std::strtoull(value.c_str(), nullptr, 10);
        if (length > limit || errno == ERANGE)
            return Refuse(CURLE_FILESIZE_EXCEEDED,
                "The answer announces " + value + " bytes, more than the limit of " + std::to_string(limit));
    }
    return true;
}

long long Http::TimeoutForPhase() const
{
    if (!m_requestSent && !m_headersDone)
        return m_settings.SendTimeoutMs();
    return m_settings.ReceiveTimeoutMs();
}

// Runs the transfer on this thread until done() holds, the transfer ends,
// the phase's time-out passes without progress, or Abort() is called.
bool Http::Drive(bool (Http::*done)() const, const wxString& label)
{
    while (!(this->*done)()) {
        if (m_aborted.load())
            return SetError(label, true, CURLE_ABORTED_BY_CALLBACK);

        int running = 0;
        CURLMcode mc = m_curl->multi_perform(m_open, &running);
        if (mc != CURLM_OK)
            return SetError(label, true, CURLE_FAILED_INIT);
        int queued = 0;
        while (CURLMsg* msg = m_curl->multi_info_read(m_open, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_request) {
                m_transferDone = true;
                m_result = msg->data.result;
            }
        }
        if ((this->*done)())
            break;

        const long long now = NowMs();
        const long long limit = TimeoutForPhase();
        long long waitMs = kMaxPollMs;
        if (limit > 0) {
            const long long left = m_lastActivityMs + limit - now;
            if (left <= 0)
                return SetError(label, true, CURLE_OPERATION_TIMEDOUT);
            waitMs = std::min(left, waitMs);
        }
        // Progress, however slow, does not put off the end of the exchange.
        if (m_deadlineMs > 0) {
            const long long left = m_deadlineMs - now;
            if (left <= 0) {
                std::snprintf(m_curlError, sizeof(m_curlError), "The exchange took longer than %lld ms",
                    m_settings.Limits().totalMs);
                return SetError(label, true, CURLE_OPERATION_TIMEDOUT);
            }
            waitMs = std::min(left, waitMs);
        }
        mc = m_curl->multi_poll(m_open, nullptr, 0, int(waitMs), nullptr);
        if (mc != CURLM_OK)
            return SetError(label, true, CURLE_FAILED_INIT);
    }
    return true;
}

size_t Http::OnHeader(char* data, size_t size, size_t count, void* self)
{
    Http* http = static_cast<Http*>(self);
    const size_t length = size * count;
    const std::string line(data, length);
    http->m_lastActivityMs = NowMs();
    http->m_requestSent = true;

    if (line.compare(0, 5, "HTTP/") == 0) {
        http->m_responseHeaders.clear();
        long status = 0;
        const size_t blank = line.find(' ');
        if (blank != std::string::npos)
            status = std::strtol(line.c_str() + blank + 1, nullptr, 10);
        http->m_status = status;
        return length;
    }
    if (HttpText::Trim(line).empty()) {
        // An interim 1xx answer is followed by the real one.
        if (http->m_status >= 200)
            http->m_headersDone = true;
        return length;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return length;
    std::string name = HttpText::Lower(HttpText::Trim(line.substr(0, colon)));
    std::string value = HttpText::Trim(line.substr(colon + 1));
    if (!http->RefuseHeader(name, value))
        return 0;
    http->m_responseHeaders.emplace_back(std::move(name), std::move(value));
    return length;
}

size_t Http::OnWrite(char* data, size_t size, size_t count, void* self)
{
    Http* http = static_cast<Http*>(self);
    const size_t length = size * count;
    const size_t limit = http->m_settings.Limits().maxBodyBytes;
    if (limit > 0 && length > limit - http->m_received) {
        http->Refuse(
            CURLE_FILESIZE_EXCEEDED, "The answer is larger than the limit of " + std::to_string(limit) + " bytes");
        return 0;
    }
    http->m_received += length;
    std::string& pending = http->m_pending;
    if (http->m_pendingPos > 0 && http->m_pendingPos * 2 >= pending.size()) {
        pending.erase(0, http->m_pendingPos);
        http->m_pendingPos = 0;
    }
    // Grown by doubling as usual, but never beyond the limit, which the
    // whole body may reach. A large body grows in large pages.
    if (pending.size() + length > pending.capacity()) {
        size_t wanted = std::max(pending.size() + length, pending.capacity() * 2);
        // The announced length, when there is one, is room for the whole
        // body at once (within the limit); untouched room costs no memory.
        curl_off_t announced = -1;
        if (limit > 0 && pending.empty() &&
            http->m_curl->easy_getinfo(http->m_request, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            wanted = std::max(wanted, static_cast<size_t>(announced));
        if (limit > 0)
            wanted = std::min(wanted, limit);
        ReserveLarge(pending, wanted);
    }
    pending.append(data, length);
    http->m_lastActivityMs = NowMs();
    return length;
}

int Http::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    Http* http = static_cast<Http*>(self);
    if (dlnow != http->m_lastDown || ulnow != http->m_lastUp) {
        http->m_lastDown = dlnow;
        http->m_lastUp = ulnow;
        http->m_lastActivityMs = NowMs();
    }
    if (!http->m_requestSent) {
        curl_off_t pretransfer = 0;
        http->m_curl->easy_getinfo(http->m_request, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (pretransfer > 0 && size_t(ulnow) >= http->m_body.size()) {
            http->m_requestSent = true;
            http->m_lastActivityMs = NowMs();
        }
    }
    return http->m_aborted.load() ? 1 : 0;
}

bool Http::ReadResponse(std::string& buffer, size_t count, size_t& read)
{
    read = 0;
    if (!m_open || !m_connect || !m_request) {
        ReportError(false, wxS("Request() - invalid usage"));
        return SetError(wxS("InternetReadFile"), true, CURLE_FAILED_INIT);
    }
    if (count == 0) {
        if (!Drive(&Http::TransferDone, wxS("InternetReadFile")))
            return false;
        if (TransferResult() != CURLE_OK)
            return SetError(wxS("InternetReadFile"), true, TransferResult());
        read = m_pending.size() - m_pendingPos;
        if (buffer.empty() && m_pendingPos == 0)
            buffer.swap(m_pending);
        else
            buffer.append(m_pending, m_pendingPos, read);
        m_pending.clear();
        m_pendingPos = 0;
        return true;
    }

    m_wanted = count;
    if (!Drive(&Http::BufferReady, wxS("InternetReadFile")))
        return false;
    const size_t available = m_pending.size() - m_pendingPos;
    if (available == 0 && TransferResult() != CURLE_OK)
        return SetError(wxS("InternetReadFile"), true, TransferResult());
    read = std::min(available, count);
    buffer.append(m_pending, m_pendingPos, read);
    m_pendingPos += read;
    return true;
}

bool Http::FindHeader(const std::string& lowerName, long index, std::string& value) const
{
    long seen = 0;
    const long wanted = index < 0 ? 0 : index;
    for (const auto& header : m_responseHeaders) {
        if (header.first != lowerName)
            continue;
        if (seen++ == wanted) {
            value = header.second;
            return true;
        }
    }
    return false;
}

namespace {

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

bool Http::QueryResultLong(long& value, long index, unsigned level)
{
    value = 0;
    if (!m_request)
        ReportError(false, wxS("QueryResultLong usage error"));
    const wxString label = wxString::Format(wxS("HttpQueryInfo(%u)"), level);
    if (!m_request || !m_headersDone)
        return SetError(label);
    if (level == HTTP_QUERY_STATUS_CODE) {
        value = m_status;
        return true;
    }
    const char* name = HeaderForLevel(level);
    std::string text;
    if (!name || !FindHeader(name, index, text))
        return SetError(label);
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || parsed > LONG_MAX || parsed < LONG_MIN)
        return SetError(label + wxS(" could not convert to long"));
    value = long(parsed);
    return true;
}

bool Http::QueryResultString(long index, wxString& text, unsigned level)
{
    text.clear();
    if (!m_request)
        ReportError(false, wxS("QueryResultString usage error"));
    const wxString label = wxString::Format(wxS("HttpQueryInfo(%u)"), level);
    const char* name = HeaderForLevel(level);
    std::string value;
    if (!m_request || !m_headersDone || !name || !FindHeader(name, index, value))
        return SetError(label);
    text = FromUtf8(value.data(), value.size());
    return true;
}

bool Http::SetOption(int handleKind, uint32_t value, unsigned option)
{
    const wxString label = wxString::Format(wxS("InternetSetOption() option=%u"), option);
    const bool global = handleKind == HTTP_OPTION_GLOBAL;
    if (!global) {
        const char* const names[] = {"HTTP_OPTION_OPEN", "HTTP_OPTION_CONNECT", "HTTP_OPTION_REQUEST"};
        const bool open[] = {m_open != nullptr, m_connect != nullptr, m_request != nullptr};
        if (handleKind < HTTP_OPTION_OPEN || handleKind > HTTP_OPTION_REQUEST) {
            ReportError(false, wxString::Format(wxS("GetOptionHandle() - invalid type=%d"), handleKind));
            return SetError(label, false, CURLE_BAD_FUNCTION_ARGUMENT);
        }
        if (!open[handleKind - HTTP_OPTION_OPEN]) {
            ReportError(false,
                wxString::Format(wxS("GetOptionHandle(%s) - handle not open"), names[handleKind - HTTP_OPTION_OPEN]));
            return SetError(label, false, CURLE_BAD_FUNCTION_ARGUMENT);
        }
    }

    if (!m_settings.SetOption(global, option, value))
        return SetError(label, false, CURLE_UNKNOWN_OPTION);
    return true;
}

void Http::ReleaseRequest()
{
    if (m_request) {
        if (m_added && m_open)
            m_curl->multi_remove_handle(m_open, m_request);
        m_curl->easy_cleanup(m_request);
        m_request = nullptr;
    }
    m_added = false;
    if (m_headerList)
        m_curl->slist_free_all(m_headerList);
    m_headerList = nullptr;
    SecureWipe(m_body);
    m_pending.clear();
    m_pendingPos = 0;
    m_responseHeaders.clear();
    m_headersDone = false;
    m_transferDone = false;
}

bool Http::Close(bool force)
{
    if (m_request && m_added && m_open && m_curl->multi_remove_handle(m_open, m_request) != CURLM_OK && !force)
        return SetError(wxS("InternetCloseHandle m_request"), true);
    m_added = false;
    ReleaseRequest();
    if (m_connect) {
        m_curl->url_cleanup(m_connect);
        m_connect = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(m_openLock);
        if (m_open)
            m_curl->multi_cleanup(m_open);
        m_open = nullptr;
    }
    m_error.Clear();
    m_url.clear();
    m_path.clear();
    m_form.Clear();
    return true;
}

void Http::Abort()
{
    m_aborted.store(true);
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_open)
        m_curl->multi_wakeup(m_open);
}
