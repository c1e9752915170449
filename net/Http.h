#pragma once

#include "net/HttpError.h"
#include "net/HttpForm.h"
#include "net/HttpSettings.h"
#include "net/HttpTransfer.h"

#include <wx/string.h>

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class CurlLibrary;

// Handle kinds for SetOption.
enum HttpOptionHandle {
    HTTP_OPTION_GLOBAL = 1,  // process-wide
    HTTP_OPTION_OPEN = 2,  // m_open
    HTTP_OPTION_CONNECT = 3,  // m_connect
    HTTP_OPTION_REQUEST = 4,  // m_transfer
};

// Info levels for QueryResultLong / QueryResultString.
enum HttpQueryLevel {
    HTTP_QUERY_CONTENT_TYPE = 1,
    HTTP_QUERY_CONTENT_LENGTH = 5,
    HTTP_QUERY_STATUS_CODE = 19,
    HTTP_QUERY_LOCATION = 33,
};

// One synchronous HTTP/HTTPS exchange: connect to a URL, add form fields,
// send one request, check the status, read the body (whole or in chunks).
//
// Every failure is kept as a code (the libcurl result code of the failing
// step, 0 when the failure is not libcurl's, e.g. a bad status) and a text:
// the step's label, then a line feed and libcurl's own error text.
//
// libcurl never follows redirects here. A 3xx answer whose Location is
// relative sets GetRedirectUrl (same scheme and host) and Request returns
// false, so the caller can retry there; any other redirect fails as a bad
// status. TLS always verifies the certificate chain and the host name
// (system CA store plus the CA file set below, if any). No proxy is ever
// used for a loopback host, whatever the environment names.
//
// The limits (HttpLimits) end an exchange that runs too long or too slowly
// as a time-out (CURLE_OPERATION_TIMEDOUT). An answer with a transfer coding
// other than chunked, or a body beyond the size limit, is refused
// (CURLE_BAD_CONTENT_ENCODING, CURLE_FILESIZE_EXCEEDED); IsAnswerRefused
// tells that apart from a transport failure.
//
// libcurl is loaded by the first Connect of the process (CurlLibrary);
// when it cannot be, Connect fails with CURLE_FAILED_INIT and the loader's
// reason as the text.
//
// An object belongs to one thread. The only calls allowed from another
// thread are Abort() and AddPostField().
class Http {
public:
    Http();
    // Uses curl instead of the process's library.
    explicit Http(const CurlLibrary& curl);
    virtual ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Escapes the 22 characters " < > % \ ^ [ ] ` + $ , @ : ; / ! # ? = & |
    // as %XX (upper-case hex), a blank as "+", copies everything else.
    static wxString UrlEncode(const wxString& text);

    // Prepares an exchange with url (the query part of the URL is dropped;
    // use AddQueryField). ping: first check that a connection to the URL's
    // server (or the ping URL below) can be made. A used object is closed
    // and cleared first.
    bool Connect(const wxString& url, bool ping);

    void AddPostField(const wxString& name, const wxString& value);
    void AddQueryField(const wxString& name, const wxString& value);
    // An extra request header for the next Request.
    void AddHeader(const wxString& name, const wxString& value);

    // method: "FORMPOST" (form body) or "FORMGET". path, if not empty,
    // replaces the URL's path. Returns true once a 200 status and the
    // response headers have arrived; the body is read with ReadResponse.
    bool Request(const wxString& method, const wxString& path);

    // Appends the body to buffer. count 0: the whole body, read = total
    // bytes. Otherwise at most count bytes; read = bytes appended, and 0
    // means the body is complete.
    bool ReadResponse(std::string& buffer, size_t count, size_t& read);

    // Integer value of a response header or the status (HttpQueryLevel).
    // index -1: the first occurrence; n >= 0: the (n+1)-th.
    bool QueryResultLong(long& value, long index, unsigned level);
    // The Location header (or another level's text).
    bool QueryResultString(long index, wxString& text, unsigned level = HTTP_QUERY_LOCATION);

    // Sets a 32-bit option (HttpOptionNumber) on the process (GLOBAL) or on
    // this object (the other kinds, which need the handle open).
    bool SetOption(int handleKind, uint32_t value, unsigned option);

    // Closes the transfer, connection and session; with force, never fails.
    // Clears the URL, path, maps and the error.
    bool Close(bool force);

    // Makes the exchange in progress (or the next one) fail within a
    // fraction of a second. Safe from any thread, also while Close runs;
    // stays in force for the rest of this object's life.
    void Abort();
    bool IsAborted() const { return m_aborted.load(); }

    // The server answered, but with something this client does not take.
    bool IsAnswerRefused() const { return m_transfer.IsRefused(); }

    wxString GetRedirectUrl() const { return m_redirect; }
    uint32_t GetErrorCode() const { return m_error.Code(); }
    wxString GetErrorDesc() const { return m_error.Description(); }

    // PEM file of roots trusted besides the system store, for private CAs
    // and tests. The process-wide file applies to every object without its
    // own.
    static void SetDefaultCaFile(const wxString& path);
    static wxString GetDefaultCaFile();
    void SetCaFile(const wxString& path) { m_settings.SetCaFile(path); }

    // URL whose server Connect's ping checks instead of the URL's own
    // (empty: the URL's own).
    static void SetPingUrl(const wxString& url);

    // The limits of every object without its own; this object's own apply
    // from its next Connect.
    static void SetDefaultLimits(const HttpLimits& limits);
    static HttpLimits GetDefaultLimits();
    void SetLimits(const HttpLimits& limits);

    // Whether host (as a URL names it) never leaves this machine: localhost
    // and its subdomains, and the loopback addresses in any notation.
    static bool IsLoopbackHost(std::string host);

    static const char* const USER_AGENT;

private:
    const CurlLibrary& Curl();
    std::string CodeText(uint32_t code);
    bool SetError(const wxString& label, bool close = false, uint32_t code = 0);
    bool Check(CURLcode outcome, const wxString& label);
    bool Ping();
    bool CrackUrl(const wxString& url);
    bool BuildRequestUrl(const wxString& objectName, std::string& requestUrl);
    bool SendLoop();
    bool HandleRedirect(long status);

    // The process's library from the first Connect on, unless the
    // constructor was given one; every libcurl handle below implies it.
    const CurlLibrary* m_curl = nullptr;
    wxString m_url;
    wxString m_redirect;
    wxString m_path;

    // m_open: the multi handle every wait happens on (Abort wakes it);
    // m_connect: the parsed URL (scheme, host, port, credentials);
    // m_transfer (below): the transfer, which runs on m_open.
    CURLM* m_open = nullptr;
    CURLU* m_connect = nullptr;

    // Guards m_open against Abort racing with Close.
    std::mutex m_openLock;
    std::atomic<bool> m_aborted{false};

    HttpError m_error;
    HttpForm m_form;
    HttpSettings m_settings;
    HttpTransfer m_transfer{m_settings, m_aborted};
};
