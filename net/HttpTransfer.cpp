/*
 * Runs one libcurl easy transfer on the caller's multi handle and collects the answer. Open makes
 * the handle, AddHeaderLine and SetBody shape the request, Start applies the options and adds the
 * handle to the multi handle, and the WaitFor methods drive it until the headers, enough body
 * bytes or the end have come. libcurl's header, write and progress callbacks fill the status,
 * header list, pending body buffer and last-activity time that Drive reads for the idle time-outs
 * and the total deadline. A header or body over a limit is refused; Result and FailureDetail then
 * report the refusal ahead of libcurl's own code.
 */
#include "net/HttpTransfer.h"

#include "crypto/Codecs.h"
#include "crypto/SecureWipe.h"
#include "net/CurlLibrary.h"
#include "net/Http.h"
#include "net/HttpSettings.h"
#include "net/HttpText.h"
#include "net/LoopbackHost.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Longest single wait in the transfer loop; curl's own timers and Http::Abort
// shorten it.
const int kMaxPollMs = 1000;

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

HttpTransfer::HttpTransfer(const HttpSettings& settings, const std::atomic<bool>& aborted)
    : m_settings(settings), m_aborted(aborted)
{
}

HttpTransfer::~HttpTransfer()
{
    Release();
}

void HttpTransfer::BeginExchange()
{
    m_curlError[0] = '\0';
    m_refusal = CURLE_OK;
    m_refusalReason.clear();
    // The deadline is set once per exchange, not per transfer: totalMs 90000 begun at t=5000 ms
    // ends every transfer of the exchange by t=95000; 0 leaves it at 0, which Drive reads as none.
    // The refusal is cleared only here, so it outlasts ResetResponse.
    const long long totalMs = m_settings.Limits().totalMs;
    m_deadlineMs = totalMs > 0 ? NowMs() + totalMs : 0;
}

bool HttpTransfer::Open(const CurlLibrary& curl)
{
    m_curl = &curl;
    // Keeps the library for every later call; fails only if no easy handle can be made.
    m_request = curl.easy_init();
    return m_request != nullptr;
}

void HttpTransfer::ConnectOnly()
{
    m_curl->easy_setopt(m_request, CURLOPT_CONNECT_ONLY, 1L);
}

bool HttpTransfer::AddHeaderLine(const std::string& line)
{
    // curl_slist_append returns null on failure and leaves the old list intact, so m_headerList is
    // replaced only on success.
    struct curl_slist* extended = m_curl->slist_append(m_headerList, line.c_str());
    if (!extended)
        return false;
    m_headerList = extended;
    return true;
}

void HttpTransfer::SetBody(std::string body)
{
    // Kept in the object because CURLOPT_POSTFIELDS uses the pointer without copying; the body
    // must outlive the transfer.
    m_body = std::move(body);
}

bool HttpTransfer::Start(CURLM* multi, const std::string& url, bool post)
{
    // Options first, then ResetResponse, so the response state starts clean just before the handle
    // joins the multi handle; m_added lets Detach and Release take it out again.
    if (!SetOptions(url, post))
        return false;
    ResetResponse();
    if (m_curl->multi_add_handle(multi, m_request) != CURLM_OK)
        return false;
    m_multi = multi;
    m_added = true;
    return true;
}

bool HttpTransfer::SetOptions(const std::string& url, bool post)
{
    CURL* h = m_request;
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };

    const HttpLimits& limits = m_settings.Limits();
    set(m_curl->easy_setopt(h, CURLOPT_URL, url.c_str()));
    // A proxy named in the environment would otherwise receive what is
    // meant for a local service, login hash included, in the clear.
    if (LoopbackHost::MatchesUrl(*m_curl, url))
        set(m_curl->easy_setopt(h, CURLOPT_PROXY, ""));
    // Both must be positive: libcurl then ends a transfer below lowSpeedBytes a second for
    // lowSpeedSeconds, e.g. under 1024 bytes a second for 30 seconds.
    if (limits.lowSpeedBytes > 0 && limits.lowSpeedSeconds > 0) {
        set(m_curl->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes));
        set(m_curl->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds));
    }
    set(m_curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    set(m_curl->easy_setopt(h, CURLOPT_ERRORBUFFER, m_curlError));
    set(m_curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(m_curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
    set(m_curl->easy_setopt(h, CURLOPT_USERAGENT, Http::USER_AGENT));
    set(m_curl->easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)));
    set(m_curl->easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    set(m_curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    set(m_curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    // The error buffer set above is where libcurl writes its text for FailureDetail. libcurl
    // copies string options, so the temporary UTF-8 path may go away after the call.
    const wxString caFile = m_settings.CaFile();
    if (!caFile.empty())
        set(m_curl->easy_setopt(h, CURLOPT_CAINFO, ToUtf8(caFile).c_str()));
    const long long connectMs = m_settings.ConnectTimeoutMs();
    if (connectMs > 0)
        set(m_curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(std::min<long long>(connectMs, LONG_MAX))));
    if (m_headerList)
        set(m_curl->easy_setopt(h, CURLOPT_HTTPHEADER, m_headerList));
    // The explicit size sends the body as given, zero bytes included, rather than measuring it
    // with strlen.
    if (post) {
        set(m_curl->easy_setopt(h, CURLOPT_POST, 1L));
        set(m_curl->easy_setopt(h, CURLOPT_POSTFIELDS, m_body.data()));
        set(m_curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body.size())));
    }
    set(m_curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader));
    set(m_curl->easy_setopt(h, CURLOPT_HEADERDATA, this));
    set(m_curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite));
    set(m_curl->easy_setopt(h, CURLOPT_WRITEDATA, this));
    set(m_curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress));
    set(m_curl->easy_setopt(h, CURLOPT_XFERINFODATA, this));
    set(m_curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
    // All three callbacks get this object as data; NOPROGRESS 0 is needed for OnProgress to run at
    // all, and it is what lets Abort stop libcurl mid-transfer.
    return ok;
}

void HttpTransfer::ResetResponse()
{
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
}

CURLcode HttpTransfer::WaitForHeaders()
{
    return Drive(&HttpTransfer::HeadersOrEnd);
}

CURLcode HttpTransfer::WaitForBody(size_t count)
{
    // Drive stops once Available() reaches count or the transfer ends, so fewer bytes may be ready
    // at the end.
    m_wanted = count;
    return Drive(&HttpTransfer::BufferReady);
}

CURLcode HttpTransfer::WaitForEnd()
{
    return Drive(&HttpTransfer::TransferDone);
}

bool HttpTransfer::HeadersOrEnd() const
{
    return m_headersDone || m_transferDone;
}

bool HttpTransfer::BufferReady() const
{
    return Available() >= m_wanted || m_transferDone;
}

bool HttpTransfer::TransferDone() const
{
    return m_transferDone;
}

long long HttpTransfer::TimeoutForPhase() const
{
    // Until the request is out and no header has come, the send time-out applies; from then on,
    // the receive time-out.
    if (!m_requestSent && !m_headersDone)
        return m_settings.SendTimeoutMs();
    return m_settings.ReceiveTimeoutMs();
}

// Runs the transfer until done() holds, the transfer ends, the phase's
// time-out passes without progress, or Abort() is called.
CURLcode HttpTransfer::Drive(bool (HttpTransfer::*done)() const)
{
    // done is tested before anything runs, so a call whose condition already holds returns
    // CURLE_OK at once, even after Abort.
    while (!(this->*done)()) {
        if (m_aborted.load())
            return CURLE_ABORTED_BY_CALLBACK;

        int running = 0;
        CURLMcode mc = m_curl->multi_perform(m_multi, &running);
        if (mc != CURLM_OK)
            return CURLE_FAILED_INIT;
        int queued = 0;
        // Only this handle's DONE message counts; its result is libcurl's verdict, which Result
        // may replace with a refusal.
        while (CURLMsg* msg = m_curl->multi_info_read(m_multi, &queued)) {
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
            // Idle time left: with a 30000 ms time-out and the last activity 29400 ms ago, left is
            // 600 and the poll waits at most 600 ms.
            const long long left = m_lastActivityMs + limit - now;
            if (left <= 0)
                return CURLE_OPERATION_TIMEDOUT;
            waitMs = std::min(left, waitMs);
        }
        // Progress, however slow, does not put off the end of the exchange.
        if (m_deadlineMs > 0) {
            const long long left = m_deadlineMs - now;
            if (left <= 0) {
                // libcurl has no text for this ending, so the error buffer gets one for
                // FailureDetail.
                std::snprintf(m_curlError, sizeof(m_curlError), "The exchange took longer than %lld ms",
                    m_settings.Limits().totalMs);
                return CURLE_OPERATION_TIMEDOUT;
            }
            waitMs = std::min(left, waitMs);
        }
        // Waits until a socket of the multi handle is ready or waitMs passes, at most kMaxPollMs,
        // so the abort flag is looked at again within a second.
        mc = m_curl->multi_poll(m_multi, nullptr, 0, int(waitMs), nullptr);
        if (mc != CURLM_OK)
            return CURLE_FAILED_INIT;
    }
    return CURLE_OK;
}

CURLcode HttpTransfer::Result() const
{
    // A refusal wins, since libcurl then reports only the callback failure it caused.
    return m_refusal != CURLE_OK ? m_refusal : m_result;
}

std::string HttpTransfer::FailureDetail() const
{
    return m_refusal != CURLE_OK ? m_refusalReason : std::string(m_curlError);
}

long HttpTransfer::ProxyStatus() const
{
    long status = 0;
    m_curl->easy_getinfo(m_request, CURLINFO_HTTP_CONNECTCODE, &status);
    return status;
}

void HttpTransfer::TakeLibraryStatus()
{
    m_curl->easy_getinfo(m_request, CURLINFO_RESPONSE_CODE, &m_status);
    m_headersDone = true;
}

bool HttpTransfer::FindHeader(const std::string& lowerName, long index, std::string& value) const
{
    long seen = 0;
    // index -1 and 0 both pick the first match, 2 the third; lowerName must be lower-case, as
    // TakeHeaderLine stores names.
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

size_t HttpTransfer::TakeAll(std::string& buffer)
{
    const size_t taken = Available();
    // With an empty buffer and nothing consumed, the storage is swapped in instead of copied;
    // otherwise only the unread tail from m_pendingPos is appended.
    if (buffer.empty() && m_pendingPos == 0)
        buffer.swap(m_pending);
    else
        buffer.append(m_pending, m_pendingPos, taken);
    m_pending.clear();
    m_pendingPos = 0;
    return taken;
}

size_t HttpTransfer::TakeSome(std::string& buffer, size_t count)
{
    const size_t taken = std::min(Available(), count);
    buffer.append(m_pending, m_pendingPos, taken);
    m_pendingPos += taken;
    return taken;
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    const size_t length = size * count;
    // Returning any other length than the one given makes libcurl end the transfer, which is how a
    // refusal stops it.
    return static_cast<HttpTransfer*>(self)->TakeHeaderLine(std::string(data, length)) ? length : 0;
}

bool HttpTransfer::TakeHeaderLine(const std::string& line)
{
    m_lastActivityMs = NowMs();
    // Any header line proves the request went out, switching Drive to the receive time-out.
    m_requestSent = true;

    // A status line starts a new answer, so headers of an interim 1xx answer are dropped;
    // "HTTP/1.1 200 OK" gives 200, a line without a blank gives 0.
    if (line.compare(0, 5, "HTTP/") == 0) {
        m_responseHeaders.clear();
        long status = 0;
        const size_t blank = line.find(' ');
        if (blank != std::string::npos)
            status = std::strtol(line.c_str() + blank + 1, nullptr, 10);
        m_status = status;
        return true;
    }
    if (HttpText::Trim(line).empty()) {
        // An interim 1xx answer is followed by the real one.
        if (m_status >= 200)
            m_headersDone = true;
        return true;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return true;
    std::string name = HttpText::Lower(HttpText::Trim(line.substr(0, colon)));
    std::string value = HttpText::Trim(line.substr(colon + 1));
    if (!AcceptHeader(name, value))
        return false;
    m_responseHeaders.emplace_back(std::move(name), std::move(value));
    return true;
}

size_t HttpTransfer::OnWrite(char* data, size_t size, size_t count, void* self)
{
    const size_t length = size * count;
    return static_cast<HttpTransfer*>(self)->TakeBodyBytes(data, length) ? length : 0;
}

bool HttpTransfer::TakeBodyBytes(const char* data, size_t length)
{
    const size_t limit = m_settings.Limits().maxBodyBytes;
    // Written as length > limit - m_received so no sum can overflow; m_received never passes
    // limit, so the subtraction cannot wrap. With limit 100 and 90 received, a 20-byte chunk is
    // refused.
    if (limit > 0 && length > limit - m_received)
        return Refuse(
            CURLE_FILESIZE_EXCEEDED, "The answer is larger than the limit of " + std::to_string(limit) + " bytes");
    m_received += length;
    // Once at least half the buffer has been read, the read part is dropped, so TakeSome's
    // consumed prefix cannot grow without end.
    if (m_pendingPos > 0 && m_pendingPos * 2 >= m_pending.size()) {
        m_pending.erase(0, m_pendingPos);
        m_pendingPos = 0;
    }
    MakeRoom(length);
    m_pending.append(data, length);
    m_lastActivityMs = NowMs();
    return true;
}

// Grown by doubling as usual, but never beyond the limit, which the whole
// body may reach. A large body grows in large pages.
void HttpTransfer::MakeRoom(size_t length)
{
    if (m_pending.size() + length <= m_pending.capacity())
        return;
    const size_t limit = m_settings.Limits().maxBodyBytes;
    size_t wanted = std::max(m_pending.size() + length, m_pending.capacity() * 2);
    // The announced length, when there is one, is room for the whole body
    // at once (within the limit); untouched room costs no memory.
    curl_off_t announced = -1;
    // Only for the first chunk, and only with a limit, does the announced Content-Length size the
    // buffer: 10 MB announced under a 256 MB limit reserves 10 MB at once.
    if (limit > 0 && m_pending.empty() &&
        m_curl->easy_getinfo(m_request, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0)
        wanted = std::max(wanted, static_cast<size_t>(announced));
    if (limit > 0)
        wanted = std::min(wanted, limit);
    ReserveLarge(m_pending, wanted);
}

int HttpTransfer::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(self);
    transfer->NoteProgress(dlnow, ulnow);
    return transfer->m_aborted.load() ? 1 : 0;
}

void HttpTransfer::NoteProgress(curl_off_t dlnow, curl_off_t ulnow)
{
    if (dlnow != m_lastDown || ulnow != m_lastUp) {
        m_lastDown = dlnow;
        m_lastUp = ulnow;
        m_lastActivityMs = NowMs();
    }
    if (!m_requestSent) {
        curl_off_t pretransfer = 0;
        m_curl->easy_getinfo(m_request, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        // The request counts as sent once the pretransfer stage is past and the upload count has
        // reached the body size; with an empty body any positive pretransfer time is enough.
        if (pretransfer > 0 && size_t(ulnow) >= m_body.size()) {
            m_requestSent = true;
            m_lastActivityMs = NowMs();
        }
    }
}

// Only chunked framing is taken: other codings (gzip...) were never asked
// for, and a small answer could decode to gigabytes.
bool HttpTransfer::AcceptHeader(const std::string& name, const std::string& value)
{
    if (name == "transfer-encoding") {
        size_t start = 0;
        // <= so an empty value or a trailing comma yields an empty element, refused like any
        // coding but chunked: "gzip, chunked" and "chunked," are both refused.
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
        // strtoull sets ERANGE when the number overflows, which is refused too; text without
        // digits reads as 0.
        const unsigned long long length = std::strtoull(value.c_str(), nullptr, 10);
        if (length > limit || errno == ERANGE)
            return Refuse(CURLE_FILESIZE_EXCEEDED,
                "The answer announces " + value + " bytes, more than the limit of " + std::to_string(limit));
    }
    return true;
}

bool HttpTransfer::Refuse(CURLcode code, const std::string& reason)
{
    // Only the first refusal is kept, so its reason matches the failure that stopped the transfer.
    if (m_refusal == CURLE_OK) {
        m_refusal = code;
        m_refusalReason = reason;
    }
    return false;
}

bool HttpTransfer::Detach(bool force)
{
    // With force the handle counts as detached even if the multi handle would not let it go;
    // without force that failure is returned and m_added stays set.
    if (m_request && m_added && m_multi && m_curl->multi_remove_handle(m_multi, m_request) != CURLM_OK && !force)
        return false;
    m_added = false;
    return true;
}

void HttpTransfer::Release()
{
    if (m_request) {
        if (m_added && m_multi)
            m_curl->multi_remove_handle(m_multi, m_request);
        m_curl->easy_cleanup(m_request);
        m_request = nullptr;
    }
    m_added = false;
    m_multi = nullptr;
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
