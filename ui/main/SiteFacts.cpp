/*
 * Derives a site's facts from its string attributes. Summarize makes one pass and returns views
 * into the site's own attribute values, so a Summary is valid only while that Account lives. The
 * single-fact functions each do their own lookup and apply the same rules as Summarize: a flag
 * counts only when it is exactly "1", and protection means "pwprotect" is present and not "0".
 */
#include "ui/main/SiteFacts.h"

#include "vault/VaultData.h"

#include <limits>

namespace {

bool SharedValue(std::string_view from)
{
    // Both an empty value and "0" mean not shared; any other text means shared.
    return !from.empty() && from != "0";
}

uint8_t FlagBit(std::string_view value, SiteFacts::Bit bit)
{
    // Only exactly "1" sets the bit; "true" or "2" give 0.
    return value == "1" ? bit : 0;
}

}  // namespace

// The names are told apart by their length first, so each attribute costs a
// comparison or two whatever the number of names looked for.
SiteFacts::Summary SiteFacts::Summarize(const Account& site)
{
    Summary summary;
    for (const auto& [name, value] : site.attributes) {
        switch (name.size()) {
        case 2:
            if (name == "sn")
                summary.bits |= FlagBit(value, SecureNote);
            break;
        case 3:
            if (name == "url") {
                summary.url = value;
                // The url is kept as the summary's url and also marks a placeholder.
                if (value == "http://group")
                    summary.bits |= IsPlaceholder;
            } else if (name == "fav") {
                summary.bits |= FlagBit(value, Favorite);
            }
            break;
        case 4:
            if (name == "name")
                summary.name = value;
            break;
        case 5:
            if (name == "group")
                summary.group = value;
            else if (name == "extra")
                summary.notes = value;
            else if (name == "genpw")
                summary.bits |= FlagBit(value, GeneratedPassword);
            break;
        case 9:
            if (name == "autologin")
                summary.bits |= FlagBit(value, AutoLogin);
            else if (name == "pwprotect" && value != "0")
                summary.bits |= IsProtected;
            break;
        case 10:
            if (name == "last_touch")
                summary.lastTouch = ParseLastTouch(value);
            break;
        case 13:
            if (name == "sharedfromaid" && SharedValue(value))
                summary.bits |= IsShared;
            break;
        case 14:
            if (name == "never_autofill")
                summary.bits |= FlagBit(value, NeverAutofill);
            break;
        default:
            break;
        }
    }
    return summary;
}

std::string_view SiteFacts::Username(const Account& site)
{
    // Once a site has logins, its own "username" is ignored even when the first login has no "u",
    // which yields an empty text.
    return site.logins.empty() ? site.attributes.Get("username") : site.logins.front().attributes.Get("u");
}

std::string_view SiteFacts::Password(const Account& site)
{
    return site.logins.empty() ? site.attributes.Get("password") : site.logins.front().attributes.Get("p");
}

bool SiteFacts::Shared(const Account& site)
{
    return SharedValue(site.attributes.Get("sharedfromaid"));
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

int32_t SiteFacts::LastTouch(const Account& site)
{
    return ParseLastTouch(site.attributes.Get("last_touch"));
}

// Leading whitespace and a sign are read as the C library's strtol would;
// a value beyond 32 bits is held at the limit rather than wrapped.
int32_t SiteFacts::ParseLastTouch(std::string_view text)
{
    size_t pos = 0;
    // Only spaces and tabs are skipped.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    int64_t value = 0;
    // Reading stops at the first non-digit. For example, " -42x" gives -42, and "abc" gives 0.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Checked after every digit, so value never exceeds (2^31-1)*10+9 and the int64 cannot
        // overflow. "99999999999" gives 2147483647, and with a minus sign -2147483647.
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
