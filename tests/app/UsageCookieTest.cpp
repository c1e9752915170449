/*
 * Checks UpdateUsageCookie, which keeps a cookie and a run count both in a file in the state
 * folder and in the trackingcookie and trackingruns properties. Each test calls it with the file
 * name tessarinfobbet.id, then compares three things: the two properties, the file's bytes, and
 * the diagnostics the fixture collected. The file holds cookie=count with no line ending. A
 * readable count is raised by one and written back. A count that cannot be read is reported, the
 * file is left as it is, and the runs property ends at zero.
 */
#include "app/UsageCookie.h"

#include "app/Properties.h"
#include "platform/XdgPaths.h"
#include "tests/support/DiagnosticsFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

class UsageCookieTest : public DiagnosticsFixture {
protected:
    // No separator is added, so this path matches the written file only when StateFolder's text
    // already ends with one.
    std::string CookiePath() const { return XdgPaths::StateFolder().utf8_string() + "tessarinfobbet.id"; }
    std::string Cookie() const { return properties.GetString(wxS("trackingcookie"), NO_DEFAULT).utf8_string(); }
    // GetLong's result is narrowed to int32_t; the largest count these tests expect is 2147483647.
    int32_t Runs() const { return properties.GetLong(wxS("trackingruns")); }

    Properties properties;
};

}  // namespace

TEST_F(UsageCookieTest, FirstRunMakesAPrivateCookieAndLaterRunsCount)
{
    // This is read before the call, so the cookie's first number must be a timestamp no earlier
    // than the start of the test.
    const long before = static_cast<long>(std::time(nullptr));
    UpdateUsageCookie(wxS("tessarinfobbet.id"), properties);

    const std::string cookie = Cookie();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(cookie, parts, std::regex("([0-9]+)_([0-9]+)"))) << cookie;
    EXPECT_LE(before, std::stol(parts[1]));
    // The second number must also fit in 0..32767.
    EXPECT_LE(std::stol(parts[2]), 32767);
    EXPECT_EQ(1, Runs());
    EXPECT_EQ(cookie + "=1", ReadBytes(CookiePath()));
    struct stat info {};
    ASSERT_EQ(0, stat(CookiePath().c_str(), &info));
    // Masking with 07777 keeps the permission and special bits only, so the file must be exactly
    // owner read and write.
    EXPECT_EQ(0600u, info.st_mode & 07777);

    // The second run finds the file: the cookie is kept, and the count goes from 1 to 2 in both
    // the property and the file.
    UpdateUsageCookie(wxS("tessarinfobbet.id"), properties);
    EXPECT_EQ(cookie, Cookie());
    EXPECT_EQ(2, Runs());
    EXPECT_EQ(cookie + "=2", ReadBytes(CookiePath()));
    EXPECT_TRUE(Collected().empty());
}

TEST_F(UsageCookieTest, ExistingFiles)
{
    struct Case {
        std::string content;
        std::string cookie;
        int32_t runs;
        std::string after;
        std::string report;
    };
    const std::string convert = "Could not convert cookie numruns value filename=";
    // The cookie is the text before the first '=' ("a=b=3" gives "a"), or all of the text when
    // there is none. Only a count that is exactly decimal digits within int32 is accepted: a
    // trailing newline, an empty count or 99999999999 is reported. 2147483647 is read but not
    // raised, and nothing is reported. Bytes that are not UTF-8 leave an empty cookie.
    const Case cases[] = {
        {"123_456=7", "123_456", 8, "123_456=8", ""},
        {"a=b=3", "a", 0, "a=b=3", convert},
        {"123_456=seven", "123_456", 0, "123_456=seven", convert},
        {"123_456=7\n", "123_456", 0, "123_456=7\n", convert},
        {"123_456=", "123_456", 0, "123_456=", convert},
        {"no equals sign", "no equals sign", 0, "no equals sign", convert},
        {"123_456=99999999999", "123_456", 0, "123_456=99999999999", convert},
        {"123_456=2147483647", "123_456", 2147483647, "123_456=2147483647", ""},
        {"\xFF\xFE=1", "", 0, "\xFF\xFE=1", convert},
    };
    for (const Case& c : cases) {
        // This clears the previous case's reports, so Collected holds only this case's reports.
        Diagnostics::Instance().ClearCollected();
        // Binary mode with truncation makes the file exactly c.content, with no newline added or
        // translated.
        std::ofstream(CookiePath(), std::ios::binary | std::ios::trunc) << c.content;
        UpdateUsageCookie(wxS("tessarinfobbet.id"), properties);
        EXPECT_EQ(c.cookie, Cookie()) << c.content;
        EXPECT_EQ(c.runs, Runs()) << c.content;
        EXPECT_EQ(c.after, ReadBytes(CookiePath())) << c.content;
        const std::vector<std::string> expected = c.report.empty()
            ? std::vector<std::string>{}
            : std::vector<std::string>{"_TSMSG_error_TSMSG_" + c.report + CookiePath() + "_TSMSG_"};
        EXPECT_EQ(expected, Collected()) << c.content;
    }
}

TEST_F(UsageCookieTest, UnusableFilesAreReported)
{
    // An empty file makes the read fail twice (zero length, then the cookie read), and the stale
    // values set below are cleared to "" and 0.
    std::ofstream(CookiePath(), std::ios::trunc).close();
    properties.SetString(wxS("trackingcookie"), wxS("stale"));
    properties.SetLong(wxS("trackingruns"), 5);
    UpdateUsageCookie(wxS("tessarinfobbet.id"), properties);
    EXPECT_EQ("", Cookie());
    EXPECT_EQ(0, Runs());
    EXPECT_EQ((std::vector<std::string>{
                  "_TSMSG_error_TSMSG_ReadFileToBuffer() : Zero file length for file=" + CookiePath() + "_TSMSG_",
                  "_TSMSG_error_TSMSG_Could not read cookie file filename=" + CookiePath() + "_TSMSG_"}),
        Collected());

    // No private state folder: nothing is written anywhere else.
    Diagnostics::Instance().ClearCollected();
    // A plain file named as XDG_STATE_HOME means no state folder can be made. The report then
    // names only the bare file name, and no file appears anywhere else.
    const std::string blocked = home.Path() + "/blocked";
    std::ofstream(blocked) << "x";
    ScopedEnv state("XDG_STATE_HOME", blocked.c_str());
    UpdateUsageCookie(wxS("tessarinfobbet.id"), properties);
    EXPECT_EQ(0, Runs());
    EXPECT_EQ(
        std::vector<std::string>{"_TSMSG_error_TSMSG_Could not create cookie file filename=tessarinfobbet.id_TSMSG_"},
        Collected());
}
