#include "ui/main/SiteFacts.h"

#include "vault/VaultData.h"

#include <limits>

std::string_view SiteFacts::Username(const Account& site)
{
    return site.logins.empty() ? site.attributes.Get("username") : site.logins.front().attributes.Get("u");
}

std::string_view SiteFacts::Password(const Account& site)
{
    return site.logins.empty() ? site.attributes.Get("password") : site.logins.front().attributes.Get("p");
}

bool SiteFacts::Shared(const Account& site)
{
    const std::string_view from = site.attributes.Get("sharedfromaid");
    return !from.empty() && from != "0";
}

bool SiteFacts::Protected(const Account& site)
{
    const auto found = site.attributes.find("pwprotect");
    return found != site.attributes.end() && found->second != "0";
}

bool SiteFacts::Flag(const Account& site, std::string_view name)
{
    return site.attributes.Get(name) == "1";
}

// Leading whitespace and a sign are read as the C library's strtol would;
// a value beyond 32 bits is held at the limit rather than wrapped.
int32_t SiteFacts::LastTouch(const Account& site)
{
    const std::string_view text = site.attributes.Get("last_touch");
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > std::numeric_limits<int32_t>::max()) {
            value = std::numeric_limits<int32_t>::max();
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool SiteFacts::Placeholder(const Account& site)
{
    return site.attributes.Get("url") == "http://group";
}
