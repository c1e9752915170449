#include "app/ServiceUrl.h"
#include "net/Http.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

bool IsServiceHost(const std::string& host)
{
    const std::string domain = Lower(wxString(ServiceDomain).utf8_string());
    const std::string lower = Lower(host);
    const std::string suffix = "." + domain;
    return lower == domain ||
        (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::string Part(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text)
        return std::string();
    std::string copy = text;
    curl_free(text);
    return copy;
}

[[noreturn]] void Fail(const std::string& url, const char* why)
{
    std::fprintf(stderr, "accepted service URL \"%s\": %s\n", url.c_str(), why);
    abort();
}

// What libcurl makes of url (as the HTTP client gives it to libcurl) must be
// a loopback host, or https on the service's domain, with no credentials.
void CheckAsLibcurlSeesIt(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        abort();
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        Fail(url, "libcurl cannot parse it");
    const std::string scheme = Lower(Part(parsed, CURLUPART_SCHEME));
    const std::string host = Part(parsed, CURLUPART_HOST);
    const bool credentials = !Part(parsed, CURLUPART_USER).empty() || !Part(parsed, CURLUPART_PASSWORD).empty() ||
        !Part(parsed, CURLUPART_OPTIONS).empty();
    curl_url_cleanup(parsed);
    if (scheme != "http" && scheme != "https")
        Fail(url, "scheme is neither http nor https");
    if (credentials)
        Fail(url, "carries credentials");
    if (Http::IsLoopbackHost(host))
        return;
    if (scheme != "https")
        Fail(url, "plain http to a host that is not loopback");
    if (!IsServiceHost(host))
        Fail(url, "https to a host outside the service's domain");
}

}  // namespace

// The input is one candidate base URL, as it could stand in Tessarin.conf or
// after --server. Whatever the acceptance rule lets through, and the base URL
// computed from it with the request path appended, must lead where the rule
// means it to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString candidate = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    if (candidate.empty())
        return 0;
    if (IsAcceptedServiceUrl(candidate))
        CheckAsLibcurlSeesIt(candidate.utf8_string());
    const wxString base = ComputeServiceBaseUrl(std::vector<wxString>{candidate});
    if (!IsAcceptedServiceUrl(base))
        Fail(base.utf8_string(), "the computed base URL is not accepted itself");
    CheckAsLibcurlSeesIt((base + wxS("tessarin/api.php")).utf8_string());
    return 0;
}
