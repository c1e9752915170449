#pragma once

#include <cstdint>
#include <string_view>

struct Account;

// What the lists, search and copy commands derive from one site.
class SiteFacts {
public:
    // The first login's "u" ("p"), or the site's "username" ("password")
    // when it has no login.
    static std::string_view Username(const Account& site);
    static std::string_view Password(const Account& site);
    // "sharedfromaid" neither empty nor "0".
    static bool Shared(const Account& site);
    // "pwprotect" present and not "0".
    static bool Protected(const Account& site);
    // A flag attribute ("fav", "sn", ...) is set when it is exactly "1".
    static bool Flag(const Account& site, std::string_view name);
    // "last_touch" as seconds: its leading decimal digits, 0 when none.
    static int32_t LastTouch(const Account& site);
    // Placeholder entries of a vault ("url" exactly "http://group") are not
    // listed as sites.
    static bool Placeholder(const Account& site);
};
