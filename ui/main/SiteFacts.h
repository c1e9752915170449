#pragma once

#include <cstdint>
#include <string_view>

struct Account;

// What the lists, search and copy commands derive from one site.
class SiteFacts {
public:
    // The yes/no facts of a site, one bit each.
    enum Bit : uint8_t {
        Favorite = 1 << 0,  // "fav"
        SecureNote = 1 << 1,  // "sn"
        GeneratedPassword = 1 << 2,  // "genpw"
        AutoLogin = 1 << 3,  // "autologin"
        NeverAutofill = 1 << 4,  // "never_autofill"
        IsShared = 1 << 5,
        IsProtected = 1 << 6,
        IsPlaceholder = 1 << 7,
    };

    // What the lists read of a site, gathered in one pass over its
    // attributes instead of a lookup for each.
    struct Summary {
        std::string_view group;
        std::string_view name;
        std::string_view url;
        std::string_view notes;  // "extra"
        int32_t lastTouch = 0;
        uint8_t bits = 0;
    };
    static Summary Summarize(const Account& site);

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
    static int32_t ParseLastTouch(std::string_view text);
    // Placeholder entries of a vault ("url" exactly "http://group") are not
    // listed as sites.
    static bool Placeholder(const Account& site);
};
