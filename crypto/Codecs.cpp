#include "crypto/Codecs.h"

#include "crypto/SecureWipe.h"
#include "crypto/Sha2Digest.h"
#include "platform/LargePages.h"

#include <wx/strconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FOBBET_BASE64_SSSE3 1
#include <immintrin.h>
#endif

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of every byte; anything outside the alphabet ("=" too) reads as 0.
constexpr std::array<uint8_t, 256> MakeBase64Values()
{
    std::array<uint8_t, 256> values{};
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<uint8_t>(i);
    return values;
}
constexpr std::array<uint8_t, 256> kBase64Values = MakeBase64Values();

#ifdef FOBBET_BASE64_SSSE3

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Decodes blocks of 16 characters (four groups) into 12 bytes each, by the
// same rules as the group loop: a character outside the alphabet reads as 0.
// Each store writes 4 bytes past its 12; the loop leaves at least two
// groups to the caller, whose bytes overwrite them. The text may be the
// output itself: a block is read before anything is written over it, and
// no store reaches a character not yet read. Returns the characters used.
__attribute__((target("ssse3"))) size_t DecodeBlocksSsse3(unsigned char* out, const unsigned char* text, size_t length)
{
    auto between = [](__m128i c, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(static_cast<char>(low - 1))),
            _mm_cmplt_epi8(c, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    // The 24 bits of each group, high byte first, into 12 bytes; the last four are 0.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t used = 0;
    while (length - used >= 24) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + used));
        __m128i values = _mm_and_si128(between(c, 'A', 'Z'), _mm_sub_epi8(c, _mm_set1_epi8('A')));
        values = _mm_or_si128(values, _mm_and_si128(between(c, 'a', 'z'), _mm_sub_epi8(c, _mm_set1_epi8('a' - 26))));
        values = _mm_or_si128(values, _mm_and_si128(between(c, '0', '9'), _mm_add_epi8(c, _mm_set1_epi8(52 - '0'))));
        values = _mm_or_si128(values, _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('+')), _mm_set1_epi8(62)));
        values = _mm_or_si128(values, _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('/')), _mm_set1_epi8(63)));
        // Pairs of 6 bits into 12, then pairs of 12 into the group's 24.
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + used / 4 * 3), _mm_shuffle_epi8(groups, order));
        used += 16;
    }
    return used;
}

#endif

}  // namespace

std::string Sha256Hex(const std::string& utf8)
{
    Sha2Digest digest;
    digest.Init();
    digest.Update(utf8.data(), utf8.size());
    digest.Final();
    return digest.HexDigest();
}

wxString Sha256Hex(const wxString& text)
{
    std::string utf8 = ToUtf8(text);
    std::string hex = Sha256Hex(utf8);
    const wxString result = wxString::FromUTF8(hex.data(), hex.size());
    SecureWipe(utf8);
    SecureWipe(hex);
    return result;
}

bool hex2bin(const std::string& hex, std::string& out)
{
    out.clear();
    out.reserve(hex.size() / 2 + 1);
    size_t i = 0;
    // An odd length reads as if a "0" stood in front.
    if (hex.size() % 2 != 0) {
        const int low = HexDigitValue(hex[0]);
        if (low < 0)
            return false;
        out.push_back(static_cast<char>(low));
        i = 1;
    }
    for (; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<char>((high << 4) | low));
    }
    return true;
}

size_t Base64EncodedLength(size_t n)
{
    return (n + 2) / 3 * 4;
}

void Base64EncodeInto(char* out, const void* data, size_t n)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    char* o = out;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        *o++ = kBase64Alphabet[v >> 18];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = kBase64Alphabet[(v >> 6) & 63];
        *o++ = kBase64Alphabet[v & 63];
    }
    if (i < n) {
        const bool two = i + 1 < n;
        const uint32_t v = (uint32_t{in[i]} << 16) | (two ? uint32_t{in[i + 1]} << 8 : 0);
        *o++ = kBase64Alphabet[v >> 18];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = two ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

std::string Base64Encode(const void* data, size_t n)
{
    std::string text;
    ReserveLargeToFill(text, Base64EncodedLength(n));
    text.resize(Base64EncodedLength(n));
    Base64EncodeInto(&text[0], data, n);
    return text;
}

// Characters after the last complete group are never decoded, so they
// count for nothing: a count that took them in would claim bytes that were
// never written.
size_t Base64DecodedLength(const char* text, size_t length)
{
    const size_t whole = length / 4 * 4;
    if (text == nullptr || whole == 0)
        return 0;
    size_t padding = 0;
    if (text[whole - 1] == '=')
        padding = text[whole - 2] == '=' ? 2 : 1;
    return whole / 4 * 3 - padding;
}

size_t Base64Decode(unsigned char* out, const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return 0;
    // Only whole groups are written: 3 bytes per 4 characters, never more
    // than length bytes, so an out of length bytes is always large enough.
    const size_t groups = length / 4;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t g = 0;
#ifdef FOBBET_BASE64_SSSE3
    if (HasSsse3()) {
        const size_t used = DecodeBlocksSsse3(out, in, groups * 4);
        g = used / 4;
        in += used;
        out += used / 4 * 3;
    }
#endif
    for (; g < groups; ++g, in += 4, out += 3) {
        const uint32_t v = (uint32_t{kBase64Values[in[0]]} << 18) | (uint32_t{kBase64Values[in[1]]} << 12) |
            (uint32_t{kBase64Values[in[2]]} << 6) | kBase64Values[in[3]];
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
    }
    return Base64DecodedLength(text, length);
}

std::string Base64Decode(const char* text, size_t length)
{
    std::string bytes;
    ReserveLargeToFill(bytes, length);
    bytes.resize(length);
    if (length == 0)
        return bytes;
    bytes.resize(Base64Decode(reinterpret_cast<unsigned char*>(&bytes[0]), text, length));
    return bytes;
}

// Converts straight into the result, so no intermediate copy of a password
// is left behind in freed memory.
std::string ToUtf8(const wxString& text)
{
    if (text.empty())
        return std::string();
#if wxUSE_UNICODE_WCHAR
    const wchar_t* wide = text.wc_str();
    const size_t needed = wxConvUTF8.FromWChar(nullptr, 0, wide, text.length());
    if (needed == wxCONV_FAILED)
        return std::string();
    std::string utf8(needed, '\0');
    wxConvUTF8.FromWChar(&utf8[0], utf8.size(), wide, text.length());
    return utf8;
#else
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
#endif
}

wxString FromUtf8(const char* bytes)
{
    if (bytes == nullptr)
        return wxString();
    return FromUtf8(bytes, std::strlen(bytes));
}

namespace {

// Beyond this, text is converted piecewise into its final string.
constexpr size_t kLongText = 1 << 20;

// A whole vault document or encrypted copy: the one-step conversion holds a
// full wide copy besides the result (four bytes a character, twice). Here
// the result is reserved once and filled from pieces that end on character
// boundaries. Invalid UTF-8 gives the empty text, as the one-step form does.
wxString FromLongUtf8(const char* bytes, size_t length)
{
    // One named result on every path, so that it is never copied on return
    // (wxString has no move constructor).
    wxString text;
    static const wxMBConvStrictUTF8 strict;
    const size_t needed = strict.ToWChar(nullptr, 0, bytes, length);
    if (needed == wxCONV_FAILED)
        return text;
    constexpr size_t kPiece = 64 * 1024;
    std::vector<wchar_t> wide(kPiece);
    text.reserve(needed);
    size_t offset = 0;
    while (offset < length) {
        size_t end = std::min(length, offset + kPiece);
        // Never split a character: back up over continuation bytes.
        while (end < length && end > offset && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        if (end == offset)
            end = std::min(length, offset + kPiece);  // not UTF-8: the conversion below fails
        const size_t count = strict.ToWChar(wide.data(), wide.size(), bytes + offset, end - offset);
        if (count == wxCONV_FAILED) {
            text.clear();
            break;
        }
        text.append(wide.data(), count);
        offset = end;
    }
    SecureWipe(wide.data(), wide.size() * sizeof(wchar_t));
    return text;
}

}  // namespace

// Short ASCII text, most of a vault, is widened directly: the general
// conversion costs more than the decryption of a short value.
wxString FromUtf8(const char* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return wxString();
    constexpr size_t kDirectLimit = 256;
    if (length <= kDirectLimit) {
        wchar_t wide[kDirectLimit];
        size_t i = 0;
        for (; i < length && static_cast<unsigned char>(bytes[i]) < 0x80; ++i)
            wide[i] = static_cast<wchar_t>(bytes[i]);
        if (i == length) {
            const wxString text(wide, length);
            SecureWipe(wide, length * sizeof(wchar_t));
            return text;
        }
        SecureWipe(wide, i * sizeof(wchar_t));
    }
    if (length <= kLongText)
        return wxString::FromUTF8(bytes, length);
    return FromLongUtf8(bytes, length);
}
