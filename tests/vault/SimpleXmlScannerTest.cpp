/*
 * Checks a pull scanner that accepts only a narrow plain XML form: an optional leading
 * declaration, one root element, quoted attributes separated by whitespace, and the five named
 * references. Any other construct makes it return Unsupported rather than Done. ScansThrough
 * drives Next until one of those two outcomes. The second test walks Start and End tokens and
 * reads Name, SelfClosing, the raw Attributes and SkipContent at each step.
 */
#include "vault/SimpleXmlScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Token = SimpleXmlScanner::Token;

// Scans every tag; true when the scan reaches Done.
bool ScansThrough(const std::string& text)
{
    // The scanner gets a pointer and an explicit length, so an embedded zero byte stays inside the
    // text, as the "zero byte far into a value" case needs.
    SimpleXmlScanner scanner(text.data(), text.size());
    // Start and End tokens just continue the loop; only Done or Unsupported ends it.
    for (;;) {
        const Token token = scanner.Next();
        if (token == Token::Done)
            return true;
        if (token == Token::Unsupported)
            return false;
    }
}

TEST(SimpleXmlScannerTest, TakesThePlainFormAndLeavesEverythingElse)
{
    struct Case {
        const char* what;
        std::string text;
        // True when the whole text should scan to Done; false when the scanner must stop with
        // Unsupported.
        bool taken;
    };
    const Case cases[] = {
        {"declaration, nesting, both quotes", "<?xml version=\"1.0\"?>\n<a x='1' y = \"2\"><b/><c\tz=\"\"  /></a>\n",
            true},
        {"named references and line ends", "<a v=\"&lt;&gt;&amp;&quot;&apos;\r\n\"/>", true},
        {"empty root", "<a/>", true},
        {"nothing", "", false},
        {"only whitespace", " \r\n\t", false},
        {"only a declaration", "<?xml version=\"1.0\"?>", false},
        {"declaration after the root", "<a/><?xml version=\"1.0\"?>", false},
        {"processing instruction", "<?php x?><a/>", false},
        {"comment", "<a><!-- c --></a>", false},
        {"CDATA", "<a><![CDATA[x]]></a>", false},
        {"doctype", "<!DOCTYPE a><a/>", false},
        {"text", "<a>x</a>", false},
        {"text after the root", "<a/>x", false},
        {"second root", "<a/><b/>", false},
        {"mismatched end", "<a><b></a></b>", false},
        {"unclosed", "<a><b/>", false},
        {"end without start", "</a>", false},
        {"numeric reference", "<a v=\"&#65;\"/>", false},
        {"unknown reference", "<a v=\"&nbsp;\"/>", false},
        {"bare ampersand", "<a v=\"a & b\"/>", false},
        {"less-than in a value", "<a v=\"<\"/>", false},
        {"long values",
            "<a v=\"" + std::string(40, 'x') + "&amp;" + std::string(20, 'y') + "\" w='" + std::string(33, '"') + "'/>",
            true},
        {"less-than far into a value", "<a v=\"" + std::string(40, 'x') + "<\"/>", false},
        {"zero byte far into a value", "<a v=\"" + std::string(40, 'x') + std::string(1, '\0') + "\"/>", false},
        {"unquoted value", "<a v=1/>", false},
        {"attributes not apart", "<a v=\"1\"w=\"2\"/>", false},
        {"unterminated value", "<a v=\"1/>", false},
        {"non-ASCII name", "<a n\xC3\xA4me=\"v\"/>", false},
        {"cut in a tag", "<a><b", false},
        {"slash without close", "<a/ >", false},
    };
    // The failure message names the case through its label, because the table shares one EXPECT
    // line.
    for (const Case& c : cases)
        EXPECT_EQ(ScansThrough(c.text), c.taken) << c.what;
}

TEST(SimpleXmlScannerTest, GivesTagsWithTheirAttributesAsStored)
{
    // The name "a" is repeated on purpose, and the single-quoted value holds a double quote, so
    // both raw storage and the escaped flag are visible.
    const std::string text = "<r><e a=\"x&amp;y\" b='q\"' a=\"z\"/><f>\n</f></r>";
    SimpleXmlScanner scanner(text.data(), text.size());
    ASSERT_EQ(scanner.Next(), Token::Start);
    EXPECT_EQ(scanner.Name(), "r");
    EXPECT_FALSE(scanner.SelfClosing());

    ASSERT_EQ(scanner.Next(), Token::Start);
    EXPECT_EQ(scanner.Name(), "e");
    EXPECT_TRUE(scanner.SelfClosing());
    // The attributes come back in source order with repeats kept. Both "a" entries are present:
    // three entries, not two.
    const std::vector<RawAttribute>& attributes = scanner.Attributes();
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].name, "a");
    // The value stays as written, reference included; only the escaped flag records that it holds
    // one.
    EXPECT_EQ(attributes[0].value, "x&amp;y");
    EXPECT_TRUE(attributes[0].escaped);
    EXPECT_EQ(attributes[1].value, "q\"");
    // A literal double quote inside single quotes is not a reference, so escaped stays false.
    EXPECT_FALSE(attributes[1].escaped);
    EXPECT_EQ(attributes[2].value, "z");

    ASSERT_EQ(scanner.Next(), Token::Start);
    EXPECT_EQ(scanner.Name(), "f");
    // SkipContent passes over f's whitespace-only content and its end tag. The next token is
    // therefore r's End, not f's.
    EXPECT_TRUE(scanner.SkipContent());
    ASSERT_EQ(scanner.Next(), Token::End);
    EXPECT_EQ(scanner.Name(), "r");
    EXPECT_EQ(scanner.Next(), Token::Done);
}

}  // namespace
