/*
 * Drives the main frame's group, site and detail lists on the small vault the fixture loads. Most
 * steps build wx events and process them straight on a control's own handler, so only the frame's
 * handlers run and no real input is needed; a few tests move a real pointer with
 * wxUIActionSimulator and need the main window active. The ListsTest helpers read columns, select,
 * deselect, search, pick history entries and point at rows. The tests then check the frame's
 * reaction: counts, sort order, notes and details, the reprompt bar, revealed passwords, search
 * history kept across a restart, hover and theme colours, column widths and the clipboard. Each
 * dialog answer is queued with dialogs.SetNextAnswer or AnswerReprompt before the action that
 * shows the dialog.
 */
#include "ui/main/Frame.h"

#include "app/SettingsStore.h"
#include "crypto/VaultCrypto.h"
#include "tests/ui/main/SmallVaultFixture.h"
#include "ui/app/App.h"
#include "ui/common/ThemeColours.h"
#include "ui/main/ListColours.h"
#include "ui/main/SiteListCtrl.h"
#include "vault/VaultData.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class ListsTest : public SmallVaultFixture {
protected:
    SiteListCtrl& Sites() { return *frame().siteList; }
    wxListCtrl& Groups() { return *frame().groupList; }

    // Reads every row of one column. The site list goes through CellText, which gives the text its
    // cells show (masks such as "********" or "Never"), and the other lists through GetItemText.
    // The choice is made by comparing the list's address with frame().siteList.
    std::vector<wxString> Column(wxListCtrl& list, int column)
    {
        std::vector<wxString> texts;
        for (long row = 0; row < list.GetItemCount(); ++row)
            texts.push_back(&list == frame().siteList ? Sites().CellText(row, column) : list.GetItemText(row, column));
        return texts;
    }
    std::vector<wxString> SiteNames() { return Column(Sites(), 1); }

    // Sends the event a header click would send, with m_col set, and processes it at once on the
    // list's handler. A second call on the same column is a second click; the groups test uses
    // that to reach its Total order.
    void ClickColumn(wxListCtrl& list, int column)
    {
        wxListEvent click(wxEVT_LIST_COL_CLICK, list.GetId());
        click.SetEventObject(&list);
        click.m_col = column;
        list.GetEventHandler()->ProcessEvent(click);
    }

    // Selects exactly these rows as the user would, the last one clicked.
    void Select(wxListCtrl& list, const std::vector<long>& rows)
    {
        // Row -1 applies the state to every row, so this clears any earlier selection before the
        // new rows are set.
        list.SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        for (const long row : rows)
            list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // One selected event is sent, for the last row only, as a click sends it. rows must not be
        // empty, since back() is read.
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list.GetId());
        selected.SetEventObject(&list);
        selected.m_itemIndex = rows.back();
        list.GetEventHandler()->ProcessEvent(selected);
    }
    // Takes row out of the selection as a Ctrl+click on it does.
    void Deselect(wxListCtrl& list, long row)
    {
        // Clears the state first, so the frame's deselect handler sees the selection without that
        // row.
        list.SetItemState(row, 0, wxLIST_STATE_SELECTED);
        wxListEvent deselected(wxEVT_LIST_ITEM_DESELECTED, list.GetId());
        deselected.SetEventObject(&list);
        deselected.m_itemIndex = row;
        list.GetEventHandler()->ProcessEvent(deselected);
    }
    // Linear search of the Name column (column 1). On a miss it records a test failure but returns
    // row 0, so the test goes on against the first row instead of stopping.
    long SiteRow(const wxString& name)
    {
        const std::vector<wxString> names = SiteNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return static_cast<long>(i);
        }
        ADD_FAILURE() << "no site " << name;
        return 0;
    }
    long GroupRow(const wxString& name)
    {
        // FindItem from -1 searches every row's first-column label for an exact match. A miss
        // gives -1, which EXPECT_NE reports and which is still returned to the caller.
        const long row = Groups().FindItem(-1, name);
        EXPECT_NE(row, -1) << name;
        return row;
    }

    // SetValue, unlike ChangeValue, emits a text-changed event, so the frame filters as the user
    // types; the tests see new site names after this call alone, without Enter.
    void Type(const wxString& text) { frame().searchCtrl->SetValue(text); }
    // Sends Enter (wxEVT_SEARCH) or the cancel button (wxEVT_SEARCH_CANCEL) as if from the search
    // control; only these events touch the history.
    void SendSearch(const wxEventType type)
    {
        wxCommandEvent event(type, frame().searchCtrl->GetId());
        event.SetEventObject(frame().searchCtrl);
        frame().searchCtrl->GetEventHandler()->ProcessEvent(event);
    }
    // Labels of the search history menu, in menu order, newest first as the history tests expect.
    std::vector<wxString> History()
    {
        std::vector<wxString> labels;
        for (const wxMenuItem* item : frame().searchHistory->GetMenuItems())
            labels.push_back(item->GetItemLabelText());
        return labels;
    }

    // What choosing the history menu's entry at position sends.
    void ChooseHistoryEntry(size_t position)
    {
        // FindItemByPosition gives null past the last entry and the result is used unchecked, so
        // position must be inside the menu. The menu is the event object, but the event goes to
        // the search control's handler.
        wxCommandEvent chosen(wxEVT_MENU, frame().searchHistory->FindItemByPosition(position)->GetId());
        chosen.SetEventObject(frame().searchHistory);
        frame().searchCtrl->GetEventHandler()->ProcessEvent(chosen);
    }

    // The three lists, each with the colours of its stripes and hover.
    struct StripedList {
        wxListCtrl* list;
        ListColours::List colours;
    };
    // In the order sites, groups, details; each entry pairs a list with the ListColours key used
    // to compute its stripe and hover colours.
    std::vector<StripedList> StripedLists()
    {
        return {
            {&Sites(), ListColours::Sites},
            {&Groups(), ListColours::Groups},
            {frame().detailList, ListColours::Details},
        };
    }

    // Sends a pointer event to the list's rows at the middle of row (or,
    // for -1, where the pointer leaves).
    void Point(wxListCtrl& list, wxEventType type, long row)
    {
        // Pointer events go to the rows window below the header. Subtracting its position from the
        // item rect converts to that window's coordinates. For example, a row at y 30 with height
        // 20, and the rows window at y 24, gives y = 30 - 24 + 10 = 16, with x four pixels in from
        // the row's left edge.
        wxWindow* rows = list.GetTargetWindow();
        wxRect rect;
        if (row >= 0) {
            // An ASSERT inside a void helper only returns from Point; the calling test carries on
            // and the failure is still recorded.
            ASSERT_TRUE(list.GetItemRect(row, rect));
        }
        wxMouseEvent event(type);
        event.SetEventObject(rows);
        event.SetPosition(
            row >= 0 ? rect.GetPosition() - rows->GetPosition() + wxPoint(4, rect.height / 2) : wxPoint(-1, -1));
        rows->GetEventHandler()->ProcessEvent(event);
    }
};

// Six built-in groups always come first, then the vault's own groups. The status line counts only
// the three vault groups.
TEST_F(ListsTest, GroupsInOrderWithCountsAndTheStatusLine)
{
    const std::vector<wxString> builtIns = {wxS("All"), wxS("Favorites"), wxS("Secure Notes"),
        wxS("Generated Passwords"), wxS("Never Autofill"), wxS("Search Results")};
    std::vector<wxString> expected = builtIns;
    for (const wxString group : {wxS("Always Autologin"), wxS("Money"), wxS("ПОДПИСКИ")})
        expected.push_back(group);
    EXPECT_EQ(Column(Groups(), 0), expected);
    EXPECT_EQ(Column(Groups(), 1),
        (std::vector<wxString>{
            wxS("6"), wxS("1"), wxS("1"), wxS("0"), wxS("0"), wxS("6"), wxS("1"), wxS("4"), wxS("1")}));
    EXPECT_EQ(Groups().GetItemTextColour(0), ListColours::BuiltInGroup());
    // Row 0 gets the plain background and row 1 the stripe: striping starts plain on even rows.
    EXPECT_EQ(Groups().GetItemBackgroundColour(0), ListColours::Background());
    EXPECT_EQ(Groups().GetItemBackgroundColour(1), ListColours::Stripe(ListColours::Groups));
    EXPECT_EQ(frame().statusBar->GetStatusText(1), wxS("3 groups / 6 items"));
    EXPECT_EQ(Groups().GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    EXPECT_EQ(SiteNames().size(), 5u);

    // Two clicks on Total. Afterwards the built-ins must still lead, followed by Money, the vault
    // group with the largest total (4). Only the first seven names are compared, because Always
    // Autologin and ПОДПИСКИ both total 1 and their order is left open.
    ClickColumn(Groups(), 1);
    ClickColumn(Groups(), 1);
    expected = builtIns;
    expected.push_back(wxS("Money"));
    std::vector<wxString> byTotal = Column(Groups(), 0);
    byTotal.resize(expected.size());
    EXPECT_EQ(byTotal, expected);

    Select(Groups(), {GroupRow(wxS("Always Autologin"))});
    EXPECT_EQ(SiteNames(), (std::vector<wxString>{wxS("Mail")}));
    // Selecting two groups lists the union of their sites: Bank from Favorites and Ñandú Club from
    // ПОДПИСКИ.
    Select(Groups(), {GroupRow(wxS("Favorites")), GroupRow(wxS("ПОДПИСКИ"))});
    EXPECT_EQ(SiteNames(), (std::vector<wxString>{wxS("Bank"), wxS("Ñandú Club")}));
}

TEST_F(ListsTest, SiteCellsSortingAndTheRefillSort)
{
    EXPECT_EQ(SiteNames(),
        (std::vector<wxString>{wxS("Bank"), wxS("Mail"), wxS("Team drive"), wxS("Vault box"), wxS("Ñandú Club")}));
    const long club = SiteRow(wxS("Ñandú Club"));
    // Ñandú Club has no password, so its cell is empty rather than masked. Sites with a password
    // show "********" while passwords are hidden.
    EXPECT_EQ(Sites().CellText(club, 3), wxString());
    EXPECT_EQ(Sites().CellText(club, 5), wxS("Never"));
    EXPECT_EQ(Sites().CellText(SiteRow(wxS("Mail")), 5), wxS("Never"));
    EXPECT_EQ(Sites().CellText(SiteRow(wxS("Bank")), 3), wxS("********"));
    EXPECT_EQ(Sites().CellText(SiteRow(wxS("Team drive")), 3), wxS("********"));

    // Modified order puts Mail, which was never modified, first and Bank last.
    ClickColumn(Sites(), 5);
    EXPECT_EQ(SiteNames().front(), wxS("Mail"));
    EXPECT_EQ(SiteNames().back(), wxS("Bank"));
    ClickColumn(Sites(), 4);
    EXPECT_EQ(SiteNames(),
        (std::vector<wxString>{wxS("Bank"), wxS("Vault box"), wxS("Ñandú Club"), wxS("Team drive"), wxS("Mail")}));
    // A refill sorts by Name, whose direction the Url click set to descending.
    Select(Groups(), {0});
    // Exactly the reverse of the starting Name order.
    EXPECT_EQ(SiteNames(),
        (std::vector<wxString>{wxS("Ñandú Club"), wxS("Vault box"), wxS("Team drive"), wxS("Mail"), wxS("Bank")}));
}

// A sort keeps the selected sites selected, and with them what the notes
// and details show; a refill starts without a selection.
TEST_F(ListsTest, AColumnClickKeepsTheSelection)
{
    // Walks the selected rows with GetNextItem from -1 until it returns -1. The names are sorted
    // so the check holds whatever row order a sort leaves.
    const auto selectedNames = [this] {
        std::vector<wxString> names;
        for (long row = Sites().GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
             row = Sites().GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            names.push_back(Sites().CellText(row, 1));
        std::sort(names.begin(), names.end());
        return names;
    };
    Select(Sites(), {SiteRow(wxS("Ñandú Club"))});
    ClickColumn(Sites(), 4);
    EXPECT_EQ(selectedNames(), std::vector<wxString>{wxS("Ñandú Club")});
    EXPECT_EQ(frame().notesText->GetValue(), wxS("Members only"));
    // The details still show the selected site's two rows after the sort.
    EXPECT_EQ(frame().detailList->GetItemCount(), 2);

    Select(Sites(), {SiteRow(wxS("Bank")), SiteRow(wxS("Mail"))});
    // The focus is set apart from the selection, so each sort below must carry the focused row to
    // Mail's new position as well.
    Sites().SetItemState(SiteRow(wxS("Mail")), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    for (const int column : {5, 4, 1}) {
        SCOPED_TRACE(column);
        ClickColumn(Sites(), column);
        EXPECT_EQ(selectedNames(), (std::vector<wxString>{wxS("Bank"), wxS("Mail")}));
        const long focused = Sites().GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        EXPECT_EQ(Sites().CellText(focused, 1), wxS("Mail"));
    }

    // A group change refills the list, and the refill selects nothing.
    Select(Groups(), {GroupRow(wxS("Money"))});
    EXPECT_TRUE(selectedNames().empty());
}

TEST_F(ListsTest, NotesDetailsAndTheProtectedNote)
{
    Select(Sites(), {SiteRow(wxS("Ñandú Club"))});
    EXPECT_EQ(frame().notesText->GetValue(), wxS("Members only"));
    EXPECT_FALSE(frame().repromptBar->IsShown());
    EXPECT_EQ(Column(*frame().detailList, 0), (std::vector<wxString>{wxS("Autofill"), wxS("Favorite")}));
    EXPECT_EQ(Column(*frame().detailList, 1), (std::vector<wxString>{wxS("Always"), wxS("No")}));

    // With two sites selected, notes and details are both empty.
    Select(Sites(), {SiteRow(wxS("Ñandú Club")), SiteRow(wxS("Bank"))});
    EXPECT_EQ(frame().notesText->GetValue(), wxString());
    EXPECT_EQ(frame().detailList->GetItemCount(), 0);

    Select(Sites(), {SiteRow(wxS("Vault box"))});
    EXPECT_EQ(frame().notesText->GetValue(), wxString());
    EXPECT_TRUE(frame().repromptBar->IsShown());
    // A protected note is held back: the notes stay empty, the bar is shown and the notes take the
    // pink background.
    EXPECT_EQ(frame().notesText->GetBackgroundColour(), wxColour(0xfc, 0xe5, 0xe5));

    // One event is reused for three presses: the prompt cancelled, a wrong password (whose error
    // dialog is answered OK) and the right one. PendingAnswers at zero shows each queued answer
    // was used.
    wxCommandEvent reveal(wxEVT_BUTTON, frame().revealButton->GetId());
    reveal.SetEventObject(frame().revealButton);
    dialogs.SetNextAnswer(wxID_CANCEL);
    frame().revealButton->GetEventHandler()->ProcessEvent(reveal);
    AnswerReprompt(wxS("CORRECT HORSE"));
    dialogs.SetNextAnswer(wxID_OK);
    frame().revealButton->GetEventHandler()->ProcessEvent(reveal);
    EXPECT_EQ(dialogs.shown.back().caption, wxS("The Tessarin Master Password you entered is not correct."));
    EXPECT_TRUE(frame().repromptBar->IsShown());
    AnswerReprompt(MasterPassword);
    frame().revealButton->GetEventHandler()->ProcessEvent(reveal);
    EXPECT_EQ(frame().notesText->GetValue(), wxS("PIN 1234"));
    EXPECT_FALSE(frame().repromptBar->IsShown());
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// A note held back belongs to the one site selected: whatever leaves no
// single site selected hides the bar and wipes the note, and Reveal then
// asks nothing and shows nothing.
TEST_F(ListsTest, AHeldBackNoteLeavesWithItsSite)
{
    // Five ways to leave a single protected site selected, each tried from the same starting
    // state.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"another group", [this] { Select(Groups(), {GroupRow(wxS("ПОДПИСКИ"))}); }},
        {"a search", [this] { Type(wxS("o")); }},
        {"another vault", [this] { frame().PopulateLists(SmallVault::Make(SmallVault::Sites())); }},
        {"a second site",
            [this] {
                Select(Sites(), {SiteRow(wxS("Vault box")), SiteRow(wxS("Bank"))});
            }},
        {"the site deselected", [this] { Deselect(Sites(), SiteRow(wxS("Vault box"))); }},
    };
    wxCommandEvent reveal(wxEVT_BUTTON, frame().revealButton->GetId());
    reveal.SetEventObject(frame().revealButton);
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        // Each round resets to the All group with Vault box alone selected, so the bar is shown
        // before the way under test runs.
        Select(Groups(), {0});
        Select(Sites(), {SiteRow(wxS("Vault box"))});
        ASSERT_TRUE(frame().repromptBar->IsShown());
        leave();
        EXPECT_FALSE(frame().repromptBar->IsShown());
        // The frame's held-back state must be gone from app().properties, not only hidden on
        // screen.
        EXPECT_FALSE(app().properties.HasString(wxS("passwordprotectednotes")));
        EXPECT_EQ(frame().notesText->GetBackgroundColour(), wxColour(0xf0, 0xf0, 0xf0));
        // Reveal with nothing held back must leave the notes empty; the check after the loop shows
        // it also opened no dialog in any of the five rounds.
        frame().revealButton->GetEventHandler()->ProcessEvent(reveal);
        EXPECT_EQ(frame().notesText->GetValue(), wxString());
    }
    EXPECT_TRUE(dialogs.shown.empty());

    // Taking one of two sites out leaves the other shown.
    Select(Sites(), {SiteRow(wxS("Vault box")), SiteRow(wxS("Bank"))});
    // Taking Bank out leaves Vault box as the single site, so its note is held back again and can
    // be revealed.
    Deselect(Sites(), SiteRow(wxS("Bank")));
    EXPECT_TRUE(frame().repromptBar->IsShown());
    AnswerReprompt(MasterPassword);
    frame().revealButton->GetEventHandler()->ProcessEvent(reveal);
    EXPECT_EQ(frame().notesText->GetValue(), wxS("PIN 1234"));
}

TEST_F(ListsTest, RevealPasswordsAsksOnceAndOnlyToShow)
{
    // The cancelled prompt from the toolbar leaves the passwords hidden; it counts as the first of
    // the two dialogs checked below.
    dialogs.SetNextAnswer(wxID_CANCEL);
    ClickTool(FBframe::ID_TOOL_SHOW_PASSWORDS);
    EXPECT_FALSE(frame().PasswordsShown());
    EXPECT_EQ(Sites().CellText(SiteRow(wxS("Bank")), 3), wxS("********"));

    AnswerReprompt(MasterPassword);
    ChooseMenuItem(wxS("View"), wxS("Reveal Passwords"));
    EXPECT_TRUE(frame().PasswordsShown());
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(Sites().CellText(SiteRow(wxS("Bank")), 3), wxS("s3cret"));
    // Team drive stays masked after reveal; the copy test treats it as a shared account.
    EXPECT_EQ(Sites().CellText(SiteRow(wxS("Team drive")), 3), wxS("********"));

    Select(Sites(), {SiteRow(wxS("Vault box"))});
    // With passwords revealed, a protected note shows at once, without another prompt.
    EXPECT_EQ(frame().notesText->GetValue(), wxS("PIN 1234"));

    // Hiding asks nothing: the dialog count stays at 2.
    ChooseMenuItem(wxS("View"), wxS("Reveal Passwords"));
    EXPECT_FALSE(frame().PasswordsShown());
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(ListsTest, SearchByFieldLetterCaseAndPasswordRules)
{
    Select(Groups(), {GroupRow(wxS("Money"))});
    struct Case {
        const char* typed;
        std::vector<wxString> names;
    };
    // Search ignores letter case, including non-ASCII letters. It matches on group names (ПОДПИСКИ
    // finds Ñandú Club) and URLs, but not hidden passwords.
    const Case cases[] = {
        {"MAIL", {wxS("Mail")}},
        {"ñANDÚ", {wxS("Ñandú Club")}},
        {"подписки", {wxS("Ñandú Club")}},
        {"box.EXAMPLE", {wxS("Vault box")}},
        {"s3cret", {}},
        {"", {wxS("Bank"), wxS("Mail"), wxS("Team drive"), wxS("Vault box"), wxS("Ñandú Club")}},
    };
    const long results = GroupRow(wxS("Search Results"));
    for (const Case& c : cases) {
        Type(wxString::FromUTF8(c.typed));
        EXPECT_EQ(SiteNames(), c.names) << c.typed;
        // The Search Results count follows each search; for the empty search it is 5.
        EXPECT_EQ(Groups().GetItemText(results, 1), wxString::Format(wxS("%zu"), c.names.size())) << c.typed;
    }
    EXPECT_EQ(Groups().GetSelectedItemCount(), 1);
    EXPECT_EQ(Groups().GetItemState(results, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);

    AnswerReprompt(MasterPassword);
    ChooseMenuItem(wxS("View"), wxS("Reveal Passwords"));
    for (const char* typed : {"s3cret", "shared-pw"}) {
        Type(typed);
        // With passwords shown, "s3cret" finds Bank, but the shared site's password "shared-pw"
        // still finds nothing.
        EXPECT_EQ(SiteNames(),
            typed[0] == 's' && typed[1] == '3' ? std::vector<wxString>{wxS("Bank")} : std::vector<wxString>{})
            << typed;
    }
}

TEST_F(ListsTest, SearchHistoryOrderLimitCancelAndRestart)
{
    Type(wxString());
    SendSearch(wxEVT_SEARCH);
    // An empty search is not recorded.
    EXPECT_TRUE(History().empty());

    // Eleven searches, then "text 5" again. The repeat moves to the top rather than being added
    // twice, and the history keeps ten entries: text 5, then 11 down to 2 without 5. "text 1", the
    // oldest, is dropped.
    for (int i = 1; i <= 11; ++i) {
        Type(wxString::Format(wxS("text %d"), i));
        SendSearch(wxEVT_SEARCH);
    }
    Type(wxS("text 5"));
    SendSearch(wxEVT_SEARCH);
    std::vector<wxString> expected = {wxS("text 5")};
    for (int i = 11; i >= 2; --i) {
        if (i != 5)
            expected.push_back(wxString::Format(wxS("text %d"), i));
    }
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(frame().searchHistory->FindItemByPosition(0)->GetHelp(), wxS("Case insensitive search for text 5"));

    Type(wxS("text 11"));
    // Cancel clears the field, lists all five sites again and removes the cancelled text from the
    // history; erasing index 1 drops "text 11".
    SendSearch(wxEVT_SEARCH_CANCEL);
    EXPECT_EQ(frame().searchCtrl->GetValue(), wxString());
    EXPECT_EQ(SiteNames().size(), 5u);
    expected.erase(expected.begin() + 1);

    StopApp();
    // The history comes back the same after a restart, so it is stored outside the frame.
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(History(), expected);
}

// A search typed while the passwords are shown may hold part of one: Enter
// searches but keeps the text out of the history.
TEST_F(ListsTest, ASearchWhilePasswordsAreShownIsNotRemembered)
{
    Type(wxS("bank"));
    SendSearch(wxEVT_SEARCH);
    AnswerReprompt(MasterPassword);
    ChooseMenuItem(wxS("View"), wxS("Reveal Passwords"));
    Type(wxS("s3cr"));
    SendSearch(wxEVT_SEARCH);
    EXPECT_EQ(SiteNames(), std::vector<wxString>{wxS("Bank")});
    // "bank" is kept both in the frame and in the stored dbsearchhistory setting; the search typed
    // while passwords show is in neither.
    EXPECT_EQ(frame().SearchTexts(), std::vector<wxString>{wxS("bank")});
    EXPECT_EQ(app().settings->GetSettingList(wxS("dbsearchhistory")), std::vector<wxString>{wxS("bank")});
}

// The toolkit's list keeps the rows selected when the user clicks another
// row, unless the row it thinks current is among them: a search must leave
// "Search Results" current as well as selected.
TEST_F(ListsTest, AClickOnAGroupAfterASearchListsThatGroup)
{
    ASSERT_TRUE(ActivateMainWindowAlone());
    RunFor(std::chrono::milliseconds(100));
    Type(wxS("a"));
    ASSERT_GT(SiteNames().size(), 1u);
    wxRect rect;
    ASSERT_TRUE(Groups().GetItemRect(GroupRow(wxS("ПОДПИСКИ")), rect));
    wxWindow* rows = Groups().GetTargetWindow();
    wxUIActionSimulator pointer;
    // A real pointer click needs screen coordinates, so the rows-window point is passed through
    // ClientToScreen.
    pointer.MouseMove(rows->ClientToScreen(rect.GetPosition() - rows->GetPosition() + wxPoint(10, rect.height / 2)));
    pointer.MouseClick();
    // Waits up to two seconds for the real click to arrive; a timeout is not checked here but
    // shows in the expectations that follow.
    RunUntil([this] { return SiteNames().size() == 1; }, std::chrono::seconds(2));
    EXPECT_EQ(SiteNames(), (std::vector<wxString>{wxS("Ñandú Club")}));
    EXPECT_EQ(Groups().GetSelectedItemCount(), 1);
}

TEST_F(ListsTest, AHistoryEntryChosenSearchesItsTextAsTyped)
{
    // The ampersand matters because menu labels read & as a mnemonic marker; the search field must
    // get "R&D mail" back unchanged.
    for (const wxString typed : {wxS("R&D mail"), wxS("bank")}) {
        Type(typed);
        SendSearch(wxEVT_SEARCH);
    }
    const std::vector<wxString> typed = {wxS("bank"), wxS("R&D mail")};
    EXPECT_EQ(frame().SearchTexts(), typed);
    EXPECT_EQ(History(), typed);

    Select(Groups(), {GroupRow(wxS("Money"))});
    // Choosing an entry while Money is selected searches again and leaves Search Results as the
    // only selected group.
    ChooseHistoryEntry(0);
    EXPECT_EQ(frame().searchCtrl->GetValue(), wxS("bank"));
    EXPECT_EQ(SiteNames(), (std::vector<wxString>{wxS("Bank")}));
    EXPECT_EQ(Groups().GetSelectedItemCount(), 1);
    EXPECT_EQ(Groups().GetItemState(GroupRow(wxS("Search Results")), wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    ChooseHistoryEntry(1);
    EXPECT_EQ(frame().searchCtrl->GetValue(), wxS("R&D mail"));
    EXPECT_TRUE(SiteNames().empty());
    // Choosing entries does not reorder the history.
    EXPECT_EQ(frame().SearchTexts(), typed);

    StopApp();
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(frame().SearchTexts(), typed);
    ChooseHistoryEntry(1);
    EXPECT_EQ(frame().searchCtrl->GetValue(), wxS("R&D mail"));
}

TEST_F(ListsTest, APointerOverARowHighlightsItUntilItLeaves)
{
    Select(Sites(), {SiteRow(wxS("Bank"))});
    ASSERT_TRUE(ActivateMainWindowAlone());
    RunFor(std::chrono::milliseconds(100));
    for (const StripedList& c : StripedLists()) {
        wxListCtrl& list = *c.list;
        const wxColour hover = ListColours::Hover(c.colours);
        // Moving from row 1 to row 0 must give row 1 its stripe back, and leaving the rows window
        // must restore row 0's plain background.
        Point(list, wxEVT_MOTION, 1);
        EXPECT_EQ(list.GetItemBackgroundColour(1), hover) << list.GetName();
        Point(list, wxEVT_MOTION, 0);
        EXPECT_EQ(list.GetItemBackgroundColour(0), hover) << list.GetName();
        EXPECT_EQ(list.GetItemBackgroundColour(1), ListColours::Stripe(c.colours)) << list.GetName();
        Point(list, wxEVT_LEAVE_WINDOW, -1);
        EXPECT_EQ(list.GetItemBackgroundColour(0), ListColours::Background()) << list.GetName();
    }
}

// The desktop theme switched as a settings daemon switches it, and back
// at the end.
class ThemeSwitch {
public:
    // Saves the current theme name and sets the new one; the destructor sets the saved name back.
    // g_object_get returns an allocated copy, freed with g_free.
    explicit ThemeSwitch(const char* name)
    {
        g_object_get(gtk_settings_get_default(), "gtk-theme-name", &m_before, nullptr);
        Set(name);
    }
    ~ThemeSwitch()
    {
        Set(m_before);
        g_free(m_before);
    }

private:
    static void Set(const char* name)
    {
        g_object_set(gtk_settings_get_default(), "gtk-theme-name", name, nullptr);
        // wxYield lets the program handle the settings change before the caller checks colours.
        wxYield();
    }

    gchar* m_before = nullptr;
};

TEST_F(ListsTest, AThemeChangedWhileRunningIsFollowed)
{
    Select(Sites(), {SiteRow(wxS("Ñandú Club"))});
    ASSERT_TRUE(ActivateMainWindowAlone());
    const wxColour lightBackground = ListColours::Background();
    // A dark theme GTK carries within itself.
    auto dark = std::make_unique<ThemeSwitch>("HighContrastInverse");
    // Stops the test when the theme change had no effect, since every colour check below would
    // then prove nothing.
    ASSERT_NE(ListColours::Background(), lightBackground) << "the theme did not change";

    EXPECT_EQ(Groups().GetItemTextColour(0), ListColours::BuiltInGroup());
    // Vault groups carry no explicit text colour; only built-in groups get one.
    EXPECT_FALSE(Groups().GetItemTextColour(GroupRow(wxS("Money"))).IsOk());
    for (const StripedList& c : StripedLists()) {
        wxListCtrl& list = *c.list;
        EXPECT_EQ(list.GetItemBackgroundColour(0), ListColours::Background()) << list.GetName();
        EXPECT_EQ(list.GetItemBackgroundColour(1), ListColours::Stripe(c.colours)) << list.GetName();
        Point(list, wxEVT_MOTION, 1);
        EXPECT_EQ(list.GetItemBackgroundColour(1), ListColours::Hover(c.colours)) << list.GetName();
        Point(list, wxEVT_LEAVE_WINDOW, -1);
        EXPECT_EQ(list.GetItemBackgroundColour(1), ListColours::Stripe(c.colours)) << list.GetName();
    }
    EXPECT_EQ(frame().notesText->GetBackgroundColour(), ThemeColours::ReadOnlyBackground());
    EXPECT_EQ(frame().notesText->GetValue(), wxS("Members only"));

    // Back to the light theme with a protected note held back.
    Select(Sites(), {SiteRow(wxS("Vault box"))});
    // Destroying the switch restores the light theme while a protected note is held back; the
    // notes go pink again and the bar gets its yellow.
    dark.reset();
    EXPECT_EQ(frame().notesText->GetBackgroundColour(), wxColour(0xfc, 0xe5, 0xe5));
    EXPECT_EQ(frame().repromptBar->GetBackgroundColour(), wxColour(255, 255, 147));
    EXPECT_TRUE(frame().repromptBar->IsShown());
}

TEST_F(ListsTest, TheLastSiteColumnTakesTheWidthTheOthersLeave)
{
    const auto columnsWidth = [this] {
        int width = 0;
        for (int column = 0; column < Sites().GetColumnCount(); ++column)
            width += Sites().GetColumnWidth(column);
        return width;
    };
    // The columns fit when their widths add up exactly to the rows window's client width.
    const auto fits = [&] { return columnsWidth() == Sites().GetTargetWindow()->GetClientSize().x; };
    frame().Raise();
    // The window manager maximises the window a moment after it is shown.
    RunFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(RunUntil(fits));
    // After fitting, the last column must get the leftover width, not just its minimum.
    EXPECT_GT(Sites().GetColumnWidth(5), Sites().FromDIP(110));

    // A column dragged wider takes its room from the last one.
    const int first = Sites().GetColumnWidth(0);
    Sites().SetColumnWidth(0, first + 40);
    // A programmatic SetColumnWidth sends no drag event, so the end-drag a real drag would send is
    // built here.
    wxListEvent dragged(wxEVT_LIST_COL_END_DRAG, Sites().GetId());
    dragged.SetEventObject(&Sites());
    dragged.m_col = 0;
    Sites().GetEventHandler()->ProcessEvent(dragged);
    EXPECT_TRUE(RunUntil(fits));
    EXPECT_EQ(Sites().GetColumnWidth(0), first + 40);
}

TEST_F(ListsTest, CopyPasswordsNoticesAndTheSecretHint)
{
    dialogs.SetNextAnswer(wxID_OK);
    ChooseMenuItem(wxS("Edit"), wxS("Copy Password"));
    EXPECT_EQ(dialogs.shown.back().text, wxS("Please select a site row first"));

    Select(Sites(), {SiteRow(wxS("Bank")), SiteRow(wxS("Mail")), SiteRow(wxS("Ñandú Club"))});
    dialogs.SetNextAnswer(wxID_OK);
    ChooseMenuItem(wxS("Edit"), wxS("Copy Password"));
    // Each password is followed by a newline; Ñandú Club's empty password adds nothing, so three
    // sites give two lines.
    EXPECT_EQ(ClipboardText(), wxS("s3cret\nm41l\n"));
    EXPECT_EQ(dialogs.shown.back().caption, wxS("Your Data Was Copied to the Clipboard"));
    EXPECT_EQ(dialogs.shown.back().text,
        wxS("The selected Passwords were copied to the clipboard.\n\nYour data will be automatically cleared from "
            "the clipboard in 2 minutes."));
    EXPECT_EQ(app().lastCopiedText, wxS("s3cret\nm41l\n"));
    EXPECT_TRUE(app().clipboardTimer->IsRunning());
    EXPECT_TRUE(app().clipboardTimer->IsOneShot());
    // Besides text, the clipboard must offer the x-kde-passwordManagerHint target with the value
    // "secret", which xclip reads from outside the program.
    const std::string targets = RunCommand("xclip -o -selection clipboard -t TARGETS");
    EXPECT_NE(targets.find("x-kde-passwordManagerHint"), std::string::npos) << targets;
    EXPECT_EQ(RunCommand("xclip -o -selection clipboard -t x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(RunCommand("xclip -o -selection clipboard"), "s3cret\nm41l\n");

    Select(Sites(), {SiteRow(wxS("Bank")), SiteRow(wxS("Team drive"))});
    dialogs.SetNextAnswer(wxID_OK);
    ChooseMenuItem(wxS("Edit"), wxS("Copy Password"));
    EXPECT_EQ(dialogs.shown.back().text,
        wxS("Sorry, this is a shared account.\n\nYou are not permitted to copy the password."));
    // The shared site stops the whole copy, so the clipboard keeps the earlier passwords.
    EXPECT_EQ(ClipboardText(), wxS("s3cret\nm41l\n"));

    // Url of a protected site asks nothing; its notes ask first.
    Select(Sites(), {SiteRow(wxS("Vault box"))});
    dialogs.SetNextAnswer(wxID_OK);
    ChooseMenuItem(wxS("Edit"), wxS("Copy Url"));
    EXPECT_EQ(ClipboardText(), wxS("https://box.example"));
    dialogs.SetNextAnswer(wxID_CANCEL);
    ChooseMenuItem(wxS("Edit"), wxS("Copy Notes"));
    // The notes prompt was cancelled, so the clipboard still holds the copied Url.
    EXPECT_EQ(ClipboardText(), wxS("https://box.example"));
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);

    // The timer's clearing leaves what someone else copied since.
    {
        wxClipboardLocker locker;
        wxTheClipboard->SetData(new wxTextDataObject(wxS("not ours")));
    }
    // Clearing returns false and leaves the clipboard alone once its text differs from
    // app().lastCopiedText.
    EXPECT_FALSE(app().ClearClipboardIfOurs());
    EXPECT_EQ(ClipboardText(), wxS("not ours"));
}

TEST_F(ListsTest, LongNotesAreCutInTheNoticeOnly)
{
    std::vector<SmallVault::Site> sites = SmallVault::Sites();
    const std::string notes(1000, 'n');
    sites[0].attributes.emplace_back("extra", notes);
    frame().PopulateLists(SmallVault::Make(sites));
    Select(Sites(), {SiteRow(wxS("Bank"))});
    dialogs.SetNextAnswer(wxID_OK);
    ChooseMenuItem(wxS("Edit"), wxS("Copy Notes"));
    // The clipboard gets all 1000 characters, while the notice shows the first 400 followed by a
    // marker.
    EXPECT_EQ(ClipboardText(), wxString(notes));
    EXPECT_EQ(dialogs.shown.back().text,
        wxS("The following selected values were copied to the clipboard:\n\n") + wxString(400, 'n') +
            wxS("\n\n...not all text is shown\n\nYour data will be automatically cleared from the clipboard in 2 "
                "minutes."));
}

// Notes as users have them reach a program that pastes byte for byte, and the
// copy says so: line ends typed on Windows, a lone carriage return, control
// characters, a long note.
TEST_F(ListsTest, CopiedNotesArePastedByteForByte)
{
    std::string longNotes;
    // About 100 KiB of CRLF lines, to test size together with Windows line ends.
    while (longNotes.size() < 100 * 1024)
        longNotes += "line " + std::to_string(longNotes.size()) + "\r\n";
    const std::string notes[] = {
        "carriage\rreturn",
        "typed on Windows\r\nsecond line\r\n",
        "lone\nline feed",
        "\x01\x02\x1b[31m\t\v\f\x7f \xc3\xb1 \xe2\x82\xac",
        longNotes,
    };
    for (const std::string& note : notes) {
        SCOPED_TRACE(note.substr(0, 40));
        std::vector<SmallVault::Site> sites = SmallVault::Sites();
        // Each note becomes an extra attribute of the first site; after repopulating, the test
        // selects Bank and expects the copied notes to be exactly that note.
        sites[0].attributes.emplace_back("extra", note);
        frame().PopulateLists(SmallVault::Make(sites));
        Select(Sites(), {SiteRow(wxS("Bank"))});
        dialogs.SetNextAnswer(wxID_OK);
        ChooseMenuItem(wxS("Edit"), wxS("Copy Notes"));
        EXPECT_EQ(dialogs.shown.back().caption, wxS("Your Data Was Copied to the Clipboard"));
        // xclip's output is compared byte for byte, so no line end is converted and no control
        // character is dropped.
        EXPECT_EQ(RunCommand("xclip -o -selection clipboard"), note);
    }
}

TEST_F(ListsTest, DoubleClickCopiesTheCellAsShown)
{
    ASSERT_TRUE(ActivateMainWindowAlone());
    RunFor(std::chrono::milliseconds(100));
    const long bank = SiteRow(wxS("Bank"));
    wxRect rect;
    ASSERT_TRUE(Sites().GetSubItemRect(bank, 5, rect));
    // Pointer events come to the rows' own window, below the header.
    wxWindow* rows = Sites().GetTargetWindow();
    // Subtracting the rows window's position turns the subitem rect into that window's
    // coordinates.
    const wxPoint offset = -rows->GetPosition();
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(rows);
    click.SetPosition(rect.GetPosition() + offset + wxPoint(4, rect.height / 2));
    dialogs.SetNextAnswer(wxID_OK);
    rows->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(ClipboardText(), Sites().CellText(bank, 5));
    // Bank has a modification time, so the copied text is that time as shown, not "Never".
    EXPECT_NE(ClipboardText(), wxS("Never"));

    ASSERT_TRUE(Sites().GetSubItemRect(bank, 3, rect));
    click.SetPosition(rect.GetPosition() + offset + wxPoint(4, rect.height / 2));
    // The point stays on Bank's Password cell while Mail is made the selection; the expected
    // clipboard text is Mail's password.
    Select(Sites(), {SiteRow(wxS("Mail"))});
    dialogs.SetNextAnswer(wxID_OK);
    rows->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(ClipboardText(), wxS("m41l"));
}

}  // namespace
