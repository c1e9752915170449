#include "app/ServiceUrl.h"

#include "platform/ConfigOverride.h"

#include <wx/arrstr.h>

#include <cstddef>

const wxChar ServiceDomain[] = wxS(FOBBET_SERVICE_DOMAIN);

namespace {

const size_t kMaxOverrideLength = 255;
const wxChar* const kOverrideKey = wxS("URLPrefix2");

bool IsAsciiLetterOrDigit(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters of a URL path that need no escaping; "%" starts an escape that
// the server decodes. Anything else (blanks, quotes, "\", "?", "#", non-ASCII)
// makes the URL unusable as a prefix of the request path.
bool IsPathCharacter(wxUniChar c)
{
    return IsAsciiLetterOrDigit(c) || wxString(wxS("-._~!$&'()*+,;=:@/%")).Find(c) != wxNOT_FOUND;
}

bool IsHostLabel(const wxString& label)
{
    if (label.empty())
        return false;
    for (wxUniChar c : label) {
        if (!IsAsciiLetterOrDigit(c) && c != '-')
            return false;
    }
    return true;
}

bool IsServiceHost(const wxString& host)
{
    const wxString domain(ServiceDomain);
    if (host == domain)
        return true;
    const wxString suffix = wxS(".") + domain;
    if (host.length() <= suffix.length() || !host.EndsWith(suffix))
        return false;
    const wxString subdomain = host.Left(host.length() - suffix.length());
    for (const wxString& label : wxSplit(subdomain, '.', '\0')) {
        if (!IsHostLabel(label))
            return false;
    }
    return true;
}

bool IsLocalHost(const wxString& host)
{
    return host == wxS("localhost") || host == wxS("127.0.0.1") || host == wxS("[::1]");
}

bool IsPort(const wxString& port)
{
    if (port.empty() || port.length() > 5)
        return false;
    unsigned long value = 0;
    for (wxUniChar c : port) {
        if (c < '0' || c > '9')
            return false;
    }
    return port.ToULong(&value) && value >= 1 && value <= 65535;
}

// Splits "host[:port]" (the host may be a bracketed IPv6 literal); the host
// comes back in lower case.
bool SplitAuthority(const wxString& authority, wxString& host)
{
    size_t hostEnd = 0;
    if (authority.StartsWith(wxS("["))) {
        const size_t close = authority.find(']');
        if (close == wxString::npos)
            return false;
        hostEnd = close + 1;
    } else {
        const size_t colon = authority.find(':');
        hostEnd = colon == wxString::npos ? authority.length() : colon;
    }
    host = authority.Left(hostEnd).Lower();
    if (host.empty())
        return false;
    if (hostEnd == authority.length())
        return true;
    return authority[hostEnd] == ':' && IsPort(authority.Mid(hostEnd + 1));
}

}  // namespace

wxString DefaultServiceBaseUrl()
{
    return wxS("https://") + wxString(ServiceDomain) + wxS("/");
}

bool IsAcceptedServiceUrl(const wxString& url)
{
    bool secure = false;
    wxString rest;
    if (url.StartsWith(wxS("https://"), &rest))
        secure = true;
    else if (!url.StartsWith(wxS("http://"), &rest))
        return false;

    const size_t slash = rest.find('/');
    const wxString authority = rest.Left(slash);
    const wxString path = slash == wxString::npos ? wxString() : rest.Mid(slash);
    for (wxUniChar c : path) {
        if (!IsPathCharacter(c))
            return false;
    }
    wxString host;
    if (!SplitAuthority(authority, host))
        return false;
    if (IsLocalHost(host))
        return true;
    // The login hash and the vault travel to this host: never in the clear.
    return secure && IsServiceHost(host);
}

wxString ComputeServiceBaseUrl(const std::vector<wxString>& overrides)
{
    for (const wxString& candidate : overrides) {
        wxString url = candidate.Left(kMaxOverrideLength);
        if (url.empty())
            continue;
        if (!url.StartsWith(wxS("http")))
            url = wxS("https:") + url;
        if (!IsAcceptedServiceUrl(url))
            continue;
        // The request path is appended to the base URL as it stands.
        if (!url.EndsWith(wxS("/")))
            url += wxS("/");
        return url;
    }
    return DefaultServiceBaseUrl();
}

wxString ServiceBaseUrl()
{
    return ComputeServiceBaseUrl(ConfigOverride::Read(kOverrideKey));
}
