/*
 * Checks the vault's crypto functions against reference ciphertexts made directly with OpenSSL's
 * AES-256 in ECB and CBC modes, and checks key derivation against SHA-256 digests computed here.
 * The helpers convert between strings, byte vectors and base64, and build the two text forms:
 * plain base64 of ECB ciphertext, and "!" + base64 IV + "|" + base64 CBC ciphertext. Diagnostics
 * is one process-wide collector, so the fixture clears it before each test and assertions on
 * CollectedErrors see only that test's reports. Only the first DecryptCbc failure in a process
 * shows a box, so box tests run as death tests, each in a fresh process.
 */
#include "crypto/VaultCrypto.h"

#include "app/Diagnostics.h"
#include "app/MessageBoxSeam.h"
#include "crypto/Codecs.h"
#include "tests/crypto/CryptoTestHelpers.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Reference digest made with OpenSSL's one-shot SHA256, independent of DeriveKeyHex, and turned
// into text by ToHex so it can be compared with derived keys.
std::string Sha256HexOf(const std::string& bytes)
{
    // SHA256_DIGEST_LENGTH is 32 bytes, so the hex text has 64 digits, the key length the vault
    // functions require.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return ToHex(digest, sizeof(digest));
}

Bytes AsBytes(const std::string& s)
{
    // The iterator range uses the string's size, not a terminator, so embedded zero bytes such as
    // those in "abc\0def" are kept.
    return Bytes(s.begin(), s.end());
}

std::string AsString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

std::string Base64(const Bytes& b)
{
    return Base64Encode(b.data(), b.size());
}

// The two text forms of an encrypted value, built with OpenSSL.
std::string EcbText(const std::string& keyhex, const std::string& plain, bool padding = true)
{
    // ECB takes no IV, hence nullptr; the callers that turn padding off pass a plain text of
    // exactly 16 bytes.
    return Base64(EvpCrypt(EVP_aes_256_ecb(), true, FromHex(keyhex), nullptr, AsBytes(plain), padding));
}

std::string CbcText(const std::string& keyhex, const std::string& plain, bool padding = true)
{
    // A fixed IV makes CbcText deterministic; the IV is carried inside the text, so the decryption
    // under test reads it from there.
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    // 16 IV bytes become 24 base64 characters between the "!" marker and the "|" separator.
    return "!" + Base64(iv) + "|" +
        Base64(EvpCrypt(EVP_aes_256_cbc(), true, FromHex(keyhex), iv.data(), AsBytes(plain), padding));
}

std::string DecryptText(const std::string& keyhex, const std::string& text, bool base64 = true, bool cbc = false)
{
    // The defaults describe a stored value: base64 text with the cbc flag off, leaving the "!"
    // marker alone to select CBC.
    return Decrypt(keyhex, text.data(), text.size(), base64, cbc);
}

class VaultCryptoTest : public ::testing::Test {
protected:
    // Without this, reports left by an earlier test would appear in this test's CollectedErrors.
    void SetUp() override { Diagnostics::Instance().ClearCollected(); }

    // The two keys differ only in the email, giving two distinct keys for tests that switch
    // between them.
    const std::string key = DeriveKeyHex(wxS("user@example.com"), wxS("Secret pw")).utf8_string();
    const std::string otherKey = DeriveKeyHex(wxS("other@example.com"), wxS("Secret pw")).utf8_string();
};

// Runs in a process of its own (a death test), so the failure it provokes
// is the first of that process. Exits 0 if every decryption came back empty
// and exactly one box with the given text was shown.
[[noreturn]] void RunAndCheckOneBox(
    const std::function<void(std::vector<std::string>&)>& decryptions, const std::string& expectedText)
{
    std::vector<std::string> boxes;
    MessageBoxSeam::SetHandler([&](const wxString& caption, const wxString& text, MessageIcon icon) {
        // A box with any other caption or icon is prefixed, so it can never equal expectedText,
        // and the printed line shows what was wrong.
        const bool errorBox = caption == wxS("Tessarin, FAILED TO DECRYPT") && icon == MessageIcon::None;
        boxes.push_back((errorBox ? "" : "(wrong caption or icon) ") + text.utf8_string());
    });
    std::vector<std::string> results;
    decryptions(results);
    bool ok = boxes.size() == 1 && boxes[0] == expectedText;
    for (const std::string& r : results)
        ok = ok && r.empty();
    // The boxes are printed whatever the outcome; the empty pattern of EXPECT_EXIT accepts any
    // output, and gtest shows it when the exit code is wrong.
    for (const std::string& b : boxes)
        std::fprintf(stderr, "box: %s\n", b.c_str());
    // The exit code is the only result EXPECT_EXIT checks.
    std::exit(ok ? 0 : 1);
}

}  // namespace

TEST_F(VaultCryptoTest, DeriveKeyHexNormalisesOnlyTheEmail)
{
    const wxString password = wxS("Secret pw");
    // The expected key digests the normalised email directly followed by the password, with no
    // separator.
    const std::string expected = Sha256HexOf("user@example.com"
                                             "Secret pw");
    EXPECT_EQ(expected, key);
    // Uppercase ASCII letters in the email are lowered.
    EXPECT_EQ(expected, DeriveKeyHex(wxS("User@Example.COM"), password).utf8_string());
    // Spaces are removed anywhere in the email, inside it as well as at its ends.
    EXPECT_EQ(expected, DeriveKeyHex(wxS(" user @example.com "), password).utf8_string());

    // A tab is not removed, so only spaces are stripped.
    EXPECT_NE(expected, DeriveKeyHex(wxS("user@example.com\t"), password).utf8_string());
    EXPECT_NE(expected, DeriveKeyHex(wxS("user@example.com"), wxS("secret pw")).utf8_string());
    // The password is used as given: its case and its spaces both change the key.
    EXPECT_NE(expected, DeriveKeyHex(wxS("user@example.com"), wxS("Secretpw")).utf8_string());

    // Non-ASCII text is digested as UTF-8; only ASCII letters are lowered,
    // so the key does not depend on the process locale.
    const wxString email = wxString::FromUTF8("\xc3\x89l\xc3\xa8ve@Example.fr");
    // In the expected text the leading non-ASCII sequence is unchanged while the ASCII "E" of
    // "Example" is lowered.
    const wxString accented = wxString::FromUTF8("p\xc3\xa4ss W\xc3\xb6rd");
    EXPECT_EQ(Sha256HexOf("\xc3\x89l\xc3\xa8ve@example.fr"
                          "p\xc3\xa4ss W\xc3\xb6rd"),
        DeriveKeyHex(email, accented).utf8_string());
}

TEST_F(VaultCryptoTest, PasswordHashDigestsKeyTextAndPassword)
{
    // The uppercase "U" still gives the fixture's key, because the email is normalised; the hash
    // digests that 64-digit key text followed by the password once more.
    const wxString hash = DerivePasswordHash(wxS("User@example.com"), wxS("Secret pw"));
    EXPECT_EQ(Sha256HexOf(key + "Secret pw"), hash.utf8_string());
}

TEST_F(VaultCryptoTest, EncryptMatchesEcbWithPkcs7AndRoundTrips)
{
    // A fixed seed keeps the random plain texts the same on every run.
    std::mt19937 rng(11);
    // Lengths 0 to 40 cover empty, partial, one whole block (16) and two whole blocks (32).
    for (size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        Bytes plain = RandomBytes(rng, length);
        // Setting the low bit makes every byte nonzero; decryption stops at a zero byte, which
        // would cut the round trip short.
        for (auto& b : plain)
            b = static_cast<unsigned char>(b | 1);
        const std::string text = Encrypt(key, AsString(plain));
        // Equality with OpenSSL's output shows that Encrypt is plain ECB with PKCS#7, so the same
        // key and text always give the same result.
        EXPECT_EQ(EcbText(key, AsString(plain)), text);
        EXPECT_EQ(AsString(plain), DecryptText(key, text));
    }
    // Whole data files are far larger than attribute values.
    const std::string large(100000, 'L');
    EXPECT_EQ(large, DecryptText(key, Encrypt(key, large)));
    // The same Decrypt accepts the CBC form as well.
    EXPECT_EQ(large, DecryptText(key, CbcText(key, large)));
    // Files of a megabyte and more are decrypted in two halves: every block
    // differs, so a misplaced half cannot go unnoticed.
    Bytes file = RandomBytes(rng, 3 * 1024 * 1024 + 17);
    for (auto& b : file)
        b = static_cast<unsigned char>(b | 1);
    EXPECT_EQ(AsString(file), DecryptText(key, EcbText(key, AsString(file))));

    // An empty text is padded to one whole 16-byte block, and 16 bytes take 24 base64 characters.
    EXPECT_EQ(24u, Encrypt(key, "", 0).size());
    // 16 bytes gain a full block of padding, giving 32 bytes of ciphertext, which take
    // ceil(32/3)*4 = 44 characters.
    EXPECT_EQ(44u, Encrypt(key, std::string(16, 'x')).size());
    EXPECT_TRUE(CollectedErrors().empty());
}

TEST_F(VaultCryptoTest, DecryptChoosesTheFormFromFlagsAndMarker)
{
    const std::string plain = "https://example.com/login";
    const std::string cbc = CbcText(key, plain);
    // With the base64 flag set, the "!" marker alone selects CBC.
    EXPECT_EQ(plain, DecryptText(key, cbc, true, false));
    // The cbc flag alone also decodes the base64 CBC text.
    EXPECT_EQ(plain, DecryptText(key, cbc, false, true));
    EXPECT_EQ(plain, DecryptText(key, EcbText(key, plain), true, false));
    const Bytes raw = EvpCrypt(EVP_aes_256_ecb(), true, FromHex(key), nullptr, AsBytes(plain), true);
    // With both flags off, the input is taken as raw binary ECB ciphertext.
    EXPECT_EQ(plain, DecryptText(key, AsString(raw), false, false));
    EXPECT_TRUE(CollectedErrors().empty());

    // Without the base64 flag a "!" value is raw ciphertext of a length
    // that is not a multiple of the block.
    EXPECT_EQ("", DecryptText(key, cbc, false, false));
    // A ciphertext of the wrong length is reported with this one fixed text.
    EXPECT_EQ(std::vector<std::string>{"oRijndael.Decrypt() crashed"}, CollectedErrors());
}

TEST_F(VaultCryptoTest, DecryptPaddingAndTerminator)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // 16 bytes ending in 'A' (0x41 = 65), and 65 is no valid PKCS#7 pad length (1 to 16), so the
    // block is returned whole.
    const std::string noPadding = "0123456789abcdeA";
    // A zero byte ends the result, so 7 bytes "abc\0def" give "abc"; 16 'z' bytes encrypt to 32
    // bytes whose last block is all padding and is removed.
    const Case cases[] = {
        {"ECB without valid padding keeps 0x41", EcbText(key, noPadding, false), noPadding},
        {"CBC without valid padding keeps 0x41", CbcText(key, noPadding, false), noPadding},
        {"ECB stops at a zero byte", EcbText(key, std::string("abc\0def", 7)), "abc"},
        {"CBC stops at a zero byte", CbcText(key, std::string("abc\0def", 7)), "abc"},
        {"ECB one full padding block", EcbText(key, std::string(16, 'z')), std::string(16, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, DecryptText(key, c.text));
    }
    EXPECT_TRUE(CollectedErrors().empty());
}

TEST_F(VaultCryptoTest, DecryptOfBadCiphertextLengthIsEmptyAndReported)
{
    // 20 bytes is no multiple of 16, "" decodes to nothing, and four base64 characters without "="
    // decode to 3 bytes.
    const std::string twenty = Base64(Bytes(20, 0x5a));
    const std::string cases[] = {twenty, "", "QUJD"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Cleared inside the loop, so each text must produce exactly one report of its own.
        Diagnostics::Instance().ClearCollected();
        EXPECT_EQ("", DecryptText(key, text));
        EXPECT_EQ(std::vector<std::string>{"oRijndael.Decrypt() crashed"}, CollectedErrors());
    }
}

// Characters after the last whole group of four are not decoded and claim no
// bytes, however a large text is decrypted: into fresh room on two threads,
// or inside its own buffer. The cipher text is just over the size that is
// decrypted on two threads, and its text ends in one "=".
TEST_F(VaultCryptoTest, TextEndingInsideAGroupDecryptsAlikeInEveryWay)
{
    std::mt19937 rng(5);
    // 65537*16-1 = 1048591 bytes pads to 1048592 bytes, one block past 1 MiB; 1048592 mod 3 = 2,
    // so the base64 text of 1398124 characters ends in a single "=".
    Bytes plainBytes = RandomBytes(rng, 65537 * 16 - 1);
    for (auto& b : plainBytes)
        b = static_cast<unsigned char>(b | 1);
    const std::string plain = AsString(plainBytes);
    const std::string text = EcbText(key, plain);
    // Checks that the text ends in one "=", the remainder-two case this test depends on.
    ASSERT_TRUE(text.back() == '=' && text[text.size() - 2] != '=');
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Dropping the "=" leaves 1398123 characters; only 349530 whole groups decode, giving 1048590
    // bytes = 65536*16 + 14, which cannot be decrypted and so gives an empty result.
    const Case cases[] = {
        {"a line break after the text", text + "\n", plain},
        {"a partial group after the text", text + "QUJ", plain},
        // What is left is two bytes short of whole blocks.
        {"the padding left off", text.substr(0, text.size() - 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because DecryptWholeInPlace rewrites the string it is given.
        std::string inPlace = c.text;
        // True in all three cases, even when nothing can be decrypted; the failure shows only as
        // an empty text.
        ASSERT_TRUE(DecryptWholeInPlace(key, inPlace));
        const std::pair<const char*, std::string> results[] = {
            {"two threads", DecryptText(key, c.text)},
            {"two threads into room",
                Decrypt(key, c.text.data(), c.text.size(), true, false, DecryptionRoom(c.text.size()))},
            {"in place", inPlace},
        };
        // Compared whole, but not printed: each is a megabyte.
        EXPECT_TRUE(inPlace == results[0].second) << "in place and on two threads differ";
        // Only sizes are printed on failure, since the texts are about a megabyte long.
        for (const auto& [way, result] : results)
            EXPECT_TRUE(result == c.expected)
                << way << ": " << result.size() << " bytes, not the " << c.expected.size() << " expected";
    }
}

// A key that is not 64 hex digits is reported and refused: the result is
// empty and the cipher never sees a short key.
TEST_F(VaultCryptoTest, UnusableKeyhexGivesEmptyResult)
{
    struct Case {
        std::string keyhex;
        std::vector<std::string> reports;  // with "X" for the operation
    };
    // 0, 63, 66 and 3 digits fail the size check; 64 digits ending in "zz" pass it but fail the
    // hex conversion; "key" fails both, the size report coming first.
    const Case cases[] = {
        {"", {"X() has wrong keysize size=0"}},
        {key.substr(0, 63), {"X() has wrong keysize size=63"}},
        {key + "00", {"X() has wrong keysize size=66"}},
        {key.substr(0, 62) + "zz", {"X() hex2bin failed"}},
        {"key", {"X() has wrong keysize size=3", "X() hex2bin failed"}},
    };
    const std::string ecb = EcbText(key, "value");
    const std::string cbc = CbcText(key, "value");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyhex);
        // Builds the expected reports for one operation, compares them, then clears so the next
        // call starts with nothing collected.
        auto expect = [&](const std::string& operation) {
            std::vector<std::string> texts;
            for (std::string r : c.reports)
                texts.push_back(r.replace(0, 1, operation));
            EXPECT_EQ(texts, CollectedErrors());
            Diagnostics::Instance().ClearCollected();
        };
        EXPECT_EQ("", DecryptText(c.keyhex, ecb));
        expect("Decrypt");
        EXPECT_EQ("", DecryptText(c.keyhex, cbc));
        expect("Decrypt");
        EXPECT_EQ("", Encrypt(c.keyhex, "value"));
        expect("Encrypt");
        // The attribute entry reports under the "Decrypt" name as well.
        EXPECT_TRUE(DecryptAttribute(ecb.data(), ecb.size(), c.keyhex).empty());
        expect("Decrypt");
    }
}

TEST_F(VaultCryptoTest, EnvelopeRoundTrip)
{
    const std::string xml = std::string(XML_DECLARATION) + "<response><accounts/></response>";
    // 38 is the count used by substr(38) below to drop the declaration.
    ASSERT_EQ(38u, std::string(XML_DECLARATION).size());

    // With a type, the envelope is a "type=...\ndata=" header followed by the encrypted body.
    const std::string envelope = EncryptEnvelope(key, xml, true, "yubikeyoffline");
    const std::string header = "type=yubikeyoffline\ndata=";
    ASSERT_EQ(header, envelope.substr(0, header.size()));
    const std::string body = envelope.substr(header.size());
    EXPECT_EQ(xml, DecryptEnvelope(key, body, true));
    // With false, the declaration is removed from the decrypted result.
    EXPECT_EQ(xml.substr(38), DecryptEnvelope(key, body, false));

    // With the flag off and an empty type, the envelope is only Encrypt's output, with no header.
    EXPECT_EQ(Encrypt(key, xml), EncryptEnvelope(key, xml, false, ""));
    // With the flag set, the 5-character input, shorter than the 38-character declaration, is
    // encrypted as an empty text.
    EXPECT_EQ(Encrypt(key, ""), EncryptEnvelope(key, "<?xml", true, ""));
}

TEST_F(VaultCryptoTest, DecryptAttributeForms)
{
    // The string is split because a hex escape would otherwise absorb the following "e", which is
    // a hex digit.
    const std::string utf8 = "Gr\xc3\xbc\xc3\x9f"
                             "e";
    const wxString wide = wxString::FromUTF8(utf8);
    const std::string ecb = EcbText(key, utf8);
    const std::string cbc = CbcText(key, utf8);
    // 0xff and 0xfe never occur in valid UTF-8, so this decrypts but cannot be converted to text.
    const std::string invalid = EcbText(key, "\xff\xfe");

    // This overload takes both the text and the hex key as wide strings.
    EXPECT_EQ(wide, DecryptAttribute(wxString::FromUTF8(ecb), wxString::FromUTF8(key)));
    EXPECT_EQ(wide, DecryptAttribute(wxString::FromUTF8(cbc), wxString::FromUTF8(key)));
    // Empty input gives an empty result without a report (309), unlike Decrypt of "", which
    // reports a bad length.
    EXPECT_TRUE(DecryptAttribute(wxString(), wxString::FromUTF8(key)).empty());
    EXPECT_EQ(wide, DecryptAttribute(ecb.data(), ecb.size(), key));
    EXPECT_EQ(wide, DecryptAttribute(cbc.data(), cbc.size(), key));
    EXPECT_TRUE(DecryptAttribute("", 0, key).empty());
    EXPECT_TRUE(DecryptAttribute(invalid.data(), invalid.size(), key).empty());
    EXPECT_TRUE(CollectedErrors().empty());
}

TEST_F(VaultCryptoTest, DecodeHexAttributeKeepsBytesBeforeABadDigit)
{
    EXPECT_EQ(wxS("http://"), DecodeHexAttribute("687474703a2f2f"));
    // The decoded bytes are read as UTF-8, so two bytes give one character.
    EXPECT_EQ(wxString::FromUTF8("\xc3\xa9"), DecodeHexAttribute("c3a9"));
    EXPECT_TRUE(CollectedErrors().empty());
    // Decoding stops at the first bad pair: "6874" is kept and "70" after "zz" is dropped.
    EXPECT_EQ(wxS("ht"), DecodeHexAttribute("6874zz70"));
    EXPECT_EQ(std::vector<std::string>{"ParseXml() hex2bin A failed"}, CollectedErrors());
}

// The per-thread prepared key must follow every change of key, in one
// thread and across threads.
TEST_F(VaultCryptoTest, PreparedKeyFollowsTheKeyInUse)
{
    // Two forms under two keys, decrypted in alternation, so every call changes the key in use.
    const std::string one = Encrypt(key, "one");
    const std::string two = CbcText(otherKey, "two");
    // Several rounds check that returning to an earlier key works too.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ("one", DecryptText(key, one));
        EXPECT_EQ("two", DecryptText(otherKey, two));
        // DecryptCbc takes the raw key bytes, not their hex text.
        EXPECT_EQ("two", DecryptCbc(two, AsString(FromHex(otherKey))));
        // Under the wrong key the result may be empty or garbled; it only must not be "one".
        EXPECT_NE("one", DecryptText(otherKey, one));
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // Four threads alternate keys, two per key, each decrypting 2000 times while the others
    // switch.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string& k = t % 2 ? key : otherKey;
            const std::string text = Encrypt(k, "thread");
            for (int i = 0; i < 2000; ++i) {
                if (DecryptText(k, text) != "thread")
                    ++mismatches;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches.load());
}

TEST_F(VaultCryptoTest, DecryptCbcFailuresShowTheirCodeOnce)
{
    // The "threadsafe" style re-runs the test binary for each death test instead of forking, so
    // every case starts with no box shown yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string keyBytes = AsString(FromHex(key));
    // 16 bytes of 0x01 in base64, 24 characters.
    const std::string iv = Base64(Bytes(16, 1));
    struct Case {
        std::string data;
        std::string keyBytes;
        std::string code;
    };
    // No "!" gives dec1, no "|" dec2, an empty IV or empty data dec3, 20 data bytes or a 20-byte
    // key dec4 with the cause, and a text whose plain text is empty dec5.
    const Case cases[] = {
        {"QUJDRA==", keyBytes, "cbc_error_dec1"},
        {"!" + iv + Base64(Bytes(16, 2)), keyBytes, "cbc_error_dec2"},
        {"!|" + Base64(Bytes(16, 2)), keyBytes, "cbc_error_dec3"},
        {"!" + iv + "|", keyBytes, "cbc_error_dec3"},
        {"!" + iv + "|" + Base64(Bytes(20, 2)), keyBytes, "cbc_error_dec4:Data not multiple of Block Size"},
        {CbcText(key, "x"), keyBytes.substr(0, 20), "cbc_error_dec4:Incorrect key length"},
        {CbcText(key, ""), keyBytes, "cbc_error_dec5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EXIT(RunAndCheckOneBox(
                        [&](std::vector<std::string>& results) {
                            // The empty input comes first and must neither show a box nor use up
                            // the single box the case expects.
                            results.push_back(DecryptCbc("", c.keyBytes));
                            results.push_back(DecryptCbc(c.data, c.keyBytes));
                        },
                        c.data + ":" + c.code),
            testing::ExitedWithCode(0), "");
    }

    // Later failures, through either entry, show nothing more.
    const std::string first = "!" + iv;
    // The first failure (dec2) shows its box; the later dec1 and the "!|" text through Decrypt
    // show none, and all three results are empty.
    EXPECT_EXIT(RunAndCheckOneBox(
                    [&](std::vector<std::string>& results) {
                        results.push_back(DecryptCbc(first, keyBytes));
                        results.push_back(DecryptCbc("nomarker", keyBytes));
                        results.push_back(DecryptText(key, "!|"));
                    },
                    first + ":cbc_error_dec2"),
        testing::ExitedWithCode(0), "");
}
