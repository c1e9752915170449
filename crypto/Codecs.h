#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Lowercase hex SHA-256 of the UTF-8 bytes of text (64 characters).
wxString Sha256Hex(const wxString& text);
std::string Sha256Hex(const std::string& utf8);

namespace codecs_detail {

// Value of a hex digit, or 0xff for anything else.
constexpr std::array<uint8_t, 256> MakeHexValues()
{
    std::array<uint8_t, 256> values{};
    for (auto& v : values)
        v = 0xff;
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        values['a' + i] = static_cast<uint8_t>(10 + i);
        values['A' + i] = static_cast<uint8_t>(10 + i);
    }
    return values;
}
inline constexpr std::array<uint8_t, 256> HEX_VALUES = MakeHexValues();

}  // namespace codecs_detail

// The value of one hex digit (either case), or -1. Inline: hex addresses
// are decoded a digit at a time for every site of a vault.
inline int HexDigitValue(char c)
{
    const uint8_t value = codecs_detail::HEX_VALUES[static_cast<unsigned char>(c)];
    return value == 0xff ? -1 : value;
}

// Hex text to bytes; an odd length gets a leading "0". False at the first
// bad digit, with the bytes converted so far left in out.
bool hex2bin(const std::string& hex, std::string& out);

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(const void* data, size_t n);
size_t Base64EncodedLength(size_t n);
// Writes the Base64EncodedLength(n) characters to out. The data may lie at
// the end of out's own room (ending where the text ends): each group of
// three bytes is read before its four characters are written, and the
// writing never overtakes the reading.
void Base64EncodeInto(char* out, const void* data, size_t n);

// Decodes complete groups of four; bad characters count as 0, characters
// after the last complete group are ignored. out needs room for at least
// length bytes. Returns the number of bytes decoded: three for each group,
// less one for each "=" that ends the last group (at most two).
size_t Base64Decode(unsigned char* out, const char* text, size_t length);
// What Base64Decode returns for the text, without decoding it.
size_t Base64DecodedLength(const char* text, size_t length);
std::string Base64Decode(const char* text, size_t length);

// Explicit UTF-8 conversions; never the C locale.
std::string ToUtf8(const wxString& text);
wxString FromUtf8(const char* bytes);
wxString FromUtf8(const char* bytes, size_t length);
