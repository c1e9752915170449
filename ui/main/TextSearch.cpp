/*
 * Finds the first place a needle occurs in a byte range. Empty needles, needles longer than the
 * text and one-byte needles are settled at once. Longer needles are scanned sixteen possible
 * starts per step when built with SSE2, and memmem searches whatever the vector loop leaves, or
 * the whole text without SSE2.
 */
#include "ui/main/TextSearch.h"

#include <cstring>
#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

const char* TextSearch::Find(const char* text, size_t length, std::string_view needle)
{
    const size_t size = needle.size();
    if (size == 0)
        return text;
    if (size > length)
        return nullptr;
    if (size == 1)
        return static_cast<const char*>(std::memchr(text, needle[0], length));
    size_t at = 0;
#ifdef __SSE2__
    // Sixteen starts at a time: those where the first and the last byte of
    // the needle are in place, then the bytes between compared.
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    // Runs only while the block of ends, reaching at + size - 1 + 16, fits in the text; e.g.
    // length 40, size 5: at 0 (up to 20) and at 16 (up to 36) run, at 32 (up to 52) stops and
    // memmem takes bytes 32 on.
    for (; at + size - 1 + 16 <= length; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + size - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        while (candidates) {
            // The lowest set bit is the earliest candidate, so the first match returned is also
            // the first in the text.
            const size_t start = at + static_cast<size_t>(__builtin_ctz(candidates));
            // The first and last bytes already match, so only the size - 2 between are compared;
            // for a two-byte needle that is zero bytes and always equal.
            if (std::memcmp(text + start + 1, needle.data() + 1, size - 2) == 0)
                return text + start;
            candidates &= candidates - 1;
        }
    }
#endif
    return static_cast<const char*>(memmem(text + at, length - at, needle.data(), size));
}
