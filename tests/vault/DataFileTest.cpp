/*
 * Tests the outer layers of a data file before any parsing. Text content is decrypted with the
 * vault key. Binary content opens only when its ENCU item matches the email. Envelope text splits
 * into a kind and a body that is decrypted with a second factor, and .sxml files are protected per
 * user. Several tests hold the in-place, pre-sized and read-while-decoding paths to exactly what
 * DecryptDataFileContent returns. Others fix which document starts are accepted, how
 * BuildEncryptedCopy picks an envelope from service values, and that generated envelopes open with
 * their factors.
 */
#include "tests/vault/VaultTestSupport.h"

#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "platform/DataProtection.h"
#include "tests/support/TempHome.h"
#include "tools/generator/VaultGenerator.h"
#include "vault/DataFile.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Mixed case on purpose: the binary form must match it exactly, and a lowercase variant is refused
// below.
const std::string EMAIL = "Alice.Example@mail.test";
const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The smallest text document used throughout, declaration included.
const std::string XML = DECLARATION + "<response><accounts accts_version=\"1\"/></response>";

// Builds a binary file: a version item, then the ENCU tag followed by the caller's raw bytes, then
// one ACCT chunk. The bytes are normally an item holding the encrypted email, but some cases pass
// a forged length instead.
std::string BinaryFile(const std::string& encu)
{
    return "TSAV" + Item("3") + "ENCU" + encu + Chunk("ACCT", Item("1"));
}

TEST(DataFileTest, OuterLayerDecryptsWithTheVaultKeyOnly)
{
    const std::string content = Encrypt(TEST_KEY, XML);
    EXPECT_EQ(DecryptDataFileContent(content, EMAIL, TEST_KEY), XML);
    // Under the wrong key the result only has to not start with the declaration; nothing else is
    // asserted about its bytes.
    EXPECT_EQ(DecryptDataFileContent(content, EMAIL, OTHER_KEY).rfind("<?xml", 0), std::string::npos);
}

// Decrypting inside the content's own buffer, or into room prepared ahead,
// gives what the copying form gives, for every form a data file can take:
// large and small text files, the wrong key, the CBC text form, binary
// account data, undecodable bytes.
TEST(DataFileTest, InPlaceDecryptionMatchesTheCopyingForm)
{
    const std::string large = "<response>" + std::string(3 * 1024 * 1024, 'z') + "</response>";
    const std::string contents[] = {
        Encrypt(TEST_KEY, XML),
        Encrypt(TEST_KEY, large),
        Encrypt(TEST_KEY, large) + "\n",
        "!" + Base64Encode("0123456789abcdef", 16) + "|" + Encrypt(TEST_KEY, XML),
        BinaryFile(Item(Enc(EMAIL))),
        "not base64 at all \x01\xff",
        "",
    };
    // Both keys are tried, so the wrong-key outcome must also agree across the three ways of
    // decrypting.
    for (const std::string& key : {std::string(TEST_KEY), std::string(OTHER_KEY)}) {
        for (const std::string& content : contents) {
            SCOPED_TRACE(content.substr(0, 40));
            const std::string copied = DecryptDataFileContent(content, EMAIL, key);
            EXPECT_EQ(DecryptDataFileInPlace(content, EMAIL, key), copied);
            // The third way decrypts into room made ready ahead of time with DecryptionRoom, sized
            // to the content.
            EXPECT_EQ(DecryptDataFileContent(content, EMAIL, key, DecryptionRoom(content.size())), copied);
        }
    }
}

// Decoding while the file is read, in pieces of 64 KB, gives what the copying
// form gives: across piece ends, with padding or a partial group at the end,
// and for the forms that are read as they stand.
TEST_F(TempHomeTest, DecodingWhileReadingMatchesTheCopyingForm)
{
    // 49,140 plaintext bytes make 49,152 cipher bytes: 65,536 characters, one whole piece.
    const std::string piece = Encrypt(TEST_KEY, "<response>" + std::string(49130, 'p'));
    // The cases below depend on this exact size, so that the characters they add fall just past
    // the end of the first 64 KB piece.
    ASSERT_EQ(piece.size(), 65536u);
    const std::string large = Encrypt(TEST_KEY, "<response>" + std::string(200000, 'q') + "</response>");
    struct Case {
        std::string content;
        bool decoded;
    };
    // After the piece come one leftover character, two, a stray padding sign, or padding in place
    // of the last character, each just past a piece end. The CBC text form and binary data are not
    // decoded while reading, so decoded stays false for them.
    const Case cases[] = {
        {Encrypt(TEST_KEY, XML), true},
        {piece, true},
        {large, true},
        {large + "\n", true},
        {piece + "Q", true},
        {piece + "QQ", true},
        {piece + "=", true},
        {piece.substr(0, 65535) + "==", true},
        {"AAAA=", true},
        {"A", true},
        {"!" + Base64Encode("0123456789abcdef", 16) + "|" + Encrypt(TEST_KEY, XML), false},
        {BinaryFile(Item(Enc(EMAIL))), false},
    };
    // Picks the decrypt call by what the read reported. Bytes already decoded go straight to
    // decryption; anything else goes through the full content path with the email.
    auto readAndDecrypt = [](const std::string& path, bool& decoded) {
        std::string content;
        EXPECT_TRUE(ReadDataFileDecoded(wxString::FromUTF8(path), content, decoded));
        return decoded ? DecryptDecodedDataFileInPlace(content, TEST_KEY)
                       : DecryptDataFileInPlace(content, EMAIL, TEST_KEY);
    };
    const std::string path = home.Path() + "/data.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.content.size()) + " " + c.content.substr(0, 20));
        const std::string expected = DecryptDataFileContent(c.content, EMAIL, TEST_KEY);
        // Using fclose as the deleter closes the file even when an assertion returns early; reset
        // flushes and closes it before the read.
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
        ASSERT_EQ(std::fwrite(c.content.data(), 1, c.content.size(), file.get()), c.content.size());
        file.reset();
        bool decoded = false;
        EXPECT_EQ(readAndDecrypt(path, decoded), expected);
        EXPECT_EQ(decoded, c.decoded);

        // A pipe can be read only once, whatever form it turns out to hold.
        if (c.content.size() > 60000)
            continue;
        // Larger contents are skipped because the whole content is written into the pipe before
        // anything reads it, and a write beyond the pipe's buffer would block.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], c.content.data(), c.content.size()), static_cast<ssize_t>(c.content.size()));
        close(ends[1]);
        // The /dev/fd path hands the pipe's read end to the reader as an ordinary file path.
        EXPECT_EQ(readAndDecrypt("/dev/fd/" + std::to_string(ends[0]), decoded), expected);
        close(ends[0]);
    }
    std::string content;
    bool decoded = true;
    // A missing file fails the read and resets decoded to false, even though it started out true.
    EXPECT_FALSE(ReadDataFileDecoded(wxString::FromUTF8(home.Path() + "/missing.xml"), content, decoded));
    EXPECT_FALSE(decoded);
}

// Characters after the last whole group of four are not decoded, with or
// without padding before them.
TEST(DataFileTest, LineBreakAfterTheTextIsHarmless)
{
    // 32 plaintext bytes make 48 cipher bytes: 64 base64 characters, no "=".
    const std::string unpadded = std::string("<response>") + std::string(22, 'x');
    // 20 plaintext bytes make 32 cipher bytes: 44 characters ending in "=".
    const std::string padded = std::string("<response>") + std::string(10, 'y');
    const std::string unpaddedText = Encrypt(TEST_KEY, unpadded);
    const std::string paddedText = Encrypt(TEST_KEY, padded);
    // These checks make sure the two lengths really give one unpadded and one padded text, so both
    // endings are covered.
    ASSERT_NE(unpaddedText.back(), '=');
    ASSERT_EQ(paddedText.back(), '=');
    // The newline is a character after the last whole group of four and is ignored in both cases.
    EXPECT_EQ(DecryptDataFileContent(unpaddedText + "\n", EMAIL, TEST_KEY), unpadded);
    EXPECT_EQ(DecryptDataFileContent(paddedText + "\n", EMAIL, TEST_KEY), padded);
}

TEST(DataFileTest, BinaryFileOpensOnlyForTheExactEmail)
{
    const std::string content = BinaryFile(Item(Enc(EMAIL)));
    struct Case {
        const char* what;
        std::string content;
        std::string email;
        std::string key;
        bool opens;
    };
    // Opens only when the ENCU item decrypts under the key to exactly the email given. A case
    // difference, a wrong key, a missing or malformed ENCU, an empty email or a wrong magic all
    // refuse.
    const Case cases[] = {
        {"exact email", content, EMAIL, TEST_KEY, true},
        {"other capitalisation", content, "alice.example@mail.test", TEST_KEY, false},
        {"wrong key", content, EMAIL, OTHER_KEY, false},
        {"no ENCU", "TSAV" + Item("3") + Chunk("ACCT", Item("1")), EMAIL, TEST_KEY, false},
        {"ENCU length past the end", BinaryFile(BigEndian(1000) + Enc(EMAIL)), EMAIL, TEST_KEY, false},
        {"ENCU length near 4 GiB", BinaryFile(BigEndian(0xFFFFFFFFu) + Enc(EMAIL)), EMAIL, TEST_KEY, false},
        {"ENCU at the very end", "TSAV" + Item("3") + "ENCU", EMAIL, TEST_KEY, false},
        {"empty email item never matches", BinaryFile(Item("")), "", TEST_KEY, false},
        {"not TSAV", "TSAX" + content.substr(4), EMAIL, TEST_KEY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string result = DecryptDataFileContent(c.content, c.email, c.key);
        // An opened binary file comes back as TSB64 plus the base64 of the whole file, the form
        // ParseXml takes.
        if (c.opens)
            EXPECT_EQ(result, "TSB64" + Base64Encode(c.content.data(), c.content.size()));
        else
            EXPECT_EQ(result.rfind("TSB64", 0), std::string::npos);
    }
}

TEST(DataFileTest, BinaryFileOpensEvenWhenItsBytesDecryptAsText)
{
    // Pad an unknown chunk until the text attempt decodes whole blocks and
    // returns bytes: the binary check must still run.
    bool exercised = false;
    for (size_t pad = 0; pad < 200 && !exercised; ++pad) {
        const std::string content = BinaryFile(Item(Enc(EMAIL))) + Chunk("PADD", std::string(pad, 'A'));
        // Pads whose bytes the direct text attempt does not turn into output are skipped until one
        // does.
        if (Decrypt(TEST_KEY, content.data(), content.size(), true, false).empty())
            continue;
        exercised = true;
        EXPECT_EQ(
            DecryptDataFileContent(content, EMAIL, TEST_KEY), "TSB64" + Base64Encode(content.data(), content.size()));
    }
    // Fails when no pad below 200 made the text attempt return bytes, because then the case was
    // never reached.
    EXPECT_TRUE(exercised);
}

TEST(DataFileTest, EnvelopeHeadersAreExactPrefixes)
{
    struct Case {
        std::string text;
        const char* kind;
        const char* body;
    };
    // Only "type=" at the very start of the text, one of these four kinds, and a single "\n"
    // before "data=" will split. A different case, a carriage return or a leading space does not.
    const Case cases[] = {
        {"type=ozmiraoffline\ndata=AAA", "ozmiraoffline", "AAA"},
        {"type=yubikeyoffline\ndata=BBB", "yubikeyoffline", "BBB"},
        {"type=ozmiraonline\ndata=CCC", "ozmiraonline", "CCC"},
        {"type=yubikeyonline\ndata=", "yubikeyonline", ""},
        {"type=YubikeyOnline\ndata=D", nullptr, nullptr},
        {"type=yubikeyoffline\r\ndata=E", nullptr, nullptr},
        {" type=ozmiraoffline\ndata=F", nullptr, nullptr},
        {"<?xml version=\"1.0\"?>", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string kind = "unchanged";
        std::string body;
        const bool split = SplitEnvelope(c.text, kind, body);
        EXPECT_EQ(split, c.kind != nullptr) << c.text;
        if (c.kind) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(body, c.body);
        }
    }
}

TEST(DataFileTest, AcceptableDocumentsByTheirStart)
{
    // Accepted starts are exact, case-sensitive prefixes. Shorter text, a different case, a
    // leading space and envelope text are refused.
    for (const char* yes : {"<?xml", "<response>", "TSB64", "TSB64AAAA"})
        EXPECT_TRUE(IsAcceptableDocument(yes)) << yes;
    for (const char* no : {"", "<?XML", " <response", "<respons", "TSB6", "type=ozmiraoffline\ndata="})
        EXPECT_FALSE(IsAcceptableDocument(no)) << no;
}

TEST(DataFileTest, EnvelopeDocumentMayHaveAPrologBeforeItsRoot)
{
    // A prolog of whitespace, comments, processing instructions and a DOCTYPE may come before the
    // "<response" root. This includes a DOCTYPE whose internal subset holds a '>' inside quotes.
    // The root's name must end there with '>', '/' or a space.
    for (const char* yes : {"<response>", "<response/>", "<response rc=\"OK\">", "\n<response>", "\r\n<response>",
             " \t <response>", "<!-- written by the service -->\n<response>", "<?xml version=\"1.0\"?>\n<response>",
             "<!DOCTYPE response>\n<response>", "<!DOCTYPE response [<!ENTITY arrow \"->\">]>\n<!-- -- --><response>",
             "TSB64AAAA"})
        EXPECT_TRUE(IsEnvelopeDocument(yes)) << yes;
    // Unclosed comments, instructions or subsets, another element first, a root name that runs on,
    // or text before TSB64 are all refused.
    for (const char* no : {"", "\n", "<responses>", "<respons", "<response", "\n<a><response>", " TSB64",
             "<!-- not closed <response>", "<? not closed <response>", "<!DOCTYPE response [ <response>"})
        EXPECT_FALSE(IsEnvelopeDocument(no)) << no;
}

TEST(DataFileTest, WhatWrongKeysMakeOfAnEnvelopeIsNeverADocument)
{
    // Drops the declaration and puts a newline first, so the correctly decrypted envelope starts
    // with whitespace and passes only through the prolog rule.
    const std::string body = Enc("\n" + XML.substr(DECLARATION.size()));
    ASSERT_TRUE(IsEnvelopeDocument(DecryptEnvelope(TEST_KEY, body, false)));
    for (unsigned i = 0; i < 1000; ++i) {
        char wrongKey[65];
        // Each wrong key is 64 hex digits: zeros followed by the counter. For example, i = 1 gives
        // 63 zeros and then a 1.
        std::snprintf(wrongKey, sizeof wrongKey, "%056x%08x", 0u, i);
        EXPECT_FALSE(IsEnvelopeDocument(DecryptEnvelope(wrongKey, body, false))) << wrongKey;
    }
}

TEST(DataFileTest, EveryEnvelopeOpensWithItsFactor)
{
    // Three sites, matched by the account count checked below.
    const VaultGenerator generator(EMAIL, "master pw", 3);
    const std::string offlinePassword(64, 'a');
    const std::string otpKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string otp = "cccccbhkevjrdtnblkvbedtglhbgkcnrgcvurnjirhlu";
    struct Case {
        const char* kind;
        std::string factor;
    };
    const Case cases[] = {
        {"ozmiraoffline", offlinePassword},
        {"yubikeyoffline", otp},
        {"ozmiraonline", otpKey},
        {"yubikeyonline", otpKey},
    };
    // Each kind is built in both forms and opened in two steps: the vault key removes the outer
    // layer, then a key made from the kind's factor opens the body.
    for (VaultForm form : {VaultForm::Xml, VaultForm::Binary}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            const std::string file = generator.EnvelopeDataFile(form, c.kind, c.factor);
            const std::string layer = DecryptDataFileContent(file, EMAIL, generator.KeyHex());
            std::string kind;
            std::string body;
            ASSERT_TRUE(SplitEnvelope(layer, kind, body));
            EXPECT_EQ(kind, c.kind);
            const std::string document = DecryptEnvelope(VaultGenerator::EnvelopeKey(c.kind, c.factor), body, true);
            EXPECT_EQ(document.rfind(DECLARATION, 0), 0u);
            ASSERT_TRUE(IsAcceptableDocument(document));

            Properties properties;
            properties.SetString(wxS("keyhextemp"), W(generator.KeyHex()));
            VaultData vault;
            ASSERT_TRUE(ParseXml(document, vault, properties));
            EXPECT_EQ(vault.accounts.size(), 3u);
        }
    }
    // Only the first 12 characters of a YubiKey password make the key.
    EXPECT_EQ(VaultGenerator::EnvelopeKey("yubikeyoffline", otp),
        VaultGenerator::EnvelopeKey("yubikeyoffline", otp.substr(0, 12) + "different"));
}

TEST(DataFileTest, SxmlPathTestIsExactAndCaseSensitive)
{
    // A plain suffix match on lowercase ".sxml". A bare ".sxml" counts; "sxml" without the dot
    // does not.
    for (const char* yes : {"a.sxml", "/x/y/tessarin_tsn.act.sxml", ".sxml"})
        EXPECT_TRUE(IsSxmlPath(wxString::FromUTF8(yes))) << yes;
    for (const char* no : {"a.SXML", "a.Sxml", "a.sxml.bak", "a.xml", "sxml"})
        EXPECT_FALSE(IsSxmlPath(wxString::FromUTF8(no))) << no;
}

TEST(DataFileTest, SxmlUnprotectsForItsOwnUserKeyOnly)
{
    const std::string layer2 = Encrypt(TEST_KEY, XML);
    std::string sxml;
    std::string foreign;
    {
        // Inside this scope the protected data is tied to the temporary home's per-user key; the
        // home made after the scope ends has a different key.
        TempHome home;
        ASSERT_TRUE(VaultGenerator::ProtectedDataFile(layer2, sxml));
        EXPECT_EQ(UnprotectSxml(sxml), layer2);
        EXPECT_EQ(DecryptDataFileContent(UnprotectSxml(sxml), EMAIL, TEST_KEY), XML);

        // Bytes after a zero byte inside the protected text are dropped.
        std::string blob;
        ASSERT_TRUE(DataProtection::Protect(std::string("abc\0def", 7), blob));
        EXPECT_EQ(UnprotectSxml(Base64Encode(blob.data(), blob.size())), "abc");
    }
    TempHome otherUser;  // a fresh per-user key
    // Under another user's key, and for undecodable or empty input, the result is empty.
    EXPECT_EQ(UnprotectSxml(sxml), "");
    EXPECT_EQ(UnprotectSxml("not base64 at all"), "");
    EXPECT_EQ(UnprotectSxml(""), "");
}

TEST(DataFileTest, EncryptedCopyChoosesTheEnvelopeByTheServiceValues)
{
    const std::string yubiHash(64, 'b');
    const std::string ozmiraPassword(64, 'c');
    const std::string otpKey(64, 'd');
    struct Case {
        const char* yubi;
        const char* ozmira;
        const char* yubiOffline;
        const char* ozmiraOffline;
        const char* kind;  // null: refused
        const std::string* key;
    };
    // With both enabled flags "0" or empty, the copy is the plain encrypted XML with an empty
    // kind. When yubi is "1", its offline flag "1" picks its offline kind and "0" its online kind.
    // An empty offline flag defers to ozmira, where "1" or "0" likewise pick offline or online.
    // Any other value, or nothing left to defer to, is refused.
    const Case cases[] = {
        {"0", "0", "1", "1", "", nullptr},
        {"", "", "", "", "", nullptr},
        {"1", "0", "1", "1", "yubikeyoffline", &yubiHash},
        {"1", "1", "0", "1", "yubikeyonline", &otpKey},
        {"0", "1", "1", "1", "ozmiraoffline", &ozmiraPassword},
        {"1", "1", "", "1", "ozmiraoffline", &ozmiraPassword},
        {"0", "1", "0", "0", "ozmiraonline", &otpKey},
        {"1", "0", "", "", nullptr, nullptr},
        {"0", "1", "1", "2", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.yubi) + c.ozmira + c.yubiOffline + c.ozmiraOffline);
        ServiceDataRow row;
        row.yubikeyenabled = c.yubi;
        row.ozmiraenabled = c.ozmira;
        row.yubikeyofflineok = c.yubiOffline;
        row.ozmiraofflineok = c.ozmiraOffline;
        row.yubikeypasswordhash = yubiHash;
        row.ozmirapassword = ozmiraPassword;
        row.otpsecretenckey = otpKey;
        std::string encrypted;
        // Seeded so the check below shows that BuildEncryptedCopy writes the kind, including an
        // empty one.
        std::string kind = "unchanged";
        const bool built = BuildEncryptedCopy(row, XML, TEST_KEY, encrypted, kind);
        ASSERT_EQ(built, c.kind != nullptr);
        if (!built)
            continue;
        EXPECT_EQ(kind, c.kind);
        const std::string layer = DecryptDataFileContent(encrypted, EMAIL, TEST_KEY);
        // No envelope: the outer layer alone holds the document.
        if (!c.key) {
            EXPECT_EQ(layer, XML);
            continue;
        }
        std::string splitKind;
        std::string body;
        ASSERT_TRUE(SplitEnvelope(layer, splitKind, body));
        EXPECT_EQ(splitKind, c.kind);
        EXPECT_EQ(DecryptEnvelope(*c.key, body, true), XML);
    }
}

TEST(DataFileTest, EncryptedCopyOfXmlWithoutDeclarationLosesNothing)
{
    const std::string bare = "<response><accounts accts_version=\"1\"/></response>";
    ServiceDataRow row;
    row.ozmiraenabled = "1";
    row.ozmiraofflineok = "1";
    row.ozmirapassword = std::string(64, 'e');
    std::string encrypted;
    std::string kind;
    ASSERT_TRUE(BuildEncryptedCopy(row, bare, TEST_KEY, encrypted, kind));
    std::string body;
    ASSERT_TRUE(SplitEnvelope(DecryptDataFileContent(encrypted, EMAIL, TEST_KEY), kind, body));
    // XML that lacked a declaration gets one in front inside the envelope, with the rest
    // unchanged.
    EXPECT_EQ(DecryptEnvelope(row.ozmirapassword, body, true), DECLARATION + bare);
}

}  // namespace
