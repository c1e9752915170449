// The lists as a screen reader that was running before the vault opened
// reads them (tests/ui/main/follow_lists.py, a process of its own that follows
// the program's events), under an accessibility bus.

#include "tests/support/TestFiles.h"
#include "tests/ui/export/OpenedVault.h"
#include "tests/ui/support/AppFixture.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/app/App.h"
#include "ui/app/VaultLock.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/open/Frameopen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <wx/listctrl.h>
#include <wx/process.h>
#include <wx/stream.h>

#include <string>

namespace {

const std::string Email = "owner@example.com";
const std::string Password = "Correct Horse Battery";
constexpr size_t Sites = 7;
constexpr long SiteColumns = 6;
// Opens and locks one after another; a reader that missed the rows of some
// opens misses them within these.
constexpr int Opens = 12;

// The program as it starts (the open window over the main window) with a
// reader already running beside it.
class RunningReaderTest : public AppFixture {
protected:
    void SetUp() override
    {
        Frameopen::Install(app());
        AppFixture::SetUp();
        ASSERT_TRUE(RunUntil([this] { return app().frameopen && app().frameopen->IsShownOnScreen(); }));
        const VaultGenerator generator(Email, Password, Sites);
        m_dataFile = home.Path() + "/sample_tsn.xml";
        WriteBytes(m_dataFile, generator.DataFile(VaultForm::Xml));
        StartReader();
    }

    void TearDown() override
    {
        StopReader();
        AppFixture::TearDown();
    }

    // The reader's answer to command, read while the event loop serves its
    // questions; an empty object when it gave none within 20 s.
    nlohmann::json Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        m_reader->GetOutputStream()->Write(line.data(), line.size());
        const std::string reply = ReplyLine();
        const nlohmann::json read = nlohmann::json::parse(reply, nullptr, false);
        EXPECT_TRUE(read.is_object()) << command << ": " << reply;
        return read.is_object() ? read : nlohmann::json::object();
    }

    static void ExpectRows(
        const nlohmann::json& tables, const char* name, long rows, long columns, const std::string& when)
    {
        ASSERT_TRUE(tables.contains(name)) << when << ": " << tables.dump();
        EXPECT_EQ(tables[name]["rows"], rows) << when << ": " << tables.dump();
        EXPECT_EQ(tables[name]["children"], rows * columns) << when << ": " << tables.dump();
    }

    std::string m_dataFile;

private:
    void StartReader()
    {
        m_reader = new wxProcess();
        m_reader->Redirect();
        m_reader->Bind(wxEVT_END_PROCESS, [this](wxProcessEvent&) { m_readerEnded = true; });
        const std::string command =
            "/usr/bin/python3 " FOBBET_SOURCE_DIR "/follow_lists.py " + std::to_string(getpid()) + " Sites Groups";
        ASSERT_GT(wxExecute(wxString::FromUTF8(command), wxEXEC_ASYNC, m_reader), 0);
        ASSERT_EQ(ReplyLine(), R"({"ready": true})");
    }

    // The reader ends at the end of its input; one that does not is killed,
    // and its process object then goes with it.
    void StopReader()
    {
        if (!m_reader)
            return;
        m_reader->CloseOutput();
        if (!RunUntil([this] { return m_readerEnded; })) {
            wxProcess::Kill(static_cast<int>(m_reader->GetPid()), wxSIGKILL);
            if (!RunUntil([this] { return m_readerEnded; })) {
                m_reader->Detach();
                m_reader = nullptr;
                return;
            }
        }
        delete m_reader;
        m_reader = nullptr;
    }

    std::string ReplyLine()
    {
        std::string line;
        bool complete = false;
        RunUntil(
            [&] {
                while (!complete && m_reader->IsInputAvailable()) {
                    const int c = m_reader->GetInputStream()->GetC();
                    complete = c == '\n' || c == wxEOF;
                    if (!complete)
                        line += static_cast<char>(c);
                }
                return complete || m_readerEnded;
            },
            std::chrono::seconds(20));
        return line;
    }

    wxProcess* m_reader = nullptr;
    bool m_readerEnded = false;
};

// The reader has looked at the main window's empty lists while the open
// window was up; after each open its first look finds every row the list
// shows, in the tables it kept and in the ones it finds again, and after
// each lock none. What it was last told the keyboard is on is still there to
// be read: a list emptied or refilled drops the cells it gave out.
TEST_F(RunningReaderTest, AReaderRunningBeforeTheOpenReadsTheRowsAtOnce)
{
    ExpectRows(Ask("look"), "Sites", 0, SiteColumns, "before the open");
    for (int open = 0; open < Opens; ++open) {
        ASSERT_TRUE(OpenDataFile(app(), m_dataFile, Email, Password));
        ASSERT_EQ(frame().siteList->GetItemCount(), static_cast<int>(Sites));
        const long groups = frame().groupList->GetItemCount();
        const nlohmann::json opened = Ask("read");
        for (const char* tables : {"kept", "found"}) {
            const std::string when = "open " + std::to_string(open) + ", " + tables;
            ExpectRows(opened[tables], "Sites", static_cast<long>(Sites), SiteColumns, when);
            ExpectRows(opened[tables], "Groups", groups, 2, when);
        }
        EXPECT_FALSE(opened["focus"].contains("error")) << "open " << open << ": " << opened["focus"].dump();

        app().vaultLock->Lock();
        ASSERT_TRUE(RunUntil([this] { return app().frameopen != nullptr; }));
        const nlohmann::json locked = Ask("read");
        ExpectRows(locked["found"], "Sites", 0, SiteColumns, "lock " + std::to_string(open));
        EXPECT_FALSE(locked["focus"].contains("error")) << "lock " << open << ": " << locked["focus"].dump();
        if (HasFailure())
            return;
    }
}

}  // namespace
