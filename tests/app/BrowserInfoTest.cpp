/*
 * Tests the browser helpers against a controlled PATH. A shell script under the desktop opener's
 * name records the arguments it gets. Message boxes are captured through MessageBoxSeam as
 * "caption|text|icon" strings, and reports come from the diagnostics fixture. The PATH folder's
 * name holds a blank, so the helpers must cope with spaces in executable paths.
 */
#include "app/BrowserInfo.h"

#include "app/MessageBoxSeam.h"
#include "tests/support/DiagnosticsFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

void WriteExecutable(const std::string& path, const std::string& script)
{
    // Truncation replaces any earlier script of the same name, and mode 0700 makes it executable.
    std::ofstream(path, std::ios::trunc) << script;
    chmod(path.c_str(), 0700);
}

bool WaitForFile(const std::string& path)
{
    // Polls every 10 ms for up to about 10 seconds, because the opener runs as a separate process
    // and its output appears some time after the call returns.
    for (int i = 0; i < 1000; ++i) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class BrowserInfoTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        bin = home.Path() + "/bin with blank";
        mkdir(bin.c_str(), 0700);
        // The icon is stored as its integer value, so an expected entry ends in "|0" for the
        // warning-style box checked below.
        MessageBoxSeam::SetHandler([this](const wxString& caption, const wxString& text, MessageIcon icon) {
            boxes.push_back(
                caption.utf8_string() + "|" + text.utf8_string() + "|" + std::to_string(static_cast<int>(icon)));
        });
    }
    void TearDown() override
    {
        MessageBoxSeam::SetHandler(nullptr);
        DiagnosticsFixture::TearDown();
    }

    std::string bin;
    std::vector<std::string> boxes;
};

}  // namespace

// The URL reaches the opener as one argument, untouched by any shell.
TEST_F(BrowserInfoTest, UrlGoesToTheDesktopOpenerAsOneArgument)
{
    const std::string out = home.Path() + "/arguments";
    // The script writes to a ".part" file and then renames it, so WaitForFile only sees the output
    // once it is complete.
    WriteExecutable(bin + "/xdg-open",
        "#!/bin/sh\n"
        "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$FOBBET_TEST_OUT.part\"\n"
        "mv \"$FOBBET_TEST_OUT.part\" \"$FOBBET_TEST_OUT\"\n");
    ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
    ScopedEnv outVariable("FOBBET_TEST_OUT", out.c_str());

    // The URL holds quotes, blanks, a command substitution, backticks, a pipe and an ampersand. If
    // any shell interpreted it, a file named "pwned" would appear in the current folder, and the
    // test checks for that file.
    const std::string url = "https://tessarin.example/help?a=1&b='x y';$(touch pwned)`id`|\"q\"";
    EXPECT_TRUE(OpenUrlInBrowser(wxString::FromUTF8(url)));
    ASSERT_TRUE(WaitForFile(out));
    // Exactly one argument arrives, and it equals the URL byte for byte.
    EXPECT_EQ("1\n[" + url + "]\n", ReadBytes(out));
    EXPECT_NE(0, access("pwned", F_OK));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Collected().empty());
}

TEST_F(BrowserInfoTest, WithoutAnOpenerTheUserIsGivenTheUrl)
{
    // PATH holds only the empty bin folder, so no opener is found. The call still returns true
    // once the user has been shown the URL, and the "%d" shows the URL is not used as a format
    // string.
    ScopedEnv path("PATH", bin.c_str());
    const std::string url = "https://tessarin.example/signup %d";
    EXPECT_TRUE(OpenUrlInBrowser(wxString::FromUTF8(url)));
    EXPECT_EQ(
        std::vector<std::string>{
            "_TSMSG_warning_TSMSG_wxLaunchDefaultBrowser failed - asking the user to open manually url=" + url +
            "_TSMSG_"},
        Collected());
    EXPECT_EQ(
        std::vector<std::string>{
            "Could Not Automatically Open Your Browser|We could not automatically open your browser and "
            "navigate to a URL.\nPlease open your browser and visit the following URL:\n\n" +
            url + "|0"},
        boxes);
}

TEST_F(BrowserInfoTest, ChromeIsLookedForOnThePath)
{
    const std::string other = home.Path() + "/other";
    mkdir(other.c_str(), 0700);
    // The PATH has a folder without the browser and an empty entry before bin.
    ScopedEnv path("PATH", (other + "::" + bin).c_str());
    BrowserInfo info;
    EXPECT_FALSE(info.chromeInstalled);
    EXPECT_TRUE(info.ieVersion.empty());
    EXPECT_TRUE(info.ffVersion.empty());

    // A file of the right name that is not executable does not count.
    std::ofstream(bin + "/chromium") << "not executable";
    EXPECT_FALSE(BrowserInfo().chromeInstalled);
    WriteExecutable(bin + "/chromium", "#!/bin/sh\n");
    EXPECT_TRUE(BrowserInfo().chromeInstalled);
}
