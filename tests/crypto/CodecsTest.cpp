/*
 * Tests Base64 encoding and decoding, hex2bin, SHA-256 as hex text, and the UTF-8 conversions to
 * and from wxString. Expected values come from RFC 4648 vectors and from OpenSSL's SHA256. They
 * also come from ReferenceBase64Decode, a plain group-by-group decoder of the lenient rules. The
 * fast decoder must match it at every length and when decoding in place. A guard region past the
 * output catches writes beyond the text's length.
 */
#include "crypto/Codecs.h"

#include "tests/crypto/CryptoTestHelpers.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>

namespace {

// Hex digest from OpenSSL's one-shot SHA256, the reference for Sha256Hex.
std::string OpenSslSha256Hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return ToHex(digest, sizeof(digest));
}

}  // namespace

TEST(CodecsTest, Base64RoundTripsRfc4648Vectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.first);
        EXPECT_EQ(v.second, Base64Encode(v.first.data(), v.first.size()));
        EXPECT_EQ(v.first, Base64Decode(v.second.data(), v.second.size()));
    }
    const std::string all = [] {
        std::string s;
        for (int i = 0; i < 256; ++i)
            s += static_cast<char>(i);
        return s;
    }();
    const std::string encoded = Base64Encode(all.data(), all.size());
    // 256 bytes make 86 groups of three, the last one short, and each group becomes four
    // characters: 86 times 4 is 344.
    EXPECT_EQ(344u, encoded.size());
    EXPECT_EQ(all, Base64Decode(encoded.data(), encoded.size()));
}

// Only whole groups of four are decoded and counted, less the "=" padding
// that ends the last of them; stray characters read as 0.
TEST(CodecsTest, Base64DecodeLenientRules)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    // QUJDRA and QUJDRA= keep only their first group, since the tail is no whole group. QUJD\nRA==
    // holds two whole groups; in the second, the newline and = read as 0, giving 0x01 0x10 0x00.
    // The = ending that group then drops one byte.
    const Case cases[] = {
        {"QUI=", std::string("AB")},
        {"QQ==", std::string("A")},
        {"QUJD\n", std::string("ABC")},
        {"QUJDRA", std::string("ABC")},
        {"QUJDRA=", std::string("ABC")},
        {"QUI=\n", std::string("AB")},
        {"QUJ", std::string()},
        {"Q", std::string()},
        {"=", std::string()},
        {"==", std::string()},
        {"", std::string()},
        {"QU*D", Base64Decode("QUAD", 4)},
        {"QUJD\nRA==", std::string("ABC\x01\x10", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.bytes, Base64Decode(c.text.data(), c.text.size()));
    }
}

// Hostile text of every short length: the decoder stays inside an out of
// exactly the text's length and never claims more bytes than that.
TEST(CodecsTest, Base64DecodeStaysInsideItsBuffer)
{
    const char alphabet[] = "AZaz09+/=\n*";
    std::mt19937 rng(3);
    for (size_t length = 0; length < 40; ++length) {
        for (int round = 0; round < 50; ++round) {
            std::string text(length, 'A');
            for (char& c : text)
                c = alphabet[rng() % (sizeof(alphabet) - 1)];
            // Eight guard bytes of 0xab follow the length bytes the decoder may use, and every
            // call must leave them unchanged.
            Bytes out(length + 8, 0);
            std::memset(out.data() + length, 0xab, 8);
            const size_t decoded = Base64Decode(out.data(), text.data(), length);
            ASSERT_LE(decoded, length) << text;
            ASSERT_EQ(Bytes(8, 0xab), Bytes(out.begin() + static_cast<long>(length), out.end())) << text;
        }
    }
}

// One group of four at a time, straight from the rules above.
std::string ReferenceBase64Decode(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto value = [&alphabet](char c) {
        const size_t at = alphabet.find(c);
        return at == std::string::npos ? 0u : static_cast<unsigned>(at);
    };
    std::string bytes;
    // Each whole group yields three bytes from four 6-bit values; a trailing partial group is
    // skipped.
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        const unsigned v =
            value(text[i]) << 18 | value(text[i + 1]) << 12 | value(text[i + 2]) << 6 | value(text[i + 3]);
        bytes += static_cast<char>(v >> 16);
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v);
    }
    const size_t whole = text.size() / 4 * 4;
    // whole is at least 4 here, so whole - 2 is in range; == drops two bytes and a lone = drops
    // one.
    if (whole > 0 && text[whole - 1] == '=')
        bytes.resize(bytes.size() - (text[whole - 2] == '=' ? 2 : 1));
    return bytes;
}

// Long texts are decoded many characters at a time where the processor
// allows: every length, every byte value, and decoding in place agree with
// the rules.
TEST(CodecsTest, Base64DecodeFollowsTheRulesAtEveryLengthAndInPlace)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(11);
    for (size_t length = 0; length < 200; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string text(length, 'A');
            for (char& c : text)
                c = rng() % 8 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
            // Round 1 puts = on the last character, which counts only when the length is a
            // multiple of four. Round 2 puts it at the end of the last whole group.
            if (round % 4 == 1 && length > 0)
                text.back() = '=';
            if (round % 4 == 2 && length >= 4)
                text[length / 4 * 4 - 1] = '=';
            const std::string expected = ReferenceBase64Decode(text);
            ASSERT_EQ(expected, Base64Decode(text.data(), text.size())) << length << " " << round;

            std::string buffer = text;
            // Decoding in place writes the bytes over the start of the same text; count and bytes
            // must equal the reference.
            const size_t n = Base64Decode(reinterpret_cast<unsigned char*>(&buffer[0]), buffer.data(), length);
            ASSERT_EQ(n, expected.size());
            ASSERT_EQ(expected, buffer.substr(0, n)) << length << " " << round;
        }
    }
}

TEST(CodecsTest, Hex2binCases)
{
    struct Case {
        std::string hex;
        bool ok;
        std::string bytes;
    };
    // abc has odd length and reads as a zero nibble followed by bc. On failure out holds the bytes
    // decoded before the bad pair, as 41zz gives A, and the stale text is never kept.
    const Case cases[] = {
        {"", true, ""},
        {"abc", true, "\x0a\xbc"},
        {"0aFf", true, "\x0a\xff"},
        {"0G", false, ""},
        {"g", false, ""},
        {"41zz", false, "A"},
        {"4142 043", false, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::string out = "stale";
        EXPECT_EQ(c.ok, hex2bin(c.hex, out));
        EXPECT_EQ(c.bytes, out);
    }
}

TEST(CodecsTest, Sha256HexDigestsUtf8)
{
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", Sha256Hex(wxString()));
    // Four characters in five UTF-8 bytes; the wxString overload must hash those five bytes, as
    // the std::string overload does.
    const wxString accented = wxString::FromUTF8("caf\xc3\xa9");
    EXPECT_EQ(4u, accented.length());
    EXPECT_EQ(OpenSslSha256Hex("caf\xc3\xa9"), Sha256Hex(accented).utf8_string());
    EXPECT_EQ(OpenSslSha256Hex("caf\xc3\xa9"), Sha256Hex(std::string("caf\xc3\xa9")));
}

TEST(CodecsTest, Utf8ConversionsAreExplicit)
{
    const std::string utf8 = "Gr\xc3\xbc\xc3\x9f"
                             "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80";
    const wxString wide = FromUtf8(utf8.c_str());
    // Ten characters built from one- to four-byte sequences, so the character count differs from
    // the byte count.
    EXPECT_EQ(10u, wide.length());
    EXPECT_EQ(utf8, ToUtf8(wide));
    EXPECT_EQ(wide, FromUtf8(utf8.data(), utf8.size()));
    // The explicit length stops the conversion before the embedded zero byte.
    EXPECT_EQ(wxString::FromUTF8("ab"), FromUtf8("ab\0cd", 2));
    // Invalid UTF-8 bytes and a null pointer both give an empty string.
    EXPECT_TRUE(FromUtf8("\xff\xfe").empty());
    EXPECT_TRUE(FromUtf8(nullptr).empty());
    EXPECT_EQ("", ToUtf8(wxString()));
}
