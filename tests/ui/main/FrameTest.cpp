/*
 * Tests the main window through AppFixture. They cover which commands are enabled before and after
 * a vault opens, menus, accelerators and help texts, the toolbar order, the pane splitters and
 * their check tools, and the About and Help commands. Real key presses sent through
 * wxUIActionSimulator check focus and the editing keys. FrameEventsTest swaps the open and export
 * windows for plain frames and sends completion messages straight into Frame::Events, checking
 * what stays staged in the properties and which windows close.
 */
#include "ui/main/Frame.h"

#include "crypto/VaultCrypto.h"
#include "messaging/wxEVENT.h"
#include "tests/support/ScopedEnv.h"
#include "tests/ui/support/AppFixture.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/progress/Frameprogress.h"
#include "vault/VaultData.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class FrameTest : public AppFixture {
protected:
    wxToolBar& Tools() { return *frame().toolbar; }
    // The on or off state of a check tool.
    bool Checked(int tool) { return Tools().GetToolState(tool); }
    // Looks up the item by menu title and label; FindItem gives null for an unknown id, which the
    // later ASSERT_NE catches.
    wxMenuItem* Item(const wxString& menu, const wxString& label)
    {
        return frame().GetMenuBar()->FindItem(MenuItemId(menu, label));
    }
};

// Commands that need a vault start disabled, the rest enabled; EnableDataCommands(true) then turns
// every one on.
TEST_F(FrameTest, DataCommandsAreDisabledUntilAVaultIsOpen)
{
    struct Entry {
        const char* menu;
        const char* label;
        bool enabled;
    };
    const Entry items[] = {
        {"File", "Open Encrypted Data...", true},
        {"File", "Lock", false},
        {"File", "Export...", false},
        {"File", "Exit", true},
        {"Edit", "Copy Username", false},
        {"Edit", "Copy Password", false},
        {"Edit", "Copy Url", false},
        {"Edit", "Copy Notes", false},
        {"Edit", "Copy Site Name", false},
        {"Edit", "Copy Group Name", false},
        {"View", "Reveal Passwords", true},
        {"View", "Toggle Toolbar", true},
        {"View", "Toggle Groups Pane", true},
        {"View", "Toggle Notes Pane", true},
        {"View", "Toggle Details Pane", true},
        {"Help", "Help", true},
        {"Help", "Report a Problem", true},
        {"Help", "Offer a Suggestion", true},
        {"Help", "About", true},
    };
    for (const Entry& e : items)
        EXPECT_EQ(Item(e.menu, e.label)->IsEnabled(), e.enabled) << e.label;
    // Within the tool id range, tools below ID_TOOL_COPY_USERNAME are expected to be enabled and
    // the copy tools disabled; the refresh id is skipped.
    for (int tool = FBframe::ID_TOOL_OPEN; tool <= FBframe::ID_TOOL_COPY_GROUP_NAME; ++tool) {
        if (tool == FBframe::ID_TOOL_REFRESH)
            continue;
        EXPECT_EQ(Tools().GetToolEnabled(tool), tool < FBframe::ID_TOOL_COPY_USERNAME) << tool;
    }
    // The lock tool and the search box are checked on their own, and both start disabled.
    EXPECT_FALSE(Tools().GetToolEnabled(FBframe::ID_TOOL_LOCK));
    EXPECT_FALSE(frame().searchCtrl->IsEnabled());

    frame().EnableDataCommands(true);
    // Every listed item, including those already enabled before, must be enabled now.
    for (const Entry& e : items)
        EXPECT_TRUE(Item(e.menu, e.label)->IsEnabled()) << e.label;
    EXPECT_TRUE(Tools().GetToolEnabled(FBframe::ID_TOOL_COPY_GROUP_NAME));
    EXPECT_TRUE(Tools().GetToolEnabled(FBframe::ID_TOOL_LOCK));
    EXPECT_TRUE(frame().searchCtrl->IsEnabled());
}

TEST_F(FrameTest, MenusAsTheUserSeesThem)
{
    std::vector<wxString> file;
    // Separators are recorded as "---", so their positions between the items are checked too.
    for (const wxMenuItem* item : frame().menuFile->GetMenuItems())
        file.push_back(item->IsSeparator() ? wxString(wxS("---")) : item->GetItemLabelText());
    EXPECT_EQ(file,
        (std::vector<wxString>{
            wxS("Open Encrypted Data..."), wxS("Lock"), wxS("---"), wxS("Export..."), wxS("---"), wxS("Exit")}));

    struct Entry {
        const char* menu;
        const char* label;
        const char* accelerator;
        const char* help;
    };
    const Entry items[] = {
        {"File", "Lock", "Ctrl+L", "Close your vault and clear it from memory until you open it again"},
        {"File", "Export...", "Ctrl+E", "Export plain text data to your hard drive"},
        {"File", "Exit", "Ctrl+Q", "Exit the application"},
        {"Edit", "Copy Username", "Ctrl+B", "Copy the username name to the clipboard"},
        {"Edit", "Copy Password", "Ctrl+C", "Copy the password to the clipboard"},
        {"Edit", "Copy Url", "Ctrl+U", "Copy the URL to the clipboard"},
        {"Edit", "Copy Notes", "Ctrl+N", "Copy the notes to the clipboard"},
        {"Edit", "Copy Site Name", "Ctrl+S", "Copy the site name to the clipboard"},
        {"Edit", "Copy Group Name", "Ctrl+G", "Copy the group name to the clipboard"},
        {"View", "Reveal Passwords", "Ctrl+P", "Reveal passwords and display them in plain text"},
        {"View", "Toggle Toolbar", "Alt+T", "Show/Hide the toolbar"},
        {"View", "Toggle Groups Pane", "Alt+G", "Show/Hide the groups pane"},
        {"View", "Toggle Notes Pane", "Alt+N", "Show/Hide the notes pane"},
        {"View", "Toggle Details Pane", "Alt+D", "Show/Hide the details pane"},
        {"Help", "Help", "", "View help documentation"},
        {"Help", "Report a Problem", "", "Report a problem that you experienced using Tessarin"},
        {"Help", "Offer a Suggestion", "", "Offer a suggestion to make Tessarin even better"},
        {"Help", "About", "", "View application version information"},
    };
    for (const Entry& e : items) {
        const wxMenuItem* item = Item(e.menu, e.label);
        ASSERT_NE(item, nullptr) << e.label;
        // The entry returned by GetAccel is owned here; an item without an accelerator is compared
        // as an empty string.
        std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
        EXPECT_EQ(accelerator ? accelerator->ToString() : wxString(), wxString(e.accelerator)) << e.label;
        EXPECT_EQ(item->GetHelp(), wxString(e.help)) << e.label;
    }
    // Fixed ids: the copy items run from 1000 to 1005, and About uses the stock wxID_ABOUT.
    EXPECT_EQ(Item("Edit", "Copy Username")->GetId(), 1000);
    EXPECT_EQ(Item("Edit", "Copy Group Name")->GetId(), 1005);
    EXPECT_EQ(Item("Help", "About")->GetId(), wxID_ABOUT);
    // Open is not in the table above, so its accelerator is checked alone.
    EXPECT_EQ(Item("File", "Open Encrypted Data...")->GetAccel()->ToString(), wxS("Ctrl+O"));
}

TEST_F(FrameTest, ToolbarAsTheUserSeesIt)
{
    std::vector<int> tools;
    for (size_t pos = 0; pos < Tools().GetToolsCount(); ++pos) {
        const wxToolBarToolBase* tool = Tools().GetToolByPos(static_cast<int>(pos));
        // Each position is encoded as 0 for a separator, -1 for an embedded control (the search
        // box, last) and otherwise the tool id.
        tools.push_back(tool->IsSeparator() ? 0 : tool->IsControl() ? -1 : tool->GetId());
    }
    EXPECT_EQ(
        tools, (std::vector<int>{1006, 1018, 0, 1008, 1009, 1010, 1011, 0, 1012, 1013, 1014, 1015, 1016, 1017, -1}));
    EXPECT_EQ(Tools().GetToolShortHelp(FBframe::ID_TOOL_LOCK), Item("File", "Lock")->GetHelp());
    // Id 1007 is not placed on the toolbar at all.
    EXPECT_EQ(Tools().GetToolPos(1007), wxNOT_FOUND);
    EXPECT_EQ(Tools().GetToolShortHelp(1014), wxS("Copy the URL to the clipboard"));
    // For 1014 the short and long help texts differ by one word.
    EXPECT_EQ(Tools().GetToolLongHelp(1014), wxS("Copy the URL name to the clipboard"));
    // The reveal tool and the three pane tools are check tools.
    for (const int check : {1008, 1009, 1010, 1011})
        EXPECT_TRUE(Tools().FindById(check)->CanBeToggled()) << check;
    EXPECT_EQ(frame().searchCtrl->GetSize().GetWidth(), frame().FromDIP(500));
}

TEST_F(FrameTest, StartUpPaneLayout)
{
    // At start the groups and notes tools are on and the details and reveal tools off, matching
    // the splitters below.
    EXPECT_TRUE(Checked(1009));
    EXPECT_TRUE(Checked(1010));
    EXPECT_FALSE(Checked(1011));
    EXPECT_FALSE(Checked(1008));
    EXPECT_FALSE(frame().PasswordsShown());
    EXPECT_TRUE(frame().outerSplitter->IsSplit());
    EXPECT_TRUE(frame().middleSplitter->IsSplit());
    // The inner splitter is unsplit and shows only the notes panel, since details starts hidden.
    EXPECT_FALSE(frame().innerSplitter->IsSplit());
    EXPECT_EQ(frame().innerSplitter->GetWindow1(), frame().notesPanel);
    EXPECT_FALSE(frame().repromptBar->IsShown());

    // The first idle event places the sashes.
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(frame().outerSplitter->GetSashPosition(), frame().FromDIP(220));
    const int bottomHeight =
        frame().middleSplitter->GetClientSize().GetHeight() - frame().middleSplitter->GetSashPosition();
    // The bottom area's height may differ from 250 DIP by up to one sash width.
    EXPECT_NEAR(bottomHeight, frame().FromDIP(250), frame().middleSplitter->GetSashSize());
    // Nothing reported through the fixture's collected messages means no errors came up.
    EXPECT_TRUE(Collected().empty());
}

// How each pane toggle leaves the window: which panes show and which check
// tools are on. Menu items and tools run the same command.
TEST_F(FrameTest, TogglePaneSequences)
{
    enum Pane { Groups, Notes, Details };
    // One toggle, through its tool or its View item, and which panes should be shown after it.
    struct Step {
        Pane pane;
        bool viaTool;
        bool groups, notes, details;  // shown afterwards
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    // Example: in "bottom area away", hiding notes while details is hidden unsplits the middle
    // splitter; showing details brings the bottom back with details alone, and notes then splits
    // the inner splitter.
    const Sequence sequences[] = {
        {"hide notes, then show details", {{Notes, true, true, false, false}, {Details, false, true, false, true}}},
        {"show details and hide it again", {{Details, true, true, true, true}, {Details, false, true, true, false}}},
        {"groups off and on", {{Groups, false, false, true, false}, {Groups, true, true, true, false}}},
        {"bottom area away and both panes back",
            {{Notes, false, true, false, false}, {Details, true, true, false, true}, {Notes, true, true, true, true}}},
        {"notes alone, hidden again",
            {{Notes, true, true, false, false}, {Notes, false, true, true, false}, {Notes, true, true, false, false}}},
    };
    const wxString labels[] = {wxS("Toggle Groups Pane"), wxS("Toggle Notes Pane"), wxS("Toggle Details Pane")};
    const int tools[] = {1009, 1010, 1011};

    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // Restarted for each sequence, so every one begins from the start-up layout.
        StopApp();
        ASSERT_TRUE(StartApp());
        Frame& f = frame();
        for (const Step& step : sequence.steps) {
            if (step.viaTool)
                ClickTool(tools[step.pane]);
            else
                ChooseMenuItem(wxS("View"), labels[step.pane]);

            const bool bottom = f.middleSplitter->IsSplit();
            const bool groups = f.outerSplitter->IsSplit();
            // Notes count as shown only while the bottom area is split, with the inner splitter
            // either split or showing notes as its single window; details is judged the same way.
            const bool notes = bottom && (f.innerSplitter->IsSplit() || f.innerSplitter->GetWindow1() == f.notesPanel);
            const bool details =
                bottom && (f.innerSplitter->IsSplit() || f.innerSplitter->GetWindow1() == f.detailsPanel);
            EXPECT_EQ(groups, step.groups);
            EXPECT_EQ(notes, step.notes);
            EXPECT_EQ(details, step.details);
            // The panels must really be on screen, not just placed in the splitter.
            EXPECT_EQ(f.notesPanel->IsShownOnScreen(), step.notes);
            EXPECT_EQ(f.detailsPanel->IsShownOnScreen(), step.details);
            EXPECT_EQ(Checked(1009), step.groups);
            EXPECT_EQ(Checked(1010), step.notes);
            EXPECT_EQ(Checked(1011), step.details);
        }
    }
    EXPECT_TRUE(Collected().empty());
}

TEST_F(FrameTest, ToggleToolbarTwiceRestoresItWithItsChecks)
{
    // A stored email and derived key let the reprompt accept "pw" when 1008 is clicked, as
    // PasswordsShown confirms at the end.
    app().properties.SetString(wxS("email"), wxS("a@b.c"));
    app().properties.SetString(wxS("keyhex"), DeriveKeyHex(wxS("a@b.c"), wxS("pw")));
    dialogs.SetNextAnswer([](wxDialog& dialog) {
        static_cast<wxPasswordEntryDialog&>(dialog).SetValue(wxS("pw"));
        return wxID_OK;
    });
    ClickTool(1008);
    ClickTool(1009);
    ChooseMenuItem(wxS("View"), wxS("Toggle Toolbar"));
    // A hidden toolbar is detached from the frame but kept, and the splitter then fills the whole
    // client area.
    EXPECT_EQ(frame().GetToolBar(), nullptr);
    EXPECT_FALSE(frame().toolbar->IsShown());
    EXPECT_EQ(frame().outerSplitter->GetSize(), frame().GetClientSize());

    ChooseMenuItem(wxS("View"), wxS("Toggle Toolbar"));
    EXPECT_EQ(frame().GetToolBar(), frame().toolbar);
    EXPECT_TRUE(frame().toolbar->IsShown());
    EXPECT_EQ(frame().outerSplitter->GetSize(), frame().GetClientSize());
    // The check states set before hiding, 1008 on and 1009 off, survive the round trip.
    EXPECT_TRUE(Checked(1008));
    EXPECT_FALSE(Checked(1009));
    EXPECT_TRUE(Checked(1010));
    EXPECT_FALSE(Checked(1011));
    EXPECT_TRUE(frame().PasswordsShown());
}

TEST_F(FrameTest, AboutBoxNamesTheVersionAndWidensTheYear)
{
    dialogs.SetNextAnswer(wxID_OK);
    ChooseMenuItem(wxS("Help"), wxS("About"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, wxS("About Tessarin Fobbet"));
    EXPECT_TRUE(dialogs.shown[0].text.StartsWith(wxS("Tessarin Fobbet\nVersion 1.70.1 ")));
    EXPECT_NE(dialogs.shown[0].text.Find(wxString::Format(wxS(" 2009-%d "), wxDateTime::Now().GetYear())), wxNOT_FOUND);
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Information);
}

// Only a year with a space on each side becomes "year-to"; a year at the start, one followed by a
// period, or digits inside a longer number are left alone.
TEST(WidenYearsTest, OnlyTheYearBetweenTwoSpacesIsWidened)
{
    struct Case {
        const char* notice;
        const char* widened;
    };
    const Case cases[] = {
        {"Copyright (C) 2009 Tessarin.", "Copyright (C) 2009-2031 Tessarin."},
        {"a 2009 b 2009 c", "a 2009-2031 b 2009-2031 c"},
        {"2009 at the start", "2009 at the start"},
        {"Copyright 2009.", "Copyright 2009."},
        {"in 20090 years", "in 20090 years"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Frame::WidenYears(wxString(c.notice), 2009, 2031), wxString(c.widened)) << c.notice;
}

// Help opens its page over https in the desktop's browser.
TEST_F(FrameTest, HelpOpensTheHelpPageOverHttps)
{
    const std::string bin = home.Path() + "/bin";
    const std::string opened = home.Path() + "/opened.txt";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened << ".part' && mv '" << opened << ".part' '" << opened
               << "'\n";
    }
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
    const std::string searchPath = bin + ":" + std::string(getenv("PATH"));
    // Put first in PATH for the scope of the test, so the desktop launch finds the script.
    ScopedEnv path("PATH", searchPath.c_str());

    ChooseMenuItem(wxS("Help"), wxS("Help"));
    ASSERT_TRUE(RunUntil([&] { return wxFileName::FileExists(opened); }));
    std::ifstream file(opened);
    const std::string url((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(url, "https://tessarin.example/docs/help.php?from=fobbet");
}

// Real key presses through the X server: while the search box has the focus,
// Ctrl+X and Ctrl+C cut and copy its text; elsewhere Ctrl+X does nothing and
// Ctrl+Q is Exit (whose wipe empties the box).
TEST_F(FrameTest, EditingKeysInTheSearchBoxActOnItsText)
{
    frame().EnableDataCommands(true);
    ASSERT_TRUE(ActivateMainWindowAlone());
    wxSearchCtrl& search = *frame().searchCtrl;
    wxUIActionSimulator keys;
    // Counts copy-password commands; Skip lets the frame's own handler run as well.
    int copyPasswordCommands = 0;
    frame().Bind(
        wxEVT_MENU,
        [&](wxCommandEvent& event) {
            ++copyPasswordCommands;
            event.Skip();
        },
        FBframe::ID_COPY_PASSWORD);

    search.SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == &search; }));
    search.ChangeValue(wxS("bank"));
    search.SelectAll();
    // With the text selected, Ctrl+C copies "bank" and Ctrl+X then cuts it; two pastes must give
    // "bankbank".
    keys.Char('c', wxMOD_CONTROL);
    RunFor(std::chrono::milliseconds(200));
    search.SelectAll();
    keys.Char('x', wxMOD_CONTROL);
    ASSERT_TRUE(RunUntil([&] { return search.GetValue().empty(); }, std::chrono::seconds(2)));
    keys.Char('v', wxMOD_CONTROL);
    keys.Char('v', wxMOD_CONTROL);
    EXPECT_TRUE(RunUntil([&] { return search.GetValue() == wxS("bankbank"); }, std::chrono::seconds(2)));
    EXPECT_TRUE(app().terminations.empty());
    // Zero means the search box kept Ctrl+C for itself rather than passing it on as Copy Password.
    EXPECT_EQ(copyPasswordCommands, 0);

    frame().siteList->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == frame().siteList; }));
    // Answers the dialog that Copy Password may show without a vault.
    dialogs.SetNextAnswer(wxID_OK);
    keys.Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(RunUntil([&] { return copyPasswordCommands == 1; }, std::chrono::seconds(2)));
    keys.Char('x', wxMOD_CONTROL);
    // In the list Ctrl+X does nothing, so no termination is recorded.
    RunFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(app().terminations.empty());
    keys.Char('q', wxMOD_CONTROL);
    EXPECT_TRUE(RunUntil([&] { return !app().terminations.empty(); }, std::chrono::seconds(2)));
    // Exit's wipe emptied the search box.
    EXPECT_EQ(search.GetValue(), wxString());
    // Nothing was cut: the clipboard holds what the box's own cut put there.
    wxTextDataObject held;
    wxClipboardLocker locker;
    ASSERT_TRUE(wxTheClipboard->GetData(held));
    EXPECT_EQ(held.GetText(), wxS("bank"));
}

// Real key presses: Ctrl+F puts the focus in the search box, and Tab and
// Shift+Tab walk the search box, the lists and the notes in reading order,
// passing over what is hidden (the details pane, the reprompt bar). The
// notes title is no stop.
TEST_F(FrameTest, CtrlFAndTabWalkTheSearchBoxAndThePanes)
{
    frame().EnableDataCommands(true);
    ASSERT_TRUE(ActivateMainWindowAlone());
    wxUIActionSimulator keys;
    // Also true when the focus is inside the stop, such as the text field within the search
    // control.
    const auto focusIn = [](wxWindow* stop) {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == stop || stop->IsDescendant(const_cast<wxWindow*>(focus)));
    };
    frame().siteList->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return focusIn(frame().siteList); }));
    keys.Char('f', wxMOD_CONTROL);
    EXPECT_TRUE(RunUntil([&] { return focusIn(frame().searchCtrl); }));

    // Tab order from the search box: groups, sites, notes, and back to the search box; the hidden
    // details pane and reprompt bar are skipped.
    wxWindow* const forward[] = {frame().groupList, frame().siteList, frame().notesText, frame().searchCtrl};
    for (wxWindow* next : forward) {
        keys.Char(WXK_TAB);
        EXPECT_TRUE(RunUntil([&] { return focusIn(next); })) << next->GetName();
    }
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(RunUntil([&] { return focusIn(frame().notesText); }));
    EXPECT_TRUE(app().terminations.empty());
}

class FrameEventsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Plain frames stand in for the open and export windows, so the tests see only what Frame
        // does with them.
        for (const auto kind : {App::ChildWindow::Open, App::ChildWindow::Export}) {
            app().SetWindowFactory(
                kind, [](const wxEVENT&, wxWindow*) { return new wxFrame(nullptr, wxID_ANY, wxS("window")); });
        }
    }
    void TearDown() override
    {
        // The factories are cleared after the fixture's own teardown.
        FrameTest::TearDown();
        app().SetWindowFactory(App::ChildWindow::Open, nullptr);
        app().SetWindowFactory(App::ChildWindow::Export, nullptr);
    }

    // Builds a message with cmd, an optional action and an optional document pointer, and hands it
    // to Frame::Events synchronously.
    void Send(const wxString& command, const wxString& action, std::string* document = nullptr)
    {
        wxEVENT message(Frame::EventId);
        message.SetStringParam(wxS("cmd"), command);
        if (!action.empty())
            message.SetStringParam(wxS("action"), action);
        if (document)
            message.SetPointerParam(wxS("xmldata"), document);
        frame().Events(message);
    }
};

// A document that does not parse changes nothing, wipes what the open
// staged and leaves the progress window to the flows that hold it; the open
// window stays for another try.
TEST_F(FrameEventsTest, ADocumentThatDoesNotParseLeavesTheOpenWindowOpen)
{
    frame().DeliverOpenCommand();
    // The address of otherFlow acts as the owner of the progress window, which a failed parse must
    // leave in place.
    const int otherFlow = 0;
    app().ShowProgressWindow(&otherFlow);
    // keyhex holds a key from before, while keyhextemp and emailtemp are what the open staged;
    // only the staged ones must go.
    app().properties.SetString(wxS("keyhex"), wxString(64, 'a'));
    app().properties.SetString(wxS("keyhextemp"), wxString(64, 'b'));
    app().properties.SetString(wxS("emailtemp"), wxS("me@example.com"));
    Send(wxS("opendone"), wxS("parsexml"), new std::string("no markup at all"));
    EXPECT_EQ(frame().Vault(), nullptr);
    EXPECT_FALSE(app().properties.HasString(wxS("keyhextemp")));
    EXPECT_FALSE(app().properties.HasString(wxS("emailtemp")));
    EXPECT_EQ(app().properties.GetString(wxS("keyhex"), NO_DEFAULT), wxString(64, 'a'));
    EXPECT_NE(app().frameprogress, nullptr);
    app().CloseProgressWindow(&otherFlow);
    ASSERT_NE(app().frameopen, nullptr);
    EXPECT_TRUE(app().frameopen->IsEnabled());

    // With no document attached the open window still stays, and an error naming xmldata is
    // collected.
    Send(wxS("opendone"), wxS("parsexml"));
    EXPECT_NE(app().frameopen, nullptr);
    ASSERT_FALSE(Collected().empty());
    EXPECT_NE(Collected().back().find("xmldata"), std::string::npos);
}

TEST_F(FrameEventsTest, AParsedVaultIsKeptAndTheOpenWindowClosed)
{
    frame().DeliverOpenCommand();
    // The progress window is owned by the open window here, so it closes together with it.
    app().ShowProgressWindow(app().frameopen);
    app().properties.SetString(wxS("keyhextemp"), wxString(64, 'b'));
    app().properties.SetString(wxS("emailtemp"), wxS("me@example.com"));
    Send(wxS("opendone"), wxS("parsexml"),
        new std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><accounts accts_version=\"7\">"
                        "</accounts></response>"));
    ASSERT_NE(frame().Vault(), nullptr);
    EXPECT_TRUE(frame().Vault()->accounts.empty());
    EXPECT_EQ(app().frameopen, nullptr);
    EXPECT_EQ(app().frameprogress, nullptr);
    EXPECT_TRUE(app().WindowStack().empty());
    EXPECT_TRUE(frame().searchCtrl->IsEnabled());
    // The staged key replaces keyhex once the vault parses.
    EXPECT_EQ(app().properties.GetString(wxS("keyhex"), NO_DEFAULT), wxString(64, 'b'));
}

TEST_F(FrameEventsTest, ExportDoneWithAnotherActionClosesTheExportWindowSilently)
{
    frame().EnableDataCommands(true);
    ChooseMenuItem(wxS("File"), wxS("Export..."));
    ASSERT_NE(app().frameexport, nullptr);
    // The "ok" action closes the export window without showing any message box.
    Send(wxS("exportdone"), wxS("ok"));
    EXPECT_EQ(app().frameexport, nullptr);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FrameEventsTest, UnknownCommandIsReported)
{
    Send(wxS("nosuchcommand"), wxString());
    // The report carries the unknown cmd value between the collector's markers.
    EXPECT_EQ(Collected(),
        std::vector<std::string>{"_TSMSG_error_TSMSG_Frame::Events() received invalid "
                                 "cmd=nosuchcommand_TSMSG_"});
}

}  // namespace
