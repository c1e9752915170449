#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class CurlLibrary;
class HttpSettings;

// One libcurl transfer of an exchange, run on the calling thread: its
// options (TLS that always verifies, no redirects followed, no proxy for a
// loopback host, the settings' time-outs and limits), what arrives (status,
// headers, body) with the checks that refuse an answer, and the loop that
// drives it until the caller has what it waits for.
//
// The failure detail (libcurl's error text, or why the answer was refused)
// outlives the transfer: only BeginExchange clears it.
class HttpTransfer {
public:
    // settings and aborted belong to the owner, which keeps them alive.
    HttpTransfer(const HttpSettings& settings, const std::atomic<bool>& aborted);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Clears the failure detail and starts the clock of the whole exchange.
    void BeginExchange();

    // Creates the libcurl handle; false when there is no memory for it.
    bool Open(const CurlLibrary& curl);
    bool IsOpen() const { return m_request != nullptr; }
    // Connects without sending anything.
    void ConnectOnly();
    bool AddHeaderLine(const std::string& line);
    void SetBody(std::string body);
    // Sets every option and adds the transfer to multi; false when libcurl
    // refuses one of them.
    bool Start(CURLM* multi, const std::string& url, bool post);

    // Each drives the transfer until what it waits for is there or the
    // transfer ends. CURLE_OK, or why it stopped first: Abort, a time-out
    // or a failing multi handle.
    CURLcode WaitForHeaders();
    CURLcode WaitForBody(size_t count);
    CURLcode WaitForEnd();

    // How the transfer ended; a refusal makes libcurl end it with a write
    // error, and the refusal is the reason worth reporting.
    CURLcode Result() const;
    bool IsRefused() const { return m_refusal != CURLE_OK; }
    std::string FailureDetail() const;

    // Whether the final response's header block is complete.
    bool HasHeaders() const { return m_headersDone; }
    long Status() const { return m_status; }
    // The status of a proxy's answer to CONNECT.
    long ProxyStatus() const;
    // For a transfer that ended without a header block: takes libcurl's
    // status and ends the header phase.
    void TakeLibraryStatus();
    // index -1: the first header of that name; n >= 0: the (n+1)-th.
    bool FindHeader(const std::string& lowerName, long index, std::string& value) const;

    // Body bytes arrived and not yet taken.
    size_t Available() const { return m_pending.size() - m_pendingPos; }
    // Appends all of them to buffer; returns their count.
    size_t TakeAll(std::string& buffer);
    // Appends at most count of them to buffer; returns their count.
    size_t TakeSome(std::string& buffer, size_t count);

    // Takes the transfer off the multi handle; when libcurl refuses, fails
    // unless force, and the transfer stays on.
    bool Detach(bool force);
    // Frees the handle and wipes the body sent.
    void Release();

private:
    bool SetOptions(const std::string& url, bool post);
    void ResetResponse();
    CURLcode Drive(bool (HttpTransfer::*done)() const);
    bool HeadersOrEnd() const;
    bool BufferReady() const;
    bool TransferDone() const;
    long long TimeoutForPhase() const;
    bool TakeHeaderLine(const std::string& line);
    bool TakeBodyBytes(const char* data, size_t length);
    void MakeRoom(size_t length);
    void NoteProgress(curl_off_t dlnow, curl_off_t ulnow);
    bool AcceptHeader(const std::string& name, const std::string& value);
    bool Refuse(CURLcode code, const std::string& reason);

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);

    const HttpSettings& m_settings;
    const std::atomic<bool>& m_aborted;
    // Set by Open; every libcurl handle below implies it.
    const CurlLibrary* m_curl = nullptr;
    CURL* m_request = nullptr;
    CURLM* m_multi = nullptr;  // the multi handle m_request was added to
    bool m_added = false;  // m_request is on m_multi
    long long m_deadlineMs = 0;  // end of the exchange; 0: none

    struct curl_slist* m_headerList = nullptr;
    std::string m_body;
    char m_curlError[CURL_ERROR_SIZE] = {};
    std::vector<std::pair<std::string, std::string>> m_responseHeaders;  // lower-case name, value
    long m_status = 0;
    bool m_headersDone = false;
    bool m_transferDone = false;
    CURLcode m_result = CURLE_OK;
    bool m_requestSent = false;
    std::string m_pending;  // body bytes received; those before m_pendingPos are handed out
    size_t m_pendingPos = 0;
    size_t m_wanted = 0;  // bytes the current WaitForBody waits for
    size_t m_received = 0;  // body bytes of this transfer so far
    CURLcode m_refusal = CURLE_OK;  // why the answer was refused
    std::string m_refusalReason;
    curl_off_t m_lastUp = 0;
    curl_off_t m_lastDown = 0;
    long long m_lastActivityMs = 0;
};
