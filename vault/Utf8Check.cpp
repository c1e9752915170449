/*
 * Checks a byte range against the lead-byte rule of the header, passing eight ASCII bytes at a
 * time where it can and otherwise measuring each multi-byte sequence.
 */
#include "vault/Utf8Check.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence at p (up to end), or 0.
size_t SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    const size_t left = static_cast<size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && IsContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3]))
            return 0;
        return 4;
    }
    // Continuation bytes in lead position, C0, C1 and F5 to FF all end up here.
    return 0;
}

}  // namespace

bool IsUtf8(const char* bytes, size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + length;
    while (p < end) {
        // Eight ASCII bytes at a time: nearly every value is plain ASCII.
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // Keeps only the top bit of each byte; zero means all eight are below 0x80, so eight
            // bytes 'a' to 'h' pass in one step.
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const size_t n = SequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}
