#pragma once

#include <string>

class CurlLibrary;

// Hosts that never leave this machine, which a transfer reaches without
// any proxy.
class LoopbackHost {
public:
    // Whether host (as a URL names it) is localhost or one of its
    // subdomains, or a loopback address in any notation.
    static bool Matches(std::string host);
    // Whether url names such a host; false when url cannot be parsed.
    static bool MatchesUrl(const CurlLibrary& curl, const std::string& url);
};
