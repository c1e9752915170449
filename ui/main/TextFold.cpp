#include "ui/main/TextFold.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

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

constexpr uint64_t HighBits = 0x8080808080808080ull;
constexpr uint64_t Ones = 0x0101010101010101ull;

uint64_t Load(const char* bytes)
{
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The number of leading ASCII bytes of text, eight at a time.
size_t AsciiRun(std::string_view text)
{
    size_t run = 0;
    while (run + 8 <= text.size() && !(Load(text.data() + run) & HighBits))
        run += 8;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80)
        ++run;
    return run;
}

// Copies ASCII bytes lower-cased, eight at a time: a byte gets 0x20 added
// when it is at least 'A' and not above 'Z' (no byte carries into the next,
// as every byte is below 0x80).
void LowerAscii(const char* from, char* to, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint64_t word = Load(from + i);
        const uint64_t atLeastA = word + Ones * (0x80 - 'A');
        const uint64_t aboveZ = word + Ones * (0x80 - 'Z' - 1);
        const uint64_t upper = atLeastA & ~aboveZ & HighBits;
        const uint64_t lower = word | upper >> 2;
        std::memcpy(to + i, &lower, sizeof lower);
    }
    for (; i < count; ++i)
        to[i] = static_cast<char>(from[i] >= 'A' && from[i] <= 'Z' ? from[i] + ('a' - 'A') : from[i]);
}

}  // namespace

std::string TextFold::Lower(std::string_view text)
{
    std::string lower;
    lower.reserve(text.size());
    AppendLower(text, lower);
    return lower;
}

// Written straight into out, sized for text as it is; the rare code point
// whose lower case takes more bytes grows it.
void TextFold::AppendLower(std::string_view text, std::string& out)
{
    size_t at = out.size();
    out.resize(at + text.size());
    const auto length = static_cast<int32_t>(text.size());
    int32_t pos = 0;
    while (pos < length) {
        const size_t run = AsciiRun(text.substr(static_cast<size_t>(pos)));
        if (run > 0) {
            LowerAscii(text.data() + pos, out.data() + at, run);
            pos += static_cast<int32_t>(run);
            at += run;
            continue;
        }
        const int32_t start = pos;
        const int32_t c = NextLower(text, pos);
        char bytes[U8_MAX_LENGTH];
        int32_t written = 0;
        if (c < 0)
            bytes[written++] = text[static_cast<size_t>(start)];
        else
            U8_APPEND_UNSAFE(bytes, written, c);
        const size_t left = static_cast<size_t>(length - pos);
        if (at + static_cast<size_t>(written) + left > out.size())
            out.resize(at + static_cast<size_t>(written) + left);
        std::memcpy(out.data() + at, bytes, static_cast<size_t>(written));
        at += static_cast<size_t>(written);
    }
    out.resize(at);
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
