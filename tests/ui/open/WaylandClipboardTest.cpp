// The clipboard as other programs on a Wayland desktop see it: the program
// runs with GDK_BACKEND=wayland on a headless sway (tests/support/
// run-under-sway.sh), opens a data file, copies passwords after a key press
// typed through the compositor (wtype: a compositor takes the clipboard only
// from a client that had an input event, as a user's copy always follows one),
// and wl-paste, a client of its own, reads them back; then the two-minute
// clear. A copy the compositor refused is reported as failed.

#include "tests/ui/open/OpenWindowFixture.h"

#include "tests/support/TestFiles.h"
#include "tools/generator/VaultGenerator.h"
#include "ui/main/Frame.h"
#include "ui/main/SecretClipboard.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/SiteListCtrl.h"

#include <gdk/gdkwayland.h>
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <cstdlib>
#include <string>

namespace {

class WaylandClipboardTest : public OpenWindowFixture {
protected:
    // Runs command (with a time limit) on a thread of its own while this one
    // serves the clipboard requests it makes; its standard output.
    std::string Run(const std::string& command) { return RunCommand("timeout 10 " + command + " 2>/dev/null"); }

    void SelectRows(const std::vector<long>& rows)
    {
        SiteListCtrl& sites = *frame().siteList;
        sites.SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        for (const long row : rows)
            sites.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    // A key pressed on a keyboard (Shift, from wtype's virtual keyboard), then
    // Copy Password while that keyboard is still there: the compositor tells
    // the program that the clipboard is now ours through the keyboard's
    // focus, and a keyboard that is gone takes the focus with it.
    void PressCopyPassword()
    {
        Run("swaymsg '[title=\"^Tessarin Fobbet\"] focus'");
        Run("sh -c '(wtype -s 200 -M shift -s 200 -m shift -s 2000 >/dev/null 2>&1 &) ; sleep 0.6'");
        dialogs.SetNextAnswer(wxID_OK);
        ChooseMenuItem(wxS("Edit"), wxS("Copy Password"));
        ASSERT_EQ(dialogs.shown.back().caption, wxS("Your Data Was Copied to the Clipboard"));
    }

    // The two minutes are up: what the clipboard timer then does.
    void ClearAfterTwoMinutes()
    {
        app().lastCopyTime -= std::chrono::seconds(120);
        app().clipboardTimer->Notify();
    }
};

TEST_F(WaylandClipboardTest, CopiedPasswordsArePastedByOtherProgramsUntilTheClear)
{
    ASSERT_TRUE(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) << "run under tests/support/run-under-sway.sh";
    const VaultGenerator vault("wayland@example.com", "wayland password", 6);
    const std::string path = HomeFile("vault.xml");
    WriteBytes(path, vault.DataFile(VaultForm::Xml));
    FillIn(vault.Email(), "wayland password");
    ChooseFile(path);
    PressOpen();
    ASSERT_TRUE(WaitUntilClosed());

    const SiteRows& rows = frame().siteList->rows;
    ASSERT_GE(rows.Count(), 3u);
    std::string expected;
    for (const long row : {0L, 1L, 2L})
        expected += (expected.empty() ? "" : "\n") + std::string(SiteFacts::Password(rows.Site(row)));
    SelectRows({0, 1, 2});

    // Before any input of ours the compositor refuses the offer: the copy
    // says it failed, and other programs find nothing.
    Run("swaymsg '[title=\"^Tessarin Fobbet\"] focus'");
    dialogs.SetNextAnswer(wxID_OK);
    ChooseMenuItem(wxS("Edit"), wxS("Copy Password"));
    EXPECT_EQ(dialogs.shown.back().caption, wxS("Data Was Not Copied to the Clipboard"));
    EXPECT_EQ(Run("wl-paste --no-newline"), "");

    PressCopyPassword();
    EXPECT_EQ(Run("wl-paste --no-newline"), expected);
    const std::string types = Run("wl-paste --list-types");
    EXPECT_NE(types.find("x-kde-passwordManagerHint"), std::string::npos) << types;
    EXPECT_NE(types.find("text/plain;charset=utf-8"), std::string::npos) << types;
    EXPECT_EQ(Run("wl-paste --no-newline --type x-kde-passwordManagerHint"), "secret");

    ClearAfterTwoMinutes();
    EXPECT_EQ(Run("wl-paste --no-newline"), "");

    // Line ends as typed on Windows, and a lone carriage return, arrive as
    // they were copied.
    Run("sh -c '(wtype -s 200 -M shift -s 200 -m shift -s 2000 >/dev/null 2>&1 &) ; sleep 0.6'");
    const std::string windowsText = "first line\r\nsecond\rthird\n";
    ASSERT_TRUE(SecretClipboard::Put(wxString::FromUTF8(windowsText)));
    EXPECT_EQ(Run("wl-paste --no-newline"), windowsText);
    EXPECT_EQ(Run("wl-paste --no-newline --type x-kde-passwordManagerHint"), "secret");

    // What another program copied since stays.
    PressCopyPassword();
    EXPECT_EQ(Run("wl-paste --no-newline"), expected);
    Run("wl-copy 'copied elsewhere'");
    EXPECT_TRUE(RunUntil([this] { return Run("wl-paste --no-newline") == "copied elsewhere"; }));
    ClearAfterTwoMinutes();
    EXPECT_EQ(Run("wl-paste --no-newline"), "copied elsewhere");
    Run("wl-copy --clear");
}

}  // namespace
