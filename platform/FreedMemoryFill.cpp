#include "platform/FreedMemoryFill.h"

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

const char* const FreedMemoryFill::TunablesValue = "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1";
const char* const FreedMemoryFill::SliceValue = "always-malloc";

namespace {

const char* const TunablesVariable = "GLIBC_TUNABLES";
const char* const SliceVariable = "G_SLICE";
// Set on the new start only, so a failed or refused setting cannot start the
// program over and over.
const char* const RestartedVariable = "FOBBET_FREED_MEMORY_FILL";

const std::string_view SliceSeparators = ":;, \t";

// The item up to the first of separators; list then starts past it.
std::string_view NextItem(std::string_view& list, std::string_view separators)
{
    const size_t end = list.find_first_of(separators);
    const std::string_view item = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    return item;
}

// The value the last "name=value" item of the tunables gives name.
bool TunableValue(std::string_view tunables, std::string_view name, std::string_view& value)
{
    bool found = false;
    while (!tunables.empty()) {
        const std::string_view item = NextItem(tunables, ":");
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == name) {
            value = item.substr(equals + 1);
            found = true;
        }
    }
    return found;
}

// A tunable's number as the C library reads it (decimal, 0x hex, 0 octal);
// false for anything that is not wholly a number, which it may read otherwise.
bool TunableNumber(std::string_view text, unsigned long long& number)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    const std::string digits(text);
    char* end = nullptr;
    errno = 0;
    number = std::strtoull(digits.c_str(), &end, 0);
    return errno == 0 && *end == '\0';
}

// As GLib compares option names: without regard to case, "_" as "-".
bool SameOption(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        const char y = b[i] == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(b[i])));
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

bool FreedMemoryFill::TunablesArranged(const char* tunables)
{
    if (tunables == nullptr)
        return false;
    std::string_view wanted = TunablesValue;
    while (!wanted.empty()) {
        const std::string_view item = NextItem(wanted, ":");
        const size_t equals = item.find('=');
        std::string_view value;
        unsigned long long number = 0;
        unsigned long long wantedNumber = 0;
        if (!TunableValue(tunables, item.substr(0, equals), value) || !TunableNumber(value, number) ||
            !TunableNumber(item.substr(equals + 1), wantedNumber) || number != wantedNumber)
            return false;
    }
    return true;
}

// Keeps the settings the user made: ours come after them, and the last
// setting of a name wins.
std::string FreedMemoryFill::TunablesArrangedFrom(const char* tunables)
{
    std::string value = tunables != nullptr && *tunables != '\0' ? std::string(tunables) + ':' : std::string();
    return value + TunablesValue;
}

bool FreedMemoryFill::SliceArranged(const char* slice)
{
    if (slice == nullptr)
        return false;
    bool named = false;
    bool all = false;
    for (std::string_view options = slice; !options.empty();) {
        const std::string_view option = NextItem(options, SliceSeparators);
        all = all || SameOption(option, "all");
        named = named || SameOption(option, SliceValue);
    }
    return named != all;
}

// Naming the option again is not enough: after "all" it would turn it off.
std::string FreedMemoryFill::SliceArrangedFrom(const char* slice)
{
    std::string value;
    bool all = false;
    for (std::string_view options = slice != nullptr ? slice : ""; !options.empty();) {
        const std::string_view option = NextItem(options, SliceSeparators);
        if (option.empty() || SameOption(option, SliceValue))
            continue;
        all = all || SameOption(option, "all");
        value.append(value.empty() ? "" : ",").append(option);
    }
    if (!all)
        value.append(value.empty() ? "" : ",").append(SliceValue);
    return value;
}

void FreedMemoryFill::Arrange(char** argv)
{
    mallopt(M_PERTURB, FillByte);
    const bool restarted = getenv(RestartedVariable) != nullptr;
    if (restarted) {
        unsetenv(RestartedVariable);
        unsetenv(TunablesVariable);
        unsetenv(SliceVariable);
        return;
    }
    const char* tunables = getenv(TunablesVariable);
    const char* slice = getenv(SliceVariable);
    if (TunablesArranged(tunables) && SliceArranged(slice))
        return;
    // Both are worked out before either variable changes, which may free the old texts.
    const std::string newTunables = TunablesArrangedFrom(tunables);
    const std::string newSlice = SliceArrangedFrom(slice);
    setenv(TunablesVariable, newTunables.c_str(), 1);
    setenv(SliceVariable, newSlice.c_str(), 1);
    setenv(RestartedVariable, "1", 1);
    execv("/proc/self/exe", argv);
    unsetenv(RestartedVariable);
}
