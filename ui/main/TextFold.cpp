#include "ui/main/TextFold.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace {

// The next code point of text from pos (advanced), lower-cased; a byte that
// does not start valid UTF-8 comes back as itself, negated, so it never
// equals a code point.
int32_t NextLower(std::string_view text, int32_t& pos)
{
    const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(pos)]);
    if (byte < 0x80) {
        ++pos;
        return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
    }
    const int32_t start = pos;
    UChar32 c = 0;
    U8_NEXT(text.data(), pos, static_cast<int32_t>(text.size()), c);
    if (c < 0) {
        pos = start + 1;
        return -static_cast<int32_t>(byte);
    }
    return u_tolower(c);
}

}  // namespace

std::string TextFold::Lower(std::string_view text)
{
    std::string lower;
    lower.reserve(text.size());
    AppendLower(text, lower);
    return lower;
}

void TextFold::AppendLower(std::string_view text, std::string& out)
{
    const auto length = static_cast<int32_t>(text.size());
    int32_t pos = 0;
    while (pos < length) {
        const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(pos)]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
            ++pos;
            continue;
        }
        const int32_t start = pos;
        const int32_t c = NextLower(text, pos);
        if (c < 0) {
            out.push_back(text[static_cast<size_t>(start)]);
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char bytes[U8_MAX_LENGTH];
        int32_t written = 0;
        U8_APPEND_UNSAFE(bytes, written, c);
        out.append(bytes, static_cast<size_t>(written));
    }
}

int TextFold::Compare(std::string_view a, std::string_view b)
{
    int32_t i = 0;
    int32_t j = 0;
    const auto lengthA = static_cast<int32_t>(a.size());
    const auto lengthB = static_cast<int32_t>(b.size());
    while (i < lengthA && j < lengthB) {
        const int32_t ca = NextLower(a, i);
        const int32_t cb = NextLower(b, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < lengthA)
        return 1;
    return j < lengthB ? -1 : 0;
}
