/*
 * Keeps the time-outs, CA file, ping URL and limits an exchange runs under, each object's own
 * values falling back to process-wide ones. The time-outs are atomics; the CA file, ping URL and
 * default limits share one mutex. An object copies the default limits only in RefreshLimits, so a
 * later SetDefaultLimits reaches it from its next exchange, while its time-outs and CA file are
 * looked up afresh on every call.
 */
#include "net/HttpSettings.h"

#include <atomic>
#include <mutex>

namespace {

// Process-wide options, as the service pipeline sets them before each attempt.
std::atomic<long long> g_sendTimeoutMs{30000};
std::atomic<long long> g_receiveTimeoutMs{30000};
// 0 is no connect time-out, so none is set on the transfer and libcurl's default applies.
std::atomic<long long> g_connectTimeoutMs{0};
std::mutex g_filesLock;
wxString g_caFile;
wxString g_pingUrl;
HttpLimits g_limits;

long long EffectiveTimeout(long long own, const std::atomic<long long>& global)
{
    // A negative own value (-1, the initial one) defers to the process; 0 or more overrides it, so
    // an object's 0 switches the time-out off even when the process has one.
    return own >= 0 ? own : global.load();
}

}  // namespace

void HttpSettings::SetDefaultCaFile(const wxString& path)
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    g_caFile = path;
}

wxString HttpSettings::GetDefaultCaFile()
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    return g_caFile;
}

void HttpSettings::SetPingUrl(const wxString& url)
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    g_pingUrl = url;
}

wxString HttpSettings::GetPingUrl()
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    return g_pingUrl;
}

void HttpSettings::SetDefaultLimits(const HttpLimits& limits)
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    g_limits = limits;
}

HttpLimits HttpSettings::GetDefaultLimits()
{
    std::lock_guard<std::mutex> guard(g_filesLock);
    return g_limits;
}

bool HttpSettings::SetOption(bool global, unsigned option, uint32_t value)
{
    // Widened to long long, so any uint32_t value becomes an object's own setting and can never
    // turn into the -1 that means unset.
    const long long ms = value;
    switch (option) {
    case HTTP_OPTION_CONNECT_TIMEOUT:
        (global ? g_connectTimeoutMs.store(ms) : void(m_connectTimeoutMs = ms));
        return true;
    case HTTP_OPTION_SEND_TIMEOUT:
        (global ? g_sendTimeoutMs.store(ms) : void(m_sendTimeoutMs = ms));
        return true;
    case HTTP_OPTION_RECEIVE_TIMEOUT:
        (global ? g_receiveTimeoutMs.store(ms) : void(m_receiveTimeoutMs = ms));
        return true;
    case HTTP_OPTION_CONNECTED_STATE:
        return true;
    default:
        return false;
    }
}

long long HttpSettings::ConnectTimeoutMs() const
{
    return EffectiveTimeout(m_connectTimeoutMs, g_connectTimeoutMs);
}

long long HttpSettings::SendTimeoutMs() const
{
    return EffectiveTimeout(m_sendTimeoutMs, g_sendTimeoutMs);
}

long long HttpSettings::ReceiveTimeoutMs() const
{
    return EffectiveTimeout(m_receiveTimeoutMs, g_receiveTimeoutMs);
}

wxString HttpSettings::CaFile() const
{
    return m_caFile.empty() ? GetDefaultCaFile() : m_caFile;
}

void HttpSettings::SetLimits(const HttpLimits& limits)
{
    m_limits = limits;
    m_ownLimits = true;
}

void HttpSettings::RefreshLimits()
{
    if (!m_ownLimits)
        m_limits = GetDefaultLimits();
}
