/*
 * Tests reading the pretty name out of os-release text and joining the parts of the system
 * description.
 */
#include "platform/OsRelease.h"

#include <gtest/gtest.h>

#include <string>

TEST(OsReleaseTest, PrettyNameFromTheFileText)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Cases cover double, single and no quotes, backslash escapes, CRLF lines, UTF-8 text, NAME
    // with VERSION when PRETTY_NAME is empty, NAME alone, and empty or malformed text giving an
    // empty name.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION=\"12\"\n",
            "Debian GNU/Linux 12 (bookworm)"},
        {"# comment\nPRETTY_NAME='Single $quoted'\r\n", "Single $quoted"},
        {"PRETTY_NAME=\"Esc \\\"aped\\\" \\\\ \\$x\"\n", "Esc \"aped\" \\ $x"},
        {"PRETTY_NAME=Plain\n", "Plain"},
        {"PRETTY_NAME=\"\"\nNAME=Arch\nVERSION=rolling\n", "Arch rolling"},
        {"NAME=Alpine\n", "Alpine"},
        {"PRETTY_NAME=\"D\xC3\xA9"
         "bian\"",
            "D\xC3\xA9"
            "bian"},
        {"", ""},
        {"garbage\n=\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, OsRelease::PrettyName(c.text).utf8_string()) << c.text;
}

TEST(OsReleaseTest, PartsAreJoinedWithoutEmptyOnes)
{
    EXPECT_EQ("Linux Debian 12 6.1.0", OsRelease::Join(wxS("Linux"), wxS("Debian 12"), wxS("6.1.0")).utf8_string());
    EXPECT_EQ("Linux 6.1.0", OsRelease::Join(wxS("Linux"), wxString(), wxS("6.1.0")).utf8_string());
    // Only the start is checked, since the rest comes from the machine running the test.
    EXPECT_EQ(0u, OsRelease::Describe().utf8_string().rfind("Linux ", 0));
}
