/*
 * Tests the binary account format. Each test builds a byte stream from a "TSAV" version item
 * followed by tagged chunks using the shared helpers, feeds it to ParseBinaryAccounts, a
 * BinaryAccountReader or ParseXml, and checks the accounts, logins and fields that come out. The
 * fixture sets the properties' key and clears recorded reports before each test, so a test can ask
 * whether a cipher error was reported. The cases cover chunk order, how an item's length picks the
 * cipher mode, per-parse decryption caching tied to one key, payloads without the magic, and
 * lengths or cuts that run past the end.
 */
#include "tests/vault/VaultTestSupport.h"

#include "crypto/Codecs.h"
#include "vault/BinaryAccountReader.h"
#include "vault/DecryptCache.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Put in front of the TSB64 text to check that the declaration is skipped before the binary data
// is recognised.
const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Wraps raw binary bytes the way ParseXml takes binary vault data: the "TSB64" marker followed
// directly by the base64 of every byte.
std::string Tsb64(const std::string& bytes)
{
    return "TSB64" + Base64Encode(bytes.data(), bytes.size());
}

class BinaryParseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetKey(properties);
        ClearReports();
    }

    // The bytes go into a buffer of exactly their size, so that a read past
    // the end shows up under the address sanitizer.
    bool Parse(const std::string& bytes)
    {
        // Reset first, so accounts from an earlier case in the same test are not counted again.
        vault = VaultData();
        std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        return ParseBinaryAccounts(exact.get(), bytes.size(), vault, properties);
    }

    // Carries the decryption key for every parse in the fixture; set once in SetUp.
    Properties properties;
    VaultData vault;
};

// Builds the least an account needs to come out of a parse: an id and an ECB-encrypted name, with
// every other field left at its default.
BinaryAccount Site(const std::string& aid, const std::string& name)
{
    BinaryAccount a;
    a.aid = aid;
    a.name = RawEcb(name);
    return a;
}

TEST_F(BinaryParseTest, ChunksBuildAccountsLoginsAndFields)
{
    BinaryAccount plainSite = Site("1", "No fields");
    plainSite.group = RawEcb("Work");
    plainSite.username = RawEcb("alice");
    plainSite.password = RawCbc("pw-alice");
    plainSite.extra = RawEcb("note, \"quoted\"");

    BinaryAccount withFields = Site("2", "Fields");
    withFields.password = RawEcb("pw-bob");  // the username comes from a field

    BinaryAccount placeholder = Site("3", "Work");
    placeholder.url = "http://group";

    const std::string data = "TSAV" + Item("42") + Chunk("ENCU", Enc("me@example.com")) +
        FieldChunk("ACFL", "orphan", "text", RawEcb("x")) +  // before any account
        AcctChunk(plainSite) + AcctChunk(withFields) + FieldChunk("ACFL", "user", "text", RawEcb("bob")) +
        AcctChunk(placeholder) + FieldChunk("ACFL", "pass", "password", RawEcb("other")) +
        FieldChunk("ACOF", "remember", "checkbox", "on", "1") + Chunk("ZZZZ", "skipped");
    ASSERT_TRUE(Parse(data));
    EXPECT_EQ(Attr(vault.attributes, "accts_version"), wxS("42"));
    ASSERT_EQ(vault.accounts.size(), 2u);

    const Account& first = vault.accounts[0];
    EXPECT_TRUE(first.logins.empty());
    EXPECT_EQ(Attr(first.attributes, "name"), wxS("No fields"));
    EXPECT_EQ(Attr(first.attributes, "group"), wxS("Work"));
    EXPECT_EQ(Attr(first.attributes, "username"), wxS("alice"));
    EXPECT_EQ(Attr(first.attributes, "password"), wxS("pw-alice"));
    EXPECT_EQ(Attr(first.attributes, "extra"), wxS("note, \"quoted\""));
    EXPECT_EQ(Attr(first.attributes, "url"), wxS("https://example.com"));
    EXPECT_EQ(Attr(first.attributes, "aid"), wxS("1"));

    const Account& second = vault.accounts[1];
    EXPECT_EQ(Attr(second.attributes, "group"), wxS(""));  // no "(none)" for binary data
    ASSERT_EQ(second.logins.size(), 1u);
    const Login& login = second.logins[0];
    EXPECT_EQ(Attr(login.attributes, "u"), wxS("bob"));  // from the text field: no username
    EXPECT_EQ(Attr(login.attributes, "p"), wxS("pw-bob"));  // the account's own password wins
    EXPECT_EQ(Attr(login.attributes, "url"), wxS("https://example.com"));
    // Fields keep chunk order: user, then pass, then the ACOF checkbox, which also carries a
    // checked value.
    ASSERT_EQ(login.fields.size(), 3u);
    EXPECT_EQ(Attr(login.fields[1].attributes, "value"), wxS("other"));
    EXPECT_EQ(Attr(login.fields[2].attributes, "value"), wxS("on"));
    EXPECT_EQ(Attr(login.fields[2].attributes, "checked"), wxS("1"));
}

TEST_F(BinaryParseTest, ItemLengthChoosesCbcOrEcb)
{
    const std::string cbc = RawCbc("0123456789");  // 1 + 16 + 16 = 33 bytes
    ASSERT_EQ(cbc.size(), 33u);
    std::string cbcAnyMarker = cbc;
    cbcAnyMarker[0] = 'X';  // the marker byte is not examined
    const std::string ecb32 = RawEcb("sixteen chars ok");
    ASSERT_EQ(ecb32.size(), 32u);
    struct Case {
        const char* what;
        std::string item;
        std::string expected;
        bool cipherError;
    };
    // Only the item's length decides the mode. 33 bytes are a marker byte and two 16-byte blocks
    // read as CBC. Whole 16-byte blocks are read as ECB. 17 bytes are not whole blocks, so
    // decryption reports an error and the name comes out empty. An empty item simply gives empty
    // text.
    const Case cases[] = {
        {"33 bytes: CBC", cbc, "0123456789", false},
        {"33 bytes, any first byte: CBC", cbcAnyMarker, "0123456789", false},
        {"32 bytes: ECB", ecb32, "sixteen chars ok", false},
        {"17 bytes: ECB, not whole blocks", ecb32.substr(0, 17), "", true},
        {"empty item: empty text", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so that an error reported in one case does not show up in the next.
        ClearReports();
        BinaryAccount a;
        a.name = c.item;
        ASSERT_TRUE(Parse("TSAV" + Item("1") + AcctChunk(a)));
        ASSERT_EQ(vault.accounts.size(), 1u);
        EXPECT_EQ(Attr(vault.accounts[0].attributes, "name"), W(c.expected));
        EXPECT_EQ(Reported(wxS("oRijndael.Decrypt() crashed")), c.cipherError);
    }
}

TEST_F(BinaryParseTest, RepeatedCiphertextIsDecryptedOncePerParse)
{
    BinaryAccount a = Site("1", "A");
    BinaryAccount b = Site("2", "B");
    a.group = b.group = RawEcb("Shared group");
    a.username = b.username = RawCbc("same user");
    // The two accounts share the group and username ciphertext, while their names differ.
    const std::string data = "TSAV" + Item("1") + AcctChunk(a) + AcctChunk(b);
    // The reader is built directly instead of going through Parse, so that its cache can be
    // inspected after the read.
    BinaryAccountReader reader(reinterpret_cast<const unsigned char*>(data.data()), data.size(), properties);
    ASSERT_TRUE(reader.Read(vault));
    ASSERT_EQ(vault.accounts.size(), 2u);
    for (const Account& account : vault.accounts) {
        EXPECT_EQ(Attr(account.attributes, "group"), wxS("Shared group"));
        EXPECT_EQ(Attr(account.attributes, "username"), wxS("same user"));
    }
    EXPECT_EQ(reader.Cache().Size(), 4u);  // two names, one group, one username
}

TEST(DecryptCacheTest, ServesOnlyTheKeyThatFilledIt)
{
    DecryptCache cache;
    const std::string item = "ciphertext bytes";
    EXPECT_EQ(cache.Find(TEST_KEY, item.data(), item.size()), nullptr);
    // Insert takes no key. The entry is found afterwards under the key used in the preceding Find,
    // here TEST_KEY.
    cache.Insert(item.data(), item.size(), "plain");
    const std::string_view* hit = cache.Find(TEST_KEY, item.data(), item.size());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(*hit, "plain");
    // A Find under another key misses. It also drops what was filled under the first key, so the
    // size falls to zero.
    EXPECT_EQ(cache.Find(OTHER_KEY, item.data(), item.size()), nullptr);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(BinaryParseTest, NothingDecryptedUnderOneKeyIsServedUnderAnother)
{
    const std::string data = Tsb64("TSAV" + Item("1") + AcctChunk(Site("1", "Alpha")));
    ASSERT_TRUE(ParseXml(data, vault, properties));
    ASSERT_EQ(Attr(vault.accounts.at(0).attributes, "name"), wxS("Alpha"));

    Properties other;
    SetKey(other, OTHER_KEY);
    VaultData second;
    ASSERT_TRUE(ParseXml(data, second, other));
    // Whatever the other key decrypts the same bytes to, it must not be the name cached under the
    // first key.
    EXPECT_NE(Attr(second.accounts.at(0).attributes, "name"), wxS("Alpha"));
}

TEST_F(BinaryParseTest, PayloadWithoutMagicIsAnAnswerNotAVault)
{
    struct Case {
        std::string payload;
        bool ok;
    };
    // These payloads lack the TSAV magic. The parse fails only when the text up to the first zero
    // byte contains "error". Otherwise it succeeds with no accounts, which includes empty text and
    // the cut-short magic "TSA".
    const Case cases[] = {
        {"error: account locked", false},
        {"this had an error in it", false},
        {"nothing to see", true},
        {std::string("ok\0error", 8), true},  // only the text before the first zero byte counts
        {"", true},
        {"TSA", true},
    };
    for (const Case& c : cases) {
        vault = VaultData();
        EXPECT_EQ(ParseXml(Tsb64(c.payload), vault, properties).ok, c.ok) << c.payload;
        EXPECT_TRUE(vault.accounts.empty());
    }
}

TEST_F(BinaryParseTest, DeclarationInFrontOfBinaryDataIsSkipped)
{
    const std::string bytes = "TSAV" + Item("1") + AcctChunk(Site("1", "Enveloped"));
    ASSERT_TRUE(ParseXml(DECLARATION + Tsb64(bytes), vault, properties));
    ASSERT_EQ(vault.accounts.size(), 1u);
    EXPECT_EQ(Attr(vault.accounts[0].attributes, "name"), wxS("Enveloped"));
}

// Items are bounded by the end of the data, not by their chunk's length: an
// item running past the end fails the parse, while a chunk that only claims
// more bytes than are left is read as far as its items go, or skipped when
// its tag is unknown.
TEST_F(BinaryParseTest, LengthsPastTheEndFailOnlyForItemsThatRunPastIt)
{
    const std::string version = "TSAV" + Item("1");
    const std::string acct = AcctChunk(Site("1", "A"));
    // Drops the 4-byte tag and 4-byte length and keeps only the items, so that cases can pair them
    // with a forged length.
    const std::string acctBody = acct.substr(8);
    struct Case {
        const char* what;
        std::string data;
        bool ok;
        size_t accounts;
    };
    // An ACCT chunk fails when its items stop short, as in the trailing case that holds a single
    // item. It succeeds when all its items are whole, whatever its length claims. Unknown chunks
    // that claim too much are skipped.
    const Case cases[] = {
        {"version length past the end", "TSAV" + BigEndian(5) + "1", false, 0},
        {"version length near 4 GiB", "TSAV" + BigEndian(0xFFFFFFFFu) + "1", false, 0},
        {"chunk length past the end", version + "ACCT" + BigEndian(uint32_t(acctBody.size() + 1)) + acctBody, true, 1},
        {"chunk length near 4 GiB", version + "ACCT" + BigEndian(0xFFFFFFFFu) + acctBody, true, 1},
        {"trailing chunk claims more than is left", version + acct + "ACCT" + BigEndian(4000) + Item("2"), false, 1},
        {"unknown chunk too long", version + acct + "ENCU" + BigEndian(100) + "abc", true, 1},
        {"unknown chunk near 4 GiB", version + acct + "XXXX" + BigEndian(0xFFFFFFFFu), true, 1},
        {"item past the end of the data", version + "ACCT" + BigEndian(8) + Item("1") + BigEndian(0xFFFFFFF0u), false,
            0},
        {"field item past the end", version + acct + "ACFL" + BigEndian(4) + BigEndian(0xFFFFFFFFu), false, 1},
        {"field chunk too long, items whole",
            version + acct + "ACOF" + BigEndian(900) + Item("n") + Item("checkbox") + Item("on") + Item("1"), true, 1},
        {"a partial chunk header is ignored", version + acct + "ACF", true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.data), c.ok) << c.what;
        EXPECT_EQ(vault.accounts.size(), c.accounts) << c.what;
    }
}

TEST_F(BinaryParseTest, EveryTruncationIsHandled)
{
    BinaryAccount a = Site("1", "A");
    a.password = RawCbc("secret");
    const std::vector<std::string> chunks = {
        AcctChunk(a), FieldChunk("ACFL", "u", "text", RawEcb("me")), AcctChunk(Site("2", "B"))};
    std::string data = "TSAV" + Item("9");
    std::vector<size_t> boundaries = {data.size()};
    for (const std::string& chunk : chunks) {
        data += chunk;
        boundaries.push_back(data.size());
    }
    // Starts right after the tag, the length and the one-byte version item: nine bytes, the
    // shortest data that parses.
    for (size_t length = 4 + 4 + 1; length <= data.size(); ++length) {
        bool atBoundary = false;
        for (size_t boundary : boundaries)
            atBoundary = atBoundary || (length >= boundary && length - boundary < 8);
        EXPECT_EQ(Parse(data.substr(0, length)), atBoundary) << length;
    }
}

}  // namespace
