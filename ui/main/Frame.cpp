/*
 * Wires the main window's menu, tool and list events to its helpers. ListPresenter fills the
 * lists, SiteCommands copies fields and shows passwords, SearchBox runs the search, and
 * OpenExportReplies handles the replies. Open and Export send a request naming this window and
 * EventId as caller, and the reply comes back as a wxEVT_MESSAGE that Events routes by its "cmd"
 * string. Data commands start disabled and are disabled again by ForgetVault. Most tool handlers
 * forward to their menu twin, so behaviour changes belong in the menu handler.
 */
#include "ui/main/Frame.h"

#include "app/BrowserInfo.h"
#include "app/Diagnostics.h"
#include "app/ServiceUrl.h"
#include "messaging/wxEVENT.h"
#include "ui/app/App.h"
#include "ui/app/VaultLock.h"
#include "ui/common/DialogSeam.h"
#include "ui/common/WindowStacking.h"
#include "ui/main/ListPresenter.h"
#include "ui/main/SiteListCtrl.h"
#include "vault/VaultData.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/wupdlock.h>

#include <string>

namespace {

const wxString ProductName = wxS("Tessarin Fobbet");
// The year in LegalNotice that WidenYears turns into a range ending at the current year.
constexpr int NoticeStartYear = 2009;
const wxString LegalNotice =
    wxS("\n\nCopyright (C) 2009 Tessarin. All rights reserved.\nFobbet opens your vault read-only; "
        "it never changes the data at Tessarin.");

// Width in DIPs of the status bar's second field, which holds the group and item counts.
constexpr int StatusCountWidth = 200;
constexpr int InitialInnerSash = 700;

// The tools EnableDataCommands switches with the vault; the matching menu items are listed in that
// method.
const int DataTools[] = {
    FBframe::ID_TOOL_COPY_USERNAME,
    FBframe::ID_TOOL_COPY_PASSWORD,
    FBframe::ID_TOOL_COPY_URL,
    FBframe::ID_TOOL_COPY_NOTES,
    FBframe::ID_TOOL_COPY_SITE_NAME,
    FBframe::ID_TOOL_COPY_GROUP_NAME,
    FBframe::ID_TOOL_LOCK,
};

}  // namespace

// m_siteCommands and m_searchBox take toolbar and siteList, which the FBframe base has already
// built, since base classes are constructed before members. The search lambda reaches m_lists,
// which is made only in the body, so it must not run during construction.
Frame::Frame()
    : m_siteCommands(toolbar, siteList),
      m_searchBox(
          toolbar, [this] { m_lists->ShowSearchResults(); }, [this] { return PasswordsShown(); }),
      m_replies(*this)
{
    searchCtrl = m_searchBox.Control();
    searchHistory = m_searchBox.History().Menu();
    toolbar->ToggleTool(ID_TOOL_TOGGLE_GROUPS, true);
    toolbar->ToggleTool(ID_TOOL_TOGGLE_NOTES, true);
    toolbar->ToggleTool(ID_TOOL_TOGGLE_DETAILS, false);
    innerSplitter->SetSashPosition(FromDIP(InitialInnerSash));
    // The details tool is unchecked first, then TogglePane flips the details pane and sets the
    // tool to the state PaneLayouts reports.
    TogglePane(innerSplitter, detailsPanel, ID_TOOL_TOGGLE_DETAILS);
    repromptBar->Hide();
    // -1 lets the first field take the remaining width; the second stays fixed for the counts.
    const int widths[] = {-1, FromDIP(StatusCountWidth)};
    statusBar->SetFieldsCount(2, widths);
    m_lists = std::make_unique<ListPresenter>(*this, searchCtrl, [this] { return PasswordsShown(); });
    // No vault is open yet, so the data commands start disabled.
    EnableDataCommands(false);
    // Bound by hand because the deselection handler is private here, not one of the base's
    // overridden handlers; the destructor unbinds it.
    siteList->Bind(wxEVT_LIST_ITEM_DESELECTED, &Frame::OnSiteListDeselected, this);
    // The vector's order is the Tab order; searchCtrl is also the Ctrl+F target.
    m_focusCycle = std::make_unique<FocusCycle>(
        this, std::vector<wxWindow*>{searchCtrl, groupList, siteList, revealButton, notesText, detailList}, searchCtrl);
    // The secondary windows wait for this window to be on the screen.
    WindowStacking::WatchMapping(this);
    // Only messages with id EventId reach Events; the feedback window's reply goes to App::EventId
    // instead.
    Bind(wxEVT_MESSAGE, &Frame::Events, this, EventId);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &Frame::OnThemeChanged, this);
}

Frame::~Frame()
{
    Unbind(wxEVT_MESSAGE, &Frame::Events, this, EventId);
    siteList->Unbind(wxEVT_LIST_ITEM_DESELECTED, &Frame::OnSiteListDeselected, this);
}

void Frame::EnableDataCommands(bool enable)
{
    // Called on every enable or disable; each removal is guarded, so only the first call changes
    // anything.
    RemoveUnusedCommands();
    searchCtrl->Enable(enable);
    for (wxMenuItem* item : {menuItemCopyUsername, menuItemCopyPassword, menuItemCopyUrl, menuItemCopyNotes,
             menuItemCopySiteName, menuItemCopyGroupName, menuItemExport, menuItemLock})
        item->Enable(enable);
    for (const int tool : DataTools)
        toolbar->EnableTool(tool, enable);
}

void Frame::RemoveUnusedCommands()
{
    if (menuItemInstaller) {
        // The pointer is nulled after Destroy so the next call skips this item.
        menuFile->Destroy(menuItemInstaller);
        menuItemInstaller = nullptr;
    }
    if (menuItemRefresh) {
        menuFile->Destroy(menuItemRefresh);
        menuItemRefresh = nullptr;
    }
    // FindById finds nothing once the tool is gone, so DeleteTool runs once.
    if (toolbar->FindById(ID_TOOL_REFRESH))
        toolbar->DeleteTool(ID_TOOL_REFRESH);
}

wxWindow* Frame::FieldNeedingAttention()
{
    return siteList->GetItemCount() > 0 ? siteList : nullptr;
}

void Frame::DeliverOpenCommand()
{
    // The event carries the Open item's id and goes through this window's handlers, so it runs
    // whatever is bound to that menu item, as a click would.
    wxCommandEvent open(wxEVT_MENU, menuItemOpen->GetId());
    open.SetEventObject(this);
    ProcessWindowEvent(open);
}

void Frame::Events(wxEVENT& message)
{
    // Replies are told apart by the "cmd" string each request set with SetCaller; any other value
    // is reported as an error.
    const wxString command = message.GetStringParam(wxS("cmd"));
    if (command == wxS("opendone")) {
        m_replies.OpenDone(message);
        return;
    }
    if (command == wxS("exportdone")) {
        m_replies.ExportDone(message);
        return;
    }
    ReportError(false, wxString::Format(wxS("Frame::Events() received invalid cmd=%s"), command));
}

void Frame::TogglePane(wxSplitterWindow* splitter, wxWindow* pane, int toolId)
{
    // PaneLayouts::Toggle returns the pane's new shown state, which becomes the tool's check
    // state.
    toolbar->ToggleTool(toolId, m_paneLayouts.Toggle(splitter, pane));
}

wxString Frame::WidenYears(const wxString& notice, int startYear, int currentYear)
{
    wxString widened = notice;
    // The year must have a space on each side, so one next to punctuation or a line break stays as
    // is. Example: startYear 10 and currentYear 12 turn "(C) 10 x" into "(C) 10-12 x".
    widened.Replace(wxString::Format(wxS(" %d "), startYear), wxString::Format(wxS(" %d-%d "), startYear, currentYear));
    return widened;
}

void Frame::PopulateLists(std::shared_ptr<const VaultData> vault)
{
    // The whole window is frozen: the status bar would otherwise draw the
    // window at once for each new text, before the lists are filled.
    const wxWindowUpdateLocker frozen(this);
    statusBar->SetStatusText(wxString(), 0);
    statusBar->SetStatusText(wxString(), 1);
    // m_vault may be null; the count then shows 0 items.
    m_vault = std::move(vault);
    m_lists->ShowGroupsOf(m_vault);
    statusBar->SetStatusText(wxString::Format(_("%d groups / %d items"), m_lists->DistinctGroups(),
                                 m_vault ? static_cast<int>(m_vault->accounts.size()) : 0),
        1);
    // The site list then shows the sites of the built-in All group.
    ShowSitesOfGroups({"All"});
}

void Frame::ForgetVault()
{
    const wxWindowUpdateLocker frozen(this);
    // The lists are forgotten before m_vault is released at the end.
    m_lists->Forget();
    m_searchBox.Clear();
    // The show-passwords tool is unchecked, so the next vault starts with passwords hidden.
    toolbar->ToggleTool(ID_TOOL_SHOW_PASSWORDS, false);
    statusBar->SetStatusText(wxString(), 1);
    EnableDataCommands(false);
    m_vault.reset();
}

void Frame::ShowSitesOfGroups(const std::vector<std::string>& names)
{
    m_lists->ShowSitesOfGroups(names);
}

void Frame::OnThemeChanged(wxSysColourChangedEvent& event)
{
    // The window's own colours come first, then the lists'; Skip lets other handlers see the event
    // too.
    TakeThemeColours();
    m_lists->ApplyThemeColours();
    event.Skip();
}

void Frame::OnClose(wxCloseEvent&)
{
    TheApp().EndProcess();
}

void Frame::OnMenuExit(wxCommandEvent&)
{
    TheApp().EndProcess();
}

void Frame::OnMenuOpen(wxCommandEvent&)
{
    wxEVENT request(0);
    // The reply comes back to this window as a message with EventId and cmd "opendone", handled in
    // Events.
    request.SetCaller(this, EventId, wxS("opendone"));
    TheApp().ShowOpenWindow(request);
}

void Frame::OnToolOpen(wxCommandEvent& event)
{
    OnMenuOpen(event);
}

void Frame::OnMenuLock(wxCommandEvent&)
{
    TheApp().vaultLock->Lock();
}

void Frame::OnToolLock(wxCommandEvent& event)
{
    OnMenuLock(event);
}

void Frame::OnMenuLockAfterIdle(wxCommandEvent& event)
{
    // The menu item's id is passed on, so ChooseIdle tells the idle choices apart by id.
    TheApp().vaultLock->ChooseIdle(event.GetId());
}

// Refresh and the Installer are removed when the window is built.
void Frame::OnMenuRefresh(wxCommandEvent&)
{
}
void Frame::OnToolRefresh(wxCommandEvent&)
{
}
void Frame::OnMenuInstaller(wxCommandEvent&)
{
}

void Frame::OnMenuExport(wxCommandEvent&)
{
    wxEVENT request(0);
    request.SetCaller(this, EventId, wxS("exportdone"));
    TheApp().ShowExportWindow(request);
}

// A detached toolbar leaves no room reserved for it in the window.
void Frame::OnMenuToggleToolbar(wxCommandEvent&)
{
    // A null GetToolBar means the toolbar is detached. It is hidden before detaching and attached
    // before showing.
    if (GetToolBar()) {
        toolbar->Hide();
        SetToolBar(nullptr);
    } else {
        SetToolBar(toolbar);
        toolbar->Show();
    }
    // A size event plus Layout makes the frame recompute its client area after the toolbar comes
    // or goes.
    SendSizeEvent();
    Layout();
}

void Frame::OnMenuToggleGroups(wxCommandEvent&)
{
    TogglePane(outerSplitter, groupsPanel, ID_TOOL_TOGGLE_GROUPS);
}

void Frame::OnMenuToggleNotes(wxCommandEvent&)
{
    TogglePane(innerSplitter, notesPanel, ID_TOOL_TOGGLE_NOTES);
}

void Frame::OnMenuToggleDetails(wxCommandEvent&)
{
    TogglePane(innerSplitter, detailsPanel, ID_TOOL_TOGGLE_DETAILS);
}

void Frame::OnToolToggleGroups(wxCommandEvent& event)
{
    OnMenuToggleGroups(event);
}

void Frame::OnToolToggleNotes(wxCommandEvent& event)
{
    OnMenuToggleNotes(event);
}

void Frame::OnToolToggleDetails(wxCommandEvent& event)
{
    OnMenuToggleDetails(event);
}

void Frame::OnMenuHelp(wxCommandEvent&)
{
    OpenUrlInBrowser(wxS("https://") + wxString(ServiceDomain) + wxS("/docs/help.php?from=fobbet"));
}

void Frame::ShowFeedbackWindow(const wxString& subject)
{
    wxEVENT request(0);
    request.SetStringParam(wxS("subject"), subject);
    // The reply is addressed to the application, not to this window, so Events never sees
    // "feedbackdone".
    request.SetCaller(this, App::EventId, wxS("feedbackdone"));
    TheApp().ShowFeedbackWindow(request);
}

void Frame::OnMenuReportProblem(wxCommandEvent&)
{
    ShowFeedbackWindow(wxS("problem"));
}

void Frame::OnMenuOfferSuggestion(wxCommandEvent&)
{
    ShowFeedbackWindow(wxS("suggestion"));
}

void Frame::OnMenuAbout(wxCommandEvent&)
{
    const wxString version = TheApp().properties.GetString(wxS("TessarinVersion"), NO_DEFAULT);
    // The year range ends at the current year, read each time the box opens.
    const wxString notice = WidenYears(LegalNotice, NoticeStartYear, wxDateTime::Now().GetYear());
    DialogSeam::ShowMessage(_("About ") + ProductName, ProductName + wxS("\nVersion ") + version + wxS(" ") + notice,
        MessageIcon::Information, wxOK, this);
}

void Frame::OnGroupListSelected(wxListEvent& event)
{
    // Skip first so the list's own selection handling still runs.
    event.Skip();
    m_lists->GroupSelectionChanged();
}

void Frame::OnSiteListSelected(wxListEvent& event)
{
    event.Skip();
    m_lists->SiteSelectionChanged(event.GetIndex());
}

void Frame::OnSiteListDeselected(wxListEvent& event)
{
    event.Skip();
    m_lists->SiteDeselected();
}

void Frame::OnRevealNote(wxCommandEvent&)
{
    // The password is asked for only when notes are held back; a false answer leaves them hidden.
    if (m_lists->NotesHeldBack() && RepromptMasterPassword())
        m_lists->RevealNotes();
}

void Frame::OnRepromptTextClick(wxMouseEvent&)
{
    // A click on the reprompt text runs the reveal handler with a made-up button event, which the
    // handler does not read.
    wxCommandEvent reveal(wxEVT_BUTTON);
    OnRevealNote(reveal);
}

void Frame::OnListColClickGroup(wxListEvent& event)
{
    m_lists->SortGroupsBy(event.GetColumn());
}

void Frame::OnListColClickSite(wxListEvent& event)
{
    m_lists->SortSitesBy(event.GetColumn());
}

void Frame::OnListColClickDetail(wxListEvent& event)
{
    m_lists->SortDetailsBy(event.GetColumn());
}

void Frame::OnGroupListMotion(wxMouseEvent& event)
{
    // Skip keeps the list's own mouse handling after the hover update, here and in the other
    // motion and leave handlers.
    m_lists->HoverGroups(event.GetPosition());
    event.Skip();
}

void Frame::OnSiteListMotion(wxMouseEvent& event)
{
    m_lists->HoverSites(event.GetPosition());
    event.Skip();
}

void Frame::OnDetailListMotion(wxMouseEvent& event)
{
    m_lists->HoverDetails(event.GetPosition());
    event.Skip();
}

void Frame::OnGroupListLeave(wxMouseEvent& event)
{
    m_lists->LeaveGroups();
    event.Skip();
}

void Frame::OnSiteListLeave(wxMouseEvent& event)
{
    m_lists->LeaveSites();
    event.Skip();
}

void Frame::OnDetailListLeave(wxMouseEvent& event)
{
    m_lists->LeaveDetails();
    event.Skip();
}

void Frame::OnMenuCopyUsername(wxCommandEvent&)
{
    CopySelectedField(wxS("username"));
}
void Frame::OnMenuCopyPassword(wxCommandEvent&)
{
    CopySelectedField(wxS("password"));
}
void Frame::OnMenuCopyUrl(wxCommandEvent&)
{
    CopySelectedField(wxS("url"));
}
void Frame::OnMenuCopyNotes(wxCommandEvent&)
{
    // Notes are stored under the key "extra".
    CopySelectedField(wxS("extra"));
}
void Frame::OnMenuCopySiteName(wxCommandEvent&)
{
    CopySelectedField(wxS("name"));
}
void Frame::OnMenuCopyGroupName(wxCommandEvent&)
{
    CopySelectedField(wxS("group"));
}
void Frame::OnToolCopyUsername(wxCommandEvent& event)
{
    OnMenuCopyUsername(event);
}
void Frame::OnToolCopyPassword(wxCommandEvent& event)
{
    OnMenuCopyPassword(event);
}
void Frame::OnToolCopyUrl(wxCommandEvent& event)
{
    OnMenuCopyUrl(event);
}
void Frame::OnToolCopyNotes(wxCommandEvent& event)
{
    OnMenuCopyNotes(event);
}
void Frame::OnToolCopySiteName(wxCommandEvent& event)
{
    OnMenuCopySiteName(event);
}
void Frame::OnToolCopyGroupName(wxCommandEvent& event)
{
    OnMenuCopyGroupName(event);
}

void Frame::OnSiteListDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    // The copy acts on the cell under the double-click point; Skip keeps the list's default
    // double-click handling.
    m_siteCommands.CopyCellAt(event.GetPosition());
}

void Frame::OnMenuRevealPasswords(wxCommandEvent&)
{
    m_siteCommands.TogglePasswords();
}

void Frame::OnToolShowPasswords(wxCommandEvent&)
{
    // The tool's check state has already flipped by the time this runs, so the handler follows the
    // tool rather than toggling as the menu item does.
    m_siteCommands.PasswordsToolToggled();
}
