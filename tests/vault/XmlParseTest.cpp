/*
 * Tests ParseXml, which reads a vault XML document into VaultData. The tests cover decrypting
 * values with the key from Properties, decoding hex urls, resolving references and the rules for
 * group, sn and url. Missing attributes and odd structure produce collected reports while reading
 * goes on. A cut document yields a partial result with the error row. Outcome turns the model and
 * its reports into text, so a parse on the plain path can be compared with a parse forced through
 * the full parser, down to documents large enough to be read in two halves. A last test checks how
 * XmlErrorPosition counts rows and columns.
 */
#include "tests/vault/VaultTestSupport.h"

#include "app/Diagnostics.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "vault/VaultParser.h"
#include "vault/XmlErrorPosition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Document(const std::string& accounts)
{
    // accts_version is always present here, so tests that do not target it get no "failed to find
    // accts_version" report.
    return DECLARATION + "<response><accounts accts_version=\"7\">" + accounts + "</accounts></response>";
}

// Declared ahead because ExpectReadAlikeWithTheTree uses it before its definition.
std::string Outcome(const VaultData& vault);

// The first line where two outcomes part, with its number.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    const auto common = static_cast<std::ptrdiff_t>(std::min(a.size(), b.size()));
    // The offset of the first differing character. When one text is a prefix of the other, it
    // equals the shorter length.
    const auto at = static_cast<size_t>(std::mismatch(a.begin(), a.begin() + common, b.begin()).first - a.begin());
    // The at == 0 guard keeps at - 1 from wrapping around. Otherwise the search finds the newline
    // that ends the line before the mismatch.
    const size_t newline = at == 0 ? std::string::npos : a.rfind('\n', at - 1);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    const auto line = [start](const std::string& text) { return text.substr(start, text.find('\n', start) - start); };
    const auto number = std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(start), '\n') + 1;
    return "line " + std::to_string(number) + ":\n  " + line(a) + "\n  " + line(b);
}

// The document with an account without attributes where the reader starts
// its second half: at the first account tag past the middle of what follows
// the start tag of "accounts".
std::string WithEmptyAccountAtTheSecondHalf(std::string document)
{
    const std::string empty = "<account/>";
    // The offset just past the '>' that closes the accounts start tag.
    const size_t accounts = document.find('>', document.find("<accounts")) + 1;
    // The middle is taken over the document's size after the insertion. The insertion goes before
    // the first "<account " at or past that middle, so the inserted tag ends up at or past the
    // middle of the final document.
    const size_t middle = accounts + (document.size() + empty.size() - accounts) / 2;
    document.insert(document.find("<account ", middle), empty);
    return document;
}

class XmlParseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with TEST_KEY set and no reports left from earlier tests.
        SetKey(properties);
        ClearReports();
    }

    bool Parse(const std::string& text)
    {
        // The model is reset on each call, so accounts from an earlier parse do not pile up.
        vault = VaultData();
        return ParseXml(text, vault, properties).ok;
    }

    const Account& OnlyAccount()
    {
        EXPECT_EQ(vault.accounts.size(), 1u);
        // An empty static account stands in when there is none, so callers never index an empty
        // vector after the failed EXPECT.
        static const Account none;
        return vault.accounts.empty() ? none : vault.accounts.front();
    }

    // The document reads as it does once a comment sends it to the full
    // parser without changing what it holds, reports included.
    void ExpectReadAlikeWithTheTree(const std::string& document)
    {
        std::string treeForm = document;
        // Assumes the document contains "<response>"; every caller's document does.
        const size_t root = treeForm.find("<response>") + std::strlen("<response>");
        treeForm.insert(root, "<!---->");

        // Reports are cleared before each of the two parses, so each Outcome holds only the
        // reports of its own parse.
        ClearReports();
        ASSERT_TRUE(Parse(treeForm));
        const std::string tree = Outcome(vault);
        ClearReports();
        ASSERT_TRUE(Parse(document));
        const std::string plain = Outcome(vault);
        // Not EXPECT_EQ: its line diff of two large outcomes takes memory
        // by the square of their lines.
        EXPECT_TRUE(plain == tree) << FirstDifference(plain, tree);
    }

    Properties properties;
    VaultData vault;
};

TEST_F(XmlParseTest, AccountAttributesFollowTheirRules)
{
    struct Case {
        const char* what;
        std::string attributes;
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"name decrypted", "name=\"" + Enc("Café Müller") + "\"", "name", "Café Müller"},
        {"group decrypted", "group=\"" + Enc("Work\\Email") + "\"", "group", "Work\\Email"},
        {"empty group listed as (none)", "group=\"\"", "group", "(none)"},
        {"extra decrypted with line breaks", "extra=\"" + Enc("a, \"b\"\r\nc") + "\"", "extra", "a, \"b\"\r\nc"},
        {"url is hex of UTF-8", "url=\"" + Hex("https://ex.com/ü") + "\"", "url", "https://ex.com/ü"},
        {"secure note loses its url", "sn=\"1\" url=\"" + Hex("http://sn") + "\"", "url", ""},
        {"secure note flag kept", "sn=\"1\"", "sn", "1"},
        {"absent sn becomes 0", "fav=\"1\"", "sn", "0"},
        {"ordinary site keeps its url", "sn=\"0\" url=\"" + Hex("http://a.b") + "\"", "url", "http://a.b"},
        {"plain flag carried", "fav=\"1\"", "fav", "1"},
        {"plain text carried", "sharedfromaid=\"4711\"", "sharedfromaid", "4711"},
        {"entities resolved", "m=\"a &amp; b &lt;c&gt;\"", "m", "a & b <c>"},
        {"unknown attribute carried", "extra_thing=\"x\"", "extra_thing", "x"},
        {"repeated attribute: the last wins", "fav=\"1\" sn=\"0\" fav=\"2\"", "fav", "2"},
        {"non-ASCII attribute name", "näme=\"v\"", "näme", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is a lone account inside Document, so OnlyAccount applies.
        ASSERT_TRUE(Parse(Document("<account " + c.attributes + "/>")));
        EXPECT_EQ(Attr(OnlyAccount().attributes, c.name), W(c.expected));
    }
}

TEST_F(XmlParseTest, MissingAccountAttributesAreReportedAndParsingGoesOn)
{
    ASSERT_TRUE(Parse(Document("<account name=\"" + Enc("A") + "\" fav=\"1\"/>")));
    EXPECT_EQ(Attr(OnlyAccount().attributes, "name"), wxS("A"));
    EXPECT_FALSE(Reported(wxS("ParseXml() missing account attribute attr=name")));
    EXPECT_FALSE(Reported(wxS("ParseXml() missing account attribute attr=fav")));
    // Every required name that is absent is reported on its own. sn is not among them: it defaults
    // to "0".
    for (const char* name : {"urid", "id", "url", "m", "http", "favico", "autologin", "basic_auth", "group", "fiid",
             "genpw", "extra", "isbookmark", "never_autofill", "last_touch", "sharedfromaid"})
        EXPECT_TRUE(Reported(wxS("ParseXml() missing account attribute attr=") + W(name))) << name;
    EXPECT_FALSE(Reported(wxS("ParseXml() missing account attribute attr=sn")));
    EXPECT_FALSE(Reported(wxS("ParseXml() failed to find accts_version")));
}

// The first account, login and field of a document lack every required name
// when they have no attributes at all, and say so, read with the tree or
// without it.
TEST_F(XmlParseTest, FirstElementsWithoutAttributesReportEveryMissingName)
{
    // The first account, login and field here carry no attributes at all.
    ExpectReadAlikeWithTheTree(Document("<account><login><field/></login></account>"));
    struct Case {
        const char* what;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"account",
            {"name", "urid", "id", "url", "m", "http", "fav", "favico", "autologin", "basic_auth", "group", "fiid",
                "genpw", "extra", "isbookmark", "never_autofill", "last_touch", "sharedfromaid"}},
        {"login", {"u", "p", "url", "urid", "submit_id", "captcha_id", "custom_js", "o"}},
        {"field", {"name", "type"}},
    };
    for (const Case& c : cases) {
        for (const char* name : c.names)
            EXPECT_TRUE(Reported(wxS("ParseXml() missing ") + W(c.what) + wxS(" attribute attr=") + W(name)))
                << c.what << " " << name;
    }
}

// Accounts in a row with the same names, the same names in another order,
// and other names: each is read and checked on its own.
TEST_F(XmlParseTest, EachAccountIsReadOnItsOwnWhateverItsNeighbours)
{
    // Every required name except "name", so the accounts built with it (d and f) lack nothing.
    const std::string all = "urid=\"0\" id=\"1\" url=\"\" m=\"0\" http=\"0\" fav=\"0\" favico=\"0\" "
                            "autologin=\"0\" basic_auth=\"0\" group=\"\" fiid=\"0\" genpw=\"0\" extra=\"\" "
                            "isbookmark=\"0\" never_autofill=\"0\" last_touch=\"0\" sharedfromaid=\"0\"";
    const std::string accounts[] = {
        "<account name=\"" + Enc("a") + "\" fav=\"1\"/>",
        "<account name=\"" + Enc("b") + "\" fav=\"2\"/>",
        "<account fav=\"3\" name=\"" + Enc("c") + "\"/>",
        "<account name=\"" + Enc("d") + "\" " + all + "/>",
        "<account fav=\"5\" name=\"" + Enc("e") + "\" fav=\"6\"/>",
        "<account name=\"" + Enc("f") + "\" " + all + "/>",
    };
    std::string text;
    for (const std::string& account : accounts)
        text += account;
    ASSERT_TRUE(Parse(Document(text)));
    ASSERT_EQ(vault.accounts.size(), 6u);
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    // e repeats fav, and its last value, 6, wins. d and f take fav="0" from the all string.
    const char* favs[] = {"1", "2", "3", "0", "6", "0"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Attr(vault.accounts[i].attributes, "name"), W(names[i])) << i;
        EXPECT_EQ(Attr(vault.accounts[i].attributes, "fav"), W(favs[i])) << i;
    }
    // d's group is an empty value and not an absent one, so it is listed as "(none)".
    EXPECT_EQ(Attr(vault.accounts[3].attributes, "group"), wxS("(none)"));

    // Four accounts lack "urid": four reports, no more.
    size_t reports = 0;
    for (const wxString& message : Diagnostics::Instance().CollectedMessages())
        reports += message.Contains(wxS("_TSMSG_ParseXml() missing account attribute attr=urid_TSMSG_")) ? 1 : 0;
    EXPECT_EQ(reports, 4u);
}

TEST_F(XmlParseTest, LoginsAndFieldsAreDecodedByRule)
{
    const std::string login = "<login u=\"" + Enc("alice") + "\" p=\"" + Enc("pä,ss\"") + "\" url=\"" +
        Hex("https://x.y") +
        "\" o=\"plain\">"
        "<field name=\"user\" type=\"text\" value=\"" +
        Enc("alice") +
        "\"/>"
        "<field name=\"pw\" type=\"password\" value=\"" +
        Enc("s3cret") +
        "\"/>"
        "<otherfield name=\"keep\" type=\"checkbox\" value=\"on\" checked=\"1\"/>"
        "<field name=\"h\" type=\"hidden\" value=\"" +
        Enc("x") +
        "\"/>"
        "<field name=\"notype\" value=\"" +
        Enc("y") +
        "\"/>"
        "<widget type=\"text\" value=\"" +
        Enc("z") +
        "\"/>"
        "</login>";
    // The note element is skipped. The trailing empty login still counts, which gives two logins.
    ASSERT_TRUE(Parse(Document("<account><note/>" + login + "<login/></account>")));
    const Account& account = OnlyAccount();
    ASSERT_EQ(account.logins.size(), 2u);
    const Login& first = account.logins[0];
    EXPECT_EQ(Attr(first.attributes, "u"), wxS("alice"));
    EXPECT_EQ(Attr(first.attributes, "p"), W("pä,ss\""));
    EXPECT_EQ(Attr(first.attributes, "url"), wxS("https://x.y"));
    EXPECT_EQ(Attr(first.attributes, "o"), wxS("plain"));

    struct Expected {
        const char* name;
        std::string value;
    };
    // Text and password values are decrypted, and otherfield's value is kept as given. The hidden
    // field and the field without a type keep their ciphertext. The widget is reported but still
    // read, with no name and its text value decrypted.
    const Expected fields[] = {
        {"user", "alice"},
        {"pw", "s3cret"},
        {"keep", "on"},
        {"h", Enc("x")},
        {"notype", Enc("y")},
        {"", "z"},
    };
    ASSERT_EQ(first.fields.size(), std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i) {
        EXPECT_EQ(Attr(first.fields[i].attributes, "name"), W(fields[i].name)) << i;
        EXPECT_EQ(Attr(first.fields[i].attributes, "value"), W(fields[i].value)) << i;
    }
    EXPECT_EQ(Attr(first.fields[2].attributes, "checked"), wxS("1"));

    EXPECT_TRUE(Reported(wxS("ParseXml() rowname is not 'field' or 'otherfield' rowname=widget")));
    EXPECT_TRUE(Reported(wxS("ParseXml() missing field attribute attr=type")));
    EXPECT_TRUE(Reported(wxS("ParseXml() missing field attribute attr=name")));
    // u, p, url and o are present on this login, so only these four are reported.
    for (const char* name : {"urid", "submit_id", "captcha_id", "custom_js"})
        EXPECT_TRUE(Reported(wxS("ParseXml() missing login attribute attr=") + W(name))) << name;
}

TEST_F(XmlParseTest, DocumentStructureIsReportedButReadAsFarAsPossible)
{
    // The root has the wrong name, the account inside neveraccounts is not read, a comment and a
    // site sit among the accounts, and a second accounts element adds its own attributes.
    const std::string text = DECLARATION + "<vault><neveraccounts><account name=\"" + Enc("never") +
        "\"/></neveraccounts>"
        "<accounts cbc=\"1\">"
        "<account name=\"" +
        Enc("one") +
        "\"/>"
        "<!-- a comment -->"
        "<site name=\"" +
        Enc("two") +
        "\"/>"
        "</accounts><formfills/>"
        "<accounts extra_attr=\"x\"><account name=\"" +
        Enc("three") +
        "\"/></accounts>"
        "</vault>";
    ASSERT_TRUE(Parse(text));
    // The site counts as an account; the comment does not.
    ASSERT_EQ(vault.accounts.size(), 3u);
    EXPECT_EQ(Attr(vault.accounts[0].attributes, "name"), wxS("one"));
    EXPECT_EQ(Attr(vault.accounts[1].attributes, "name"), wxS("two"));
    EXPECT_EQ(Attr(vault.accounts[2].attributes, "name"), wxS("three"));
    EXPECT_EQ(Attr(vault.attributes, "cbc"), wxS("1"));
    EXPECT_EQ(Attr(vault.attributes, "extra_attr"), wxS("x"));

    EXPECT_TRUE(Reported(wxS("ParseXml() invalid root=vault")));
    EXPECT_TRUE(Reported(wxS("ParseXml() failed to find accts_version")));
    EXPECT_TRUE(Reported(wxS("ParseXml() rowname is not 'account' rowname=site")));
    // The comment's text appears as the row name in the report.
    EXPECT_TRUE(Reported(wxS("ParseXml() rowname is not 'account' rowname= a comment ")));
    EXPECT_TRUE(Reported(wxS("ParseXml() failed to get root element for account")));
}

TEST_F(XmlParseTest, DocumentWithoutElementFails)
{
    // None of these texts holds an element, so each fails with the same report.
    for (const char* text : {"", "   ", "plain text", "<!-- only a comment -->", "<?xml version=\"1.0\"?>"}) {
        ClearReports();
        EXPECT_FALSE(Parse(text)) << text;
        EXPECT_TRUE(Reported(wxS("ParseXml() failed to get root element"))) << text;
    }
}

TEST_F(XmlParseTest, TruncatedDocumentKeepsWhatWasRead)
{
    const std::string full = Document("<account name=\"" + Enc("first") + "\"/>\n<account name=\"" + Enc("second") +
        "\"><login u=\"" + Enc("bob") + "\"/></account>\n<account name=\"" + Enc("third") + "\"/>");
    // Cut inside the third account's first attribute, on the third line.
    const std::string truncated = full.substr(0, full.rfind("<account name=\"") + 15);
    const ParseResult result = ParseXml(truncated, vault, properties);
    // A cut document is still ok; partial is what tells it apart from a complete read.
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.errorRow, 3);
    ASSERT_GE(vault.accounts.size(), 2u);
    EXPECT_EQ(Attr(vault.accounts[0].attributes, "name"), wxS("first"));
    EXPECT_EQ(Attr(vault.accounts[1].attributes, "name"), wxS("second"));
    ASSERT_EQ(vault.accounts[1].logins.size(), 1u);
    EXPECT_EQ(Attr(vault.accounts[1].logins[0].attributes, "u"), wxS("bob"));
    // The vault attributes from the accounts start tag are kept even though the read stopped
    // early.
    EXPECT_EQ(Attr(vault.attributes, "accts_version"), wxS("7"));

    bool positioned = false;
    for (const wxString& message : Diagnostics::Instance().CollectedMessages())
        positioned = positioned || message.Contains(wxS("ParseXml() parse error row=3 column="));
    EXPECT_TRUE(positioned);
}

// A document cut anywhere after the accounts began gives exactly the sites
// whose start tag was complete, each with all its attributes, flags the
// read as partial, and never yields a site made of a cut start tag.
TEST_F(XmlParseTest, EveryCutKeepsOnlyWholeSitesAndSaysSo)
{
    const std::string sites = "<account name=\"" + Enc("first") + "\" group=\"" + Enc("G") +
        "\" id=\"1\" sn=\"0\"/>\n<account id=\"2\" name=\"" + Enc("second") + "\" custom=\"a &amp; b\"><login u=\"" +
        Enc("bob") + "\" p=\"" + Enc("pw") + "\"><field name=\"n\" type=\"text\" value=\"" + Enc("v") +
        "\"/></login></account>\n<account id=\"3\" name=\"" + Enc("third") + "\" />";
    const std::string full = Document(sites);
    ASSERT_TRUE(Parse(full));
    // The complete read is moved aside as the reference before vault is reused in the loop.
    const VaultData whole = std::move(vault);
    ASSERT_EQ(whole.accounts.size(), 3u);
    // No value holds a ">", so the first one after "<account" ends its start tag.
    std::vector<size_t> tagEnds;
    // The search string holds a trailing space, so it finds only account start tags, not login or
    // field tags.
    for (size_t at = full.find("<account "); at != std::string::npos; at = full.find("<account ", at + 1))
        tagEnds.push_back(full.find('>', at));

    const size_t first = full.find("<account ");
    // Every cut from the first account tag up to, but not including, the full length. Each such
    // text is therefore a strict prefix.
    for (size_t cut = first; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        vault = VaultData();
        const ParseResult result = ParseXml(full.substr(0, cut), vault, properties);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(result.partial);
        EXPECT_GE(result.errorRow, 1);
        size_t expected = 0;
        for (size_t end : tagEnds)
            expected += end < cut ? 1 : 0;
        // On failure, shows the last 40 bytes of the prefix.
        ASSERT_EQ(vault.accounts.size(), expected) << full.substr(0, cut).substr(cut > 40 ? cut - 40 : 0);
        for (size_t i = 0; i < expected; ++i)
            EXPECT_EQ(vault.accounts[i].attributes, whole.accounts[i].attributes) << i;
    }
    vault = VaultData();
    const ParseResult complete = ParseXml(full, vault, properties);
    // Only the uncut document is read without the partial flag.
    EXPECT_TRUE(complete.ok && !complete.partial);
}

// Everything a parse leaves: the model, and the reports without their times.
std::string Outcome(const VaultData& vault)
{
    std::string text;
    // One line per element: its label, then name=value pairs in the map's iteration order.
    auto add = [&text](const char* what, const AttributeMap& attributes) {
        text += what;
        for (const auto& [name, value] : attributes)
            text.append(" ").append(name).append("=").append(value);
        text += "\n";
    };
    add("vault", vault.attributes);
    for (const Account& account : vault.accounts) {
        add("account", account.attributes);
        for (const Login& login : account.logins) {
            // The leading spaces mark nesting, so a login or field that moves to another parent
            // changes the text.
            add(" login", login.attributes);
            for (const FormField& field : login.fields)
                add("  field", field.attributes);
        }
    }
    for (const wxString& message : Diagnostics::Instance().CollectedMessages())
        text += message.AfterFirst('_').utf8_string() + "\n";
    return text;
}

// A vault document is read without building a tree unless it needs the
// full XML parser; both must read it alike, reports included. A comment
// sends a document to the full parser without changing what it holds.
TEST_F(XmlParseTest, DocumentsReadAlikeWithAndWithoutTheTree)
{
    // The url is hex and group and extra are encrypted, so decoding runs on both paths.
    const std::string all = "urid=\"0\" id=\"1\" url=\"" + Hex("https://a.b/") +
        "\" m=\"0\" http=\"0\" fav=\"0\" "
        "favico=\"0\" autologin=\"0\" basic_auth=\"0\" group=\"" +
        Enc("G") +
        "\" fiid=\"0\" "
        "genpw=\"0\" extra=\"" +
        Enc("note\r\nline") +
        "\" isbookmark=\"0\" never_autofill=\"0\" "
        "last_touch=\"0\" sharedfromaid=\"0\"";
    const std::string login = "<login u=\"" + Enc("bob") + "\" p=\"" + Enc("pw") + "\" url=\"" + Hex("http://l") +
        "\" urid=\"1\" submit_id=\"\" captcha_id=\"\" custom_js=\"\" o=\"\">"
        "<field name=\"n\" type=\"text\" value=\"" +
        Enc("v") +
        "\"><x/></field>"
        "<otherfield name=\"c\" type=\"checkbox\" value=\"a &amp; b\"/></login>";
    struct Case {
        const char* what;
        std::string document;
    };
    // Each case targets something that the two paths must treat alike: references, line ends,
    // quotes and spacing, skipped or unknown elements, bad hex, numeric references and bytes that
    // are not UTF-8.
    const Case cases[] = {
        {"whole sites",
            Document("<account name=\"" + Enc("a") + "\" " + all + ">" + login + "<login/></account>" +
                "<account name=\"" + Enc("b") + "\" " + all + "/>")},
        {"references and line ends in plain values",
            Document("<account m=\"&lt;&gt;&amp;&quot;&apos;\" last_touch=\"1\r\n2\r3\r\"/>")},
        {"quotes and spacing", Document("<account name = '" + Enc("q") + "'\n\t fav='1' \r\n/>")},
        {"skipped elements",
            "<response><head><deep a=\"1\"/></head><accounts accts_version=\"1\"><account>"
            "<note><login u=\"x\"/></note><login/></account></accounts><tail/></response>"},
        {"two accounts elements",
            "<response><accounts accts_version=\"1\"><account fav=\"1\"/></accounts>"
            "<accounts cbc=\"1\" accts_version=\"2\"><account fav=\"2\"/></accounts></response>"},
        {"secure note", Document("<account sn=\"1\" url=\"" + Hex("http://sn") + "\"/>")},
        {"repeated and missing names", Document("<account fav=\"1\" sn=\"0\" fav=\"2\"/>")},
        {"bad hex digit", Document("<account url=\"6zz\"/><account url=\"" + Hex("http://ok") + "\"/>")},
        {"numeric reference", Document("<account fav=\"1\"/><account m=\"&#65;\"/>")},
        {"reference in an encrypted value", Document("<account name=\"&amp;" + Enc("x") + "\"/>")},
        {"not UTF-8", Document("<account m=\"\xFF\" o=\"&amp;\xC3\"/>")},
        {"other element under accounts", Document("<account fav=\"1\"/><site/>")},
        {"other element under a login", Document("<account><login><widget name=\"w\"/></login></account>")},
        {"empty accounts", "<response><accounts/></response>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectReadAlikeWithTheTree(c.document);
    }
}

// A large document's accounts are read in two halves at once, the second
// starting at the first account tag past the middle. Whatever that tag turns
// out to be, the document reads as the tree reads it, reports in order.
TEST_F(XmlParseTest, LargeDocumentsReadAlikeInTwoHalvesAndWithTheTree)
{
    const std::string login = "<login u=\"" + Enc("bob") + "\" p=\"" + Enc("pw") + "\" url=\"" + Hex("http://l") +
        "\" urid=\"1\" submit_id=\"\" captcha_id=\"\" custom_js=\"\" o=\"\">"
        "<field name=\"n\" type=\"password\" value=\"" +
        Enc("v") + "\"/></login>";
    const std::string rest = "urid=\"0\" url=\"" + Hex("https://a.b/") +
        "\" m=\"0\" http=\"0\" favico=\"0\" autologin=\"0\" basic_auth=\"0\" fiid=\"0\" genpw=\"0\" extra=\"" +
        Enc("note") + "\" isbookmark=\"0\" never_autofill=\"0\" last_touch=\"0\" sharedfromaid=\"0\"";
    // Every thousandth site lacks its group, which is reported.
    auto sites = [&](size_t count, const std::string& inside, const std::string& padding) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            // i % 1000 == 0 gives no group attribute. Odd i gives "G", and even i gives Enc(""),
            // the empty text, which reads as "(none)". So i=0 lacks a group, i=1 has G and i=2 is
            // empty.
            const std::string group = i % 1000 ? " group=\"" + Enc(i % 2 ? "G" : "") + "\"" : "";
            text += "<account name=\"" + Enc("site " + std::to_string(i)) + "\" id=\"" + std::to_string(i) + "\"" +
                group + " fav=\"" + padding + "\" " + rest + ">" + inside + login + "</account>\n";
        }
        return text;
    };
    // A 700-digit fav value lengthens every start tag, which is what lets the middle fall inside
    // one.
    const std::string pad(700, '0');
    // Over 8 MB: the second half is read on its own thread.
    const size_t count = 17000;
    struct Case {
        const char* what;
        std::string document;
    };
    const Case cases[] = {
        {"two halves, and more after the accounts",
            "<response><accounts accts_version=\"1\">" + sites(count, "", "") +
                "</accounts><tail/><accounts accts_version=\"2\"><account fav=\"2\"/></accounts></response>"},
        // Long start tags put the middle inside one, and the first account
        // tag past it is one inside an element the reader skips.
        {"the middle before a nested account tag", Document(sites(count, "<note><account inner=\"1\"/></note>", pad))},
        {"a second half that needs the tree", Document(sites(count, "", "") + "<site/>")},
        {"a second half that starts with an account without attributes",
            WithEmptyAccountAtTheSecondHalf(Document(sites(count, "", "")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectReadAlikeWithTheTree(c.document);
        // After the comparison, vault holds the plain-path read. It has at least the generated
        // sites, plus any later or inserted accounts.
        EXPECT_GE(vault.accounts.size(), count);
    }
}

TEST_F(XmlParseTest, KeyComesFromKeyhextempBeforeKeyhex)
{
    const std::string text = Document("<account name=\"" + Enc("right") + "\"/>");
    // keyhex holds the wrong key, so the name decrypts correctly only if keyhextemp is used first.
    SetKey(properties, OTHER_KEY);
    properties.SetString(wxS("keyhextemp"), W(TEST_KEY));
    ASSERT_TRUE(Parse(text));
    EXPECT_EQ(Attr(OnlyAccount().attributes, "name"), wxS("right"));

    // With no key at all the parse still succeeds and keeps the account, reporting the missing
    // key.
    Properties none;
    vault = VaultData();
    ASSERT_TRUE(ParseXml(text, vault, none));
    EXPECT_TRUE(Reported(wxS("ParseXml() keyhextemp not defined")));
    EXPECT_EQ(vault.accounts.size(), 1u);
}

// The key a parse prepares for its thread (raw key and round keys) is gone
// when the parse ends, whatever the form and however it ends.
TEST_F(XmlParseTest, NoPreparedKeyOutlivesTheParse)
{
    BinaryAccount site;
    site.name = RawEcb("n");
    // The binary form: "TSAV", a version item, then one ACCT chunk whose name is raw ECB bytes.
    // The third document is that form in Base64 behind "TSB64".
    const std::string binary = "TSAV" + Item("1") + AcctChunk(site);
    const std::string documents[] = {
        Document("<account name=\"" + Enc("first") + "\"/>"),
        Document("<account name=\"" + Enc("cut") + "\">"),
        "TSB64" + Base64Encode(binary.data(), binary.size()),
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.substr(0, 60));
        // Decrypting a value first leaves a key prepared on this thread, so the check after the
        // parse shows that the parse removed it.
        EXPECT_EQ(DecryptAttribute(W(Enc("warm")), W(TEST_KEY)), wxS("warm"));
        ASSERT_TRUE(ThreadKeyPrepared());
        vault = VaultData();
        ASSERT_TRUE(ParseXml(document, vault, properties));
        EXPECT_FALSE(ThreadKeyPrepared());
        ASSERT_FALSE(vault.accounts.empty());
        // A non-empty name shows that each form was actually read before the key was dropped.
        EXPECT_FALSE(vault.accounts[0].attributes.Get("name").empty());
    }
}

TEST(XmlErrorPositionTest, CountsRowsAndCharactersFromOne)
{
    struct Case {
        const char* text;
        size_t offset;
        int row, column;
    };
    // Both "\r\n" and a lone "\r" end one row, a two-byte UTF-8 character is one column, and an
    // offset past the end is treated as the end.
    const Case cases[] = {
        {"<a>", 0, 1, 1}, {"<a>", 2, 1, 3}, {"ab\ncd", 4, 2, 2}, {"ab\r\ncd", 5, 2, 2}, {"ab\rcd", 4, 2, 2},
        {"\n\n\nx", 3, 4, 1}, {"é<b", 2, 1, 2},  // a two-byte character is one column
        {"ab", 99, 1, 3},  // past the end: the end
    };
    for (const Case& c : cases) {
        int row = 0;
        int column = 0;
        // Row and column come back through the two out parameters.
        XmlErrorPosition(c.text, std::strlen(c.text), c.offset, row, column);
        EXPECT_EQ(row, c.row) << c.text << " @" << c.offset;
        EXPECT_EQ(column, c.column) << c.text << " @" << c.offset;
    }
}

}  // namespace
