#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

// Option numbers understood by SetOption (values in milliseconds for the
// time-outs). A time-out is the longest wait without any progress.
enum HttpOptionNumber {
    HTTP_OPTION_CONNECT_TIMEOUT = 2,
    HTTP_OPTION_SEND_TIMEOUT = 5,  // connecting and sending the request
    HTTP_OPTION_RECEIVE_TIMEOUT = 6,  // waiting for the answer and its body
    HTTP_OPTION_CONNECTED_STATE = 50,  // accepted for compatibility; no effect
};

// Bounds on one exchange, against a service that stalls, trickles or sends
// without end. Zero switches a bound off.
struct HttpLimits {
    // The whole exchange, from Connect to the end of the body.
    long long totalMs = 90000;
    // A transfer slower than lowSpeedBytes a second for lowSpeedSeconds ends.
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 30;
    // The most body bytes accepted, counted after any decoding; about five
    // times the answer for a vault of 50,000 sites.
    size_t maxBodyBytes = size_t(256) << 20;
};

// What an exchange runs under: time-outs, the CA file, the ping URL and the
// limits. The process-wide values (which the service pipeline sets before
// each attempt) apply to every object without values of its own. The
// process-wide setters are safe from any thread.
class HttpSettings {
public:
    static void SetDefaultCaFile(const wxString& path);
    static wxString GetDefaultCaFile();
    static void SetPingUrl(const wxString& url);
    static wxString GetPingUrl();
    static void SetDefaultLimits(const HttpLimits& limits);
    static HttpLimits GetDefaultLimits();

    // Stores a time-out (HttpOptionNumber, value in milliseconds) for the
    // process (global) or for this object. HTTP_OPTION_CONNECTED_STATE is
    // taken and has no effect; an unknown option returns false.
    bool SetOption(bool global, unsigned option, uint32_t value);

    // The time-outs in force: this object's own, else the process's; 0 is
    // none.
    long long ConnectTimeoutMs() const;
    long long SendTimeoutMs() const;
    long long ReceiveTimeoutMs() const;

    void SetCaFile(const wxString& path) { m_caFile = path; }
    // This object's CA file, else the process's; empty: none.
    wxString CaFile() const;

    // This object's own limits, in force at once and kept by every
    // RefreshLimits.
    void SetLimits(const HttpLimits& limits);
    // Takes up the process's limits unless this object has its own; called
    // as an exchange begins.
    void RefreshLimits();
    const HttpLimits& Limits() const { return m_limits; }

private:
    wxString m_caFile;
    long long m_sendTimeoutMs = -1;  // -1: use the process-wide value
    long long m_receiveTimeoutMs = -1;
    long long m_connectTimeoutMs = -1;
    HttpLimits m_limits;
    bool m_ownLimits = false;
};
