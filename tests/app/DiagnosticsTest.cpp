/*
 * Tests the Diagnostics singleton. Reports are collected as entries of the form seconds,
 * separator, type, separator, text, separator. The fixture's Collected() compares them without the
 * seconds prefix. A debugger probe plus a prompt replaces collection, an optional debug log is
 * written in the state folder, and the collect lock is checked for behaviour across threads. Each
 * test starts from the fixture's fresh home and empty collection.
 */
#include "app/Diagnostics.h"

#include "platform/XdgPaths.h"
#include "tests/support/DiagnosticsFixture.h"
#include "tests/support/TestFiles.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

struct Prompt {
    std::string caption;
    std::string text;
};

class DiagnosticsTest : public DiagnosticsFixture {
protected:
    std::string LogPath() const { return Diagnostics::DebugLogPath().utf8_string(); }

    // The probe always reports a debugger. With withPrompt, the prompt records each caption and
    // text and returns false, after which nothing is collected either.
    void AttachDebugger(bool withPrompt)
    {
        Diagnostics::Instance().SetDebuggerProbe([] { return true; });
        if (!withPrompt)
            return;
        Diagnostics::Instance().SetDebugPrompt([this](const wxString& caption, const wxString& text) {
            prompts.push_back({caption.utf8_string(), text.utf8_string()});
            return false;
        });
    }

    std::vector<Prompt> prompts;
};

}  // namespace

TEST_F(DiagnosticsTest, ReportsAreCollectedWithSecondsTypeAndText)
{
    // A true condition reports nothing, so only four entries are expected; an empty text still
    // gets its closing separator.
    ReportError(true, wxS("holds"));
    ReportError(false, wxS("failed check"));
    ReportWarning(wxS("odd value"));
    ReportInfo(wxString::FromUTF8("note é"));
    CollectMessage(wxS("custom"), wxString());

    const std::vector<std::string> expected = {
        "_TSMSG_error_TSMSG_failed check_TSMSG_",
        "_TSMSG_warning_TSMSG_odd value_TSMSG_",
        "_TSMSG_info_TSMSG_note é_TSMSG_",
        "_TSMSG_custom_TSMSG__TSMSG_",
    };
    EXPECT_EQ(expected, Collected());
    // strtol reads the leading decimal seconds and stops at the first non-digit, leaving end at
    // the separator. A value under a day shows the count starts at the first report.
    for (const wxString& entry : Diagnostics::Instance().CollectedMessages()) {
        const std::string text = entry.utf8_string();
        char* end = nullptr;
        const long seconds = std::strtol(text.c_str(), &end, 10);
        EXPECT_GE(seconds, 0);
        EXPECT_LT(seconds, 24 * 3600) << "seconds count from the first report, not from 1970";
        EXPECT_EQ(std::string("_TSMSG_"), std::string(end, 7));
    }
}

TEST_F(DiagnosticsTest, TakeCollectedTextJoinsAndEmptiesTheList)
{
    ReportError(false, wxS("a"));
    ReportWarning(wxS("b"));
    const std::string joined = Diagnostics::Instance().TakeCollectedText().utf8_string();
    EXPECT_NE(std::string::npos, joined.find("_TSMSG_error_TSMSG_a_TSMSG_"));
    EXPECT_NE(std::string::npos, joined.find("_TSMSG_warning_TSMSG_b_TSMSG_"));
    EXPECT_TRUE(Collected().empty());
    // After the first take emptied the list, a second take gives empty text.
    EXPECT_TRUE(Diagnostics::Instance().TakeCollectedText().empty());
}

TEST_F(DiagnosticsTest, WithADebuggerErrorsAndWarningsAskAndInfoIsDropped)
{
    // Error and warning go to the prompt, info is dropped, and the true-condition error reports
    // nothing, so exactly two prompts are made.
    AttachDebugger(true);
    ReportError(false, wxS("bad"));
    ReportWarning(wxS("odd"));
    ReportInfo(wxS("note"));
    ReportError(true, wxS("fine"));

    ASSERT_EQ(2u, prompts.size());
    EXPECT_EQ("ERROR MSG OCCURRED", prompts[0].caption);
    EXPECT_EQ("bad\r\n\r\nCLICK 'OK' TO DEBUG OR 'CANCEL' TO IGNORE", prompts[0].text);
    EXPECT_EQ("WARNING MSG OCCURRED", prompts[1].caption);
    EXPECT_EQ("odd\r\n\r\nCLICK 'OK' TO DEBUG OR 'CANCEL' TO IGNORE", prompts[1].text);
    EXPECT_TRUE(Collected().empty());
}

TEST_F(DiagnosticsTest, WithADebuggerButNoPromptReportsAreCollected)
{
    // A debugger with no prompt set falls back to ordinary collection.
    AttachDebugger(false);
    ReportError(false, wxS("bad"));
    ReportWarning(wxS("odd"));
    const std::vector<std::string> expected = {"_TSMSG_error_TSMSG_bad_TSMSG_", "_TSMSG_warning_TSMSG_odd_TSMSG_"};
    EXPECT_EQ(expected, Collected());
}

TEST_F(DiagnosticsTest, DebugLogIsWrittenOnlyWithTheSwitch)
{
    ReportError(false, wxS("before"));
    // Before SetDebugLog(true), no log file exists.
    EXPECT_NE(0, access(LogPath().c_str(), F_OK));

    Diagnostics::Instance().SetDebugLog(true);
    ReportError(false, wxS("first"));
    ReportWarning(wxString::FromUTF8("zweite Zeile ü"));
    Diagnostics::Instance().SetDebugLog(false);
    ReportInfo(wxS("after"));

    // Each log line is the type followed directly by the text. "after" is missing because the log
    // was switched off, yet all four reports were collected.
    EXPECT_EQ("errorfirst\nwarningzweite Zeile ü\n", ReadBytes(LogPath()));
    EXPECT_EQ(0600u, ModeOf(LogPath()));
    EXPECT_EQ(0700u, ModeOf(XdgPaths::StateFolder().utf8_string()));
    EXPECT_EQ(4u, Collected().size());
}

TEST_F(DiagnosticsTest, DebugLogReplacesAnOldLogAndMakesItPrivate)
{
    const std::string path = LogPath();
    // A world-readable log left from an earlier run must be replaced, not appended to, and
    // narrowed to 0600.
    std::ofstream(path) << "stale content from an earlier run\n";
    chmod(path.c_str(), 0644);

    Diagnostics::Instance().SetDebugLog(true);
    ReportInfo(wxS("fresh"));

    EXPECT_EQ("infofresh\n", ReadBytes(path));
    EXPECT_EQ(0600u, ModeOf(path));
}

TEST_F(DiagnosticsTest, DebugLogThatCannotBeOpenedStaysClosed)
{
    const std::string stateHome = home.StateHome();
    // A plain file where the state home should be makes the state folder impossible to create, so
    // the log stays closed while reports are still collected.
    std::ofstream(stateHome) << "a file where the folder should be";
    Diagnostics::Instance().SetDebugLog(true);
    ReportError(false, wxS("still collected"));
    EXPECT_EQ(std::vector<std::string>{"_TSMSG_error_TSMSG_still collected_TSMSG_"}, Collected());
}

// The report sender holds the collect lock for the whole send; a report made
// meanwhile on the same thread must go through, even while a report from
// another thread waits for the send.
TEST_F(DiagnosticsTest, ReportsDuringASendNeitherBlockNorDeadlock)
{
    // The watchdog aborts the whole process if the body has not finished within about 10 seconds,
    // turning a deadlock into a failure instead of a hang.
    std::atomic<bool> finished{false};
    std::thread watchdog([&finished] {
        for (int i = 0; i < 100 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!finished) {
            std::fprintf(stderr, "reporting deadlocked\n");
            std::abort();
        }
    });
    std::thread other;
    {
        // This thread holds the collect lock as a sender would. Its own reports below must still
        // be collected rather than block.
        auto lock = Diagnostics::Instance().LockCollected();
        Diagnostics::Instance().TakeCollectedText();
        ReportError(false, wxS("during send"));
        // The other thread's report has to wait for the lock, so after 50 ms it is still absent
        // from the two expected entries.
        other = std::thread([] { ReportError(false, wxS("other thread")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ReportError(false, wxS("still during send"));
        const std::vector<std::string> expected = {
            "_TSMSG_error_TSMSG_during send_TSMSG_", "_TSMSG_error_TSMSG_still during send_TSMSG_"};
        EXPECT_EQ(expected, Collected());
    }
    other.join();
    finished = true;
    watchdog.join();
    // Once the lock is released, the waiting report is added, giving three.
    EXPECT_EQ(3u, Collected().size());
}
