/*
 * Decides whether a host or URL stays on this machine. Names are compared in lower case without a
 * trailing dot, and the C library parses the address forms. MatchesUrl has libcurl's URL parser
 * extract the host, then applies Matches to it.
 */
#include "net/LoopbackHost.h"

#include "net/CurlLibrary.h"
#include "net/HttpText.h"

#include <arpa/inet.h>
#include <netinet/in.h>

bool LoopbackHost::Matches(std::string host)
{
    host = HttpText::Lower(host);
    // "localhost." names the same host as "localhost", so the root dot is dropped before any
    // comparison.
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    const std::string subdomain = ".localhost";
    // The size test needs at least one label before ".localhost", so ".localhost" alone does not
    // match.
    const bool inLocalhost = host.size() > subdomain.size() &&
        host.compare(host.size() - subdomain.size(), subdomain.size(), subdomain) == 0;
    if (host == "localhost" || inLocalhost)
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address6;
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address6) != 1)
            return false;
        if (IN6_IS_ADDR_LOOPBACK(&address6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&address6) && address6.s6_addr[12] == 127;
    }
    in_addr address;
    // inet_aton also accepts short forms, and the top octet in host order decides. For example,
    // "127.1" becomes 0x7F000001, whose top byte is 127.
    return inet_aton(host.c_str(), &address) != 0 && (ntohl(address.s_addr) >> 24) == 127;
}

bool LoopbackHost::MatchesUrl(const CurlLibrary& curl, const std::string& url)
{
    CURLU* parsed = curl.url();
    if (!parsed)
        return false;
    char* host = nullptr;
    bool loopback = false;
    if (curl.url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl.url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host)
        loopback = Matches(host);
    curl.free(host);
    curl.url_cleanup(parsed);
    return loopback;
}
