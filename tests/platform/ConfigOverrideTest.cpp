/*
 * Checks where ConfigOverride looks for Tessarin.conf and how ReadValue reads one key from such a
 * file. Each test runs in a temporary home from TempHomeTest, and Write puts the given bytes in a
 * file there. The cases fix the parsing rules by example, and the last test checks which paths are
 * refused.
 */
#include "platform/ConfigOverride.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

class ConfigOverrideTest : public TempHomeTest {
protected:
    // Writes in binary mode, so a BOM and \r reach the file unchanged. A later call with the same
    // name truncates and overwrites the file.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = home.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

}  // namespace

TEST_F(ConfigOverrideTest, FilesAreTheUserFolderThenEachSystemFolder)
{
    // Three entries give two system files. The trailing slash of /opt/conf/ is not doubled, and
    // relative, which is not an absolute path, is skipped; the user folder always comes first.
    ScopedEnv dirs("XDG_CONFIG_DIRS", "/opt/conf/:relative:/etc/xdg");
    const std::vector<wxString> files = ConfigOverride::Files();
    ASSERT_EQ(3u, files.size());
    EXPECT_EQ(home.ConfigHome() + "/Tessarin/Tessarin.conf", files[0].utf8_string());
    EXPECT_EQ("/opt/conf/Tessarin/Tessarin.conf", files[1].utf8_string());
    EXPECT_EQ("/etc/xdg/Tessarin/Tessarin.conf", files[2].utf8_string());

    // With XDG_CONFIG_DIRS unset, /etc/xdg is still the last folder searched.
    ScopedEnv unset("XDG_CONFIG_DIRS", nullptr);
    EXPECT_EQ("/etc/xdg/Tessarin/Tessarin.conf", ConfigOverride::Files().back().utf8_string());
}

TEST_F(ConfigOverrideTest, ValuesAreReadAsWritten)
{
    struct Case {
        std::string content;
        bool found;
        std::string value;
    };
    // A BOM, comment lines and blank lines are skipped. Spaces around = and at the end are
    // trimmed, and so is \r. $, backslashes, quotes and a trailing ; are kept as written. The key
    // matches in any letter case, and the last value before a [group] wins. Keys inside a group,
    // invalid UTF-8 and lines without = count as not found.
    const Case cases[] = {
        {"URLPrefix2=https://a.example/\n", true, "https://a.example/"},
        {"\xEF\xBB\xBF# comment\n\nURLPrefix2 = https://a.example/x/  \r\n", true, "https://a.example/x/"},
        {"URLPrefix2=$HOME/x\n", true, "$HOME/x"},
        {"URLPrefix2=http://127.0.0.1:1/a\\b/\\n\\\n", true, "http://127.0.0.1:1/a\\b/\\n\\"},
        {"URLPrefix2=\"https://a.example/\" ; not a comment\n", true, "\"https://a.example/\" ; not a comment"},
        {"; comment\nOther=1\nURLPrefix2=first\nURLPrefix2=second\n[Group]\nURLPrefix2=third\n", true, "second"},
        {"URLPrefix2=h\xC3\xA9\n", true, "h\xC3\xA9"},
        {"urlprefix2=https://a.example/\n", true, "https://a.example/"},
        {"[Other]\nURLPrefix2=https://a.example/\n", false, ""},
        {"URLPrefix2=h\xE9\n", false, ""},
        {"garbage without equals\n[\n", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // The file name holds é, so a non-ASCII path is read as well.
        const std::string path = Write("Tessarin é.conf", c.content);
        // value starts as previous, so the not-found cases show it is cleared to empty rather than
        // left as it was.
        wxString value = wxS("previous");
        EXPECT_EQ(c.found, ConfigOverride::ReadValue(wxString::FromUTF8(path), wxS("URLPrefix2"), value)) << c.content;
        EXPECT_EQ(c.value, value.utf8_string()) << c.content;
    }
}

TEST_F(ConfigOverrideTest, OnlySmallPlainFilesAreRead)
{
    wxString value;
    // A missing path and a folder are both reported as not found.
    EXPECT_FALSE(ConfigOverride::ReadValue(wxString::FromUTF8(home.Path() + "/missing"), wxS("URLPrefix2"), value));
    EXPECT_FALSE(ConfigOverride::ReadValue(wxString::FromUTF8(home.Path()), wxS("URLPrefix2"), value));
    // About 70 000 bytes: refused even though the key is on the first line.
    const std::string big = Write("big", "URLPrefix2=https://a.example/\n# " + std::string(70000, 'x') + "\n");
    EXPECT_FALSE(ConfigOverride::ReadValue(wxString::FromUTF8(big), wxS("URLPrefix2"), value));
    // A FIFO would block a plain open until a writer appears.
    const std::string fifo = home.Path() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_FALSE(ConfigOverride::ReadValue(wxString::FromUTF8(fifo), wxS("URLPrefix2"), value));
}
