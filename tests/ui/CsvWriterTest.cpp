/*
 * Tests what CsvWriter produces from a VaultData: the header row, one row per account built from
 * its attributes and first login, the quoting of values, and the writer that hands the text to a
 * callback in pieces. MakeAccount puts one stored value in all seven columns, so an expected row
 * is the written form of that value seven times over.
 */
#include "ui/export/CsvWriter.h"

#include "app/Properties.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "tests/ui/VaultFixture.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

namespace {

const std::string Header = "url,username,password,extra,name,grouping,fav";

// Every column gets the same value from vault.Store: five account attributes plus the login's "u"
// and "p".
Account MakeAccount(VaultData& vault, std::string_view text)
{
    const std::string_view value = vault.Store(text);
    Account account;
    for (const char* name : {"url", "extra", "name", "group", "fav"})
        account.attributes.Set(name, value);
    Login login;
    login.attributes.Set("u", value);
    login.attributes.Set("p", value);
    account.logins.push_back(login);
    return account;
}

// The pieces, put together, are the whole text: lines are never split, a
// line longer than a piece gets a piece of its own, and a sink that refuses
// stops the writing.
TEST(CsvWriterTest, PiecesMakeUpTheWholeText)
{
    VaultData vault;
    for (int i = 0; i < 3000; ++i)
        vault.accounts.push_back(MakeAccount(vault, "site \"" + std::to_string(i) + "\", with a note"));
    // A single 200 KiB line checks that a line longer than a piece is handed over whole, not
    // split.
    vault.accounts.push_back(MakeAccount(vault, std::string(200 * 1024, 'L')));
    vault.accounts.push_back(MakeAccount(vault, "after the long one"));

    std::string joined;
    size_t pieces = 0;
    EXPECT_TRUE(CsvWriter::WriteInPieces(vault, [&](const std::string& piece) {
        // Each piece after the first must begin with the line break that ends the previous row. So
        // no piece ends with a line break, and the header has none after it.
        EXPECT_TRUE(pieces == 0 || piece.front() == '\n');
        joined += piece;
        ++pieces;
        return true;
    }));
    EXPECT_EQ(joined, CsvWriter::Write(vault));
    EXPECT_GT(pieces, 3u);

    size_t calls = 0;
    // The sink refuses on its second call, because ++calls yields 2, which is not below 2.
    // WriteInPieces must stop there, after exactly two calls, and return false.
    EXPECT_FALSE(CsvWriter::WriteInPieces(vault, [&calls](const std::string&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);

    std::string empty;
    EXPECT_TRUE(CsvWriter::WriteInPieces(VaultData(), [&empty](const std::string& piece) {
        empty += piece;
        return true;
    }));
    // With no accounts, the only output is the header, with no line break after it.
    EXPECT_EQ(empty, Header);
}

TEST(CsvWriterTest, QuotesEveryColumnThatNeedsIt)
{
    // A comma, a double quote, LF or CR makes a value quoted, with inner quotes doubled. For
    // example, a lone " becomes four quotes. Spaces, the empty string and multibyte UTF-8 stay
    // bare.
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"  spaces stay bare ", "  spaces stay bare "},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line1\nline2", "\"line1\nline2\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac", "Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        VaultData vault;
        vault.accounts.push_back(MakeAccount(vault, c.value));
        const std::string w = c.written;
        EXPECT_EQ(
            CsvWriter::Write(vault), Header + "\n" + w + "," + w + "," + w + "," + w + "," + w + "," + w + "," + w);
    }
}

TEST(CsvWriterTest, TakesTheFirstLoginAndLeavesAccountsWithoutOneEmpty)
{
    VaultData vault;
    Account twoLogins = MakeAccount(vault, "v");
    Login second;
    second.attributes.Set("u", "second-user");
    second.attributes.Set("p", "second-password");
    twoLogins.logins.push_back(second);
    vault.accounts.push_back(twoLogins);

    // Binary data: the account itself carries a username and password, but
    // without a login the columns stay empty.
    Account noLogin;
    noLogin.attributes.Set("name", "Bare");
    noLogin.attributes.Set("username", "account-user");
    noLogin.attributes.Set("password", "account-password");
    vault.accounts.push_back(noLogin);

    // The first account's second login never appears. The bare account fills only its name column,
    // fifth of seven.
    EXPECT_EQ(CsvWriter::Write(vault), Header + "\nv,v,v,v,v,v,v\n,,,,Bare,,");
    EXPECT_EQ(CsvWriter::Write(VaultData()), Header);
}

TEST(CsvWriterTest, ParsedSecureNoteAndEmptyGroup)
{
    const std::string key = ToUtf8(DeriveKeyHex(wxS("a@b.c"), wxS("pw")));
    VaultFixture::Site site;
    site.name = "Shop";
    site.group = "Retail";
    site.url = "https://shop.example/?a=1,2";
    site.user = "me";
    site.password = "p\"w";
    site.fav = "1";
    VaultFixture::Site note;
    note.name = "Alarm code";
    note.url = "https://sn";
    note.extra = "code 1234\nback door";
    note.sn = "1";
    note.hasLogin = false;

    Properties properties;
    properties.SetString(wxS("keyhex"), wxString::FromUTF8(key.c_str()));
    VaultData vault;
    ASSERT_TRUE(ParseXml(VaultFixture::Xml(key, {site, note}), vault, properties));

    // After parsing, the note with no group shows (none) in grouping and its unset fav as 0. The
    // URL with a comma and the password with a quote come out quoted.
    EXPECT_EQ(CsvWriter::Write(vault),
        Header +
            "\n\"https://shop.example/?a=1,2\",me,\"p\"\"w\",,Shop,Retail,1"
            "\n,,,\"code 1234\nback door\",Alarm code,(none),0");
}

}  // namespace
