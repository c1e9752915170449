/*
 * Builds the main window: a menu bar, a toolbar, a two-field status bar and a client area of three
 * nested splitters holding the group list, the site list, the notes pane and the detail list, then
 * binds every event to the class's virtual handlers. The constructor's order matters, because
 * TakeThemeColours and ConnectHandlers use controls and menu item ids that the Create functions
 * set. The destructor unbinds the same set. Sash positions are not set while building; each waits
 * in a map until an idle event finds its splitter large enough, and is then applied once.
 */
#include "ui/main/FBframe.h"

#include "ui/common/Accessible.h"
#include "ui/common/EventBinding.h"
#include "ui/common/Icons.h"
#include "ui/common/ThemeColours.h"
#include "ui/main/SiteListCtrl.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

// Shared by the File menu items and the matching tools, which use each text as both short and long
// help.
const wxString OpenHelp =
    _("Load your encrypted data from your Tessarin account or from an encrypted data file on this computer");
const wxString LockHelp = _("Close your vault and clear it from memory until you open it again");

// Sets the bitmap before the item is appended and returns the item Append gives back, which the
// caller keeps so its generated id can be read later.
wxMenuItem* AddItem(wxMenu* menu, int id, const wxString& label, const wxString& help, const wxBitmapBundle& bitmap)
{
    auto* item = new wxMenuItem(menu, id, label, help, wxITEM_NORMAL);
    item->SetBitmap(bitmap);
    return menu->Append(item);
}

// Looks up a stock art id at menu size, then takes the bitmap overload.
wxMenuItem* AddItem(wxMenu* menu, int id, const wxString& label, const wxString& help, const wxArtID& art)
{
    return AddItem(menu, id, label, help, Icons::Art(art, wxART_MENU));
}

// Passes an empty bundle as the disabled bitmap; shortHelp becomes the tool's tooltip and longHelp
// its status-bar text.
void AddTool(wxToolBar* toolbar, int id, const wxString& label, const wxBitmapBundle& bitmap, wxItemKind kind,
    const wxString& shortHelp, const wxString& longHelp)
{
    toolbar->AddTool(id, label, bitmap, wxBitmapBundle(), kind, shortHelp, longHelp);
}

// Same as the overload above, with the art looked up at toolbar size.
void AddTool(wxToolBar* toolbar, int id, const wxString& label, const wxArtID& art, wxItemKind kind,
    const wxString& shortHelp, const wxString& longHelp)
{
    AddTool(toolbar, id, label, Icons::Art(art, wxART_TOOLBAR), kind, shortHelp, longHelp);
}

// The window of a list that gets the pointer's events: wxGTK's list draws
// its rows in a child window of its own, below the header.
wxWindow* RowArea(wxListCtrl* list)
{
    return list->GetTargetWindow();
}

}  // namespace

FBframe::FBframe(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Tessarin Fobbet - your vault, with you, offline"), wxDefaultPosition, wxDefaultSize,
          wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL)
{
    // The size is in device-independent pixels, so at 200% scaling the frame starts at 1970 by
    // 1200.
    SetSize(FromDIP(wxSize(985, 600)));
    CreateMenus();
    CreateTools();
    // Two status fields; menu and tool help texts go to the first field by the frame's default.
    statusBar = CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, wxS("status_line"));
    CreateClientArea();
    // Runs after CreateClientArea, since it colours bottomPanel, repromptBar and notesText, which
    // are null before.
    TakeThemeColours();
    Centre(wxBOTH);
    // Last, because it reads the menu item ids and the list, text and button pointers that the
    // calls above fill in.
    ConnectHandlers(true);
}

FBframe::~FBframe()
{
    // Unbinds the same handlers, using the saved Refresh and Installer ids rather than their
    // items.
    ConnectHandlers(false);
}

// The list handlers have their bodies here rather than in the header because wxListEvent is only
// forward-declared there; like the others, they skip so the list's default processing continues.
void FBframe::OnListColClickGroup(wxListEvent& event)
{
    event.Skip();
}

void FBframe::OnGroupListSelected(wxListEvent& event)
{
    event.Skip();
}

void FBframe::OnListColClickSite(wxListEvent& event)
{
    event.Skip();
}

void FBframe::OnSiteListSelected(wxListEvent& event)
{
    event.Skip();
}

void FBframe::OnListColClickDetail(wxListEvent& event)
{
    event.Skip();
}

// Items added with wxID_ANY get ids from the toolkit, which ConnectHandlers reads back through the
// kept item pointers; the Edit items and About use fixed ids instead. Each accelerator is appended
// outside _() so translation never alters the shortcut.
void FBframe::CreateMenus()
{
    menubar = new wxMenuBar();

    menuFile = new wxMenu();
    menuItemOpen =
        AddItem(menuFile, wxID_ANY, _("&Open Encrypted Data...") + wxS("\tCTRL+o"), OpenHelp, wxART_FILE_OPEN);
    menuItemLock = AddItem(menuFile, wxID_ANY, _("&Lock") + wxS("\tCTRL+l"), LockHelp, Icons::LockIcon());
    menuItemRefresh = AddItem(
        menuFile, wxID_ANY, _("&Refresh") + wxS("\tCTRL+r"), _("Reload encrypted data and redisplay"), wxART_REDO);
    menuFile->AppendSeparator();
    menuItemExport = AddItem(menuFile, wxID_ANY, _("&Export...") + wxS("\tCTRL+e"),
        _("Export plain text data to your hard drive"), wxART_FILE_SAVE_AS);
    menuFile->AppendSeparator();
    menuItemInstaller = AddItem(menuFile, wxID_ANY, _("Run &Installer/Importer") + wxS("\tCTRL+i"),
        _("Run the Tessarin Installer/Importer"), wxART_EXECUTABLE_FILE);
    // Read here, while the items exist, because ConnectHandlers and the destructor's unbinding use
    // these ids instead of the item pointers.
    m_refreshId = menuItemRefresh->GetId();
    m_installerId = menuItemInstaller->GetId();
    menuItemExit = AddItem(menuFile, wxID_ANY, _("E&xit") + wxS("\tCTRL+q"), _("Exit the application"), wxART_QUIT);
    menubar->Append(menuFile, _("&File"));

    menuEdit = new wxMenu();
    menuItemCopyUsername = AddItem(menuEdit, ID_COPY_USERNAME, _("Copy &Username") + wxS("\tCTRL+b"),
        _("Copy the username name to the clipboard"), Icons::CopyIcon(Icons::Copied::Username));
    menuItemCopyPassword = AddItem(menuEdit, ID_COPY_PASSWORD, _("Copy &Password") + wxS("\tCTRL+c"),
        _("Copy the password to the clipboard"), Icons::CopyIcon(Icons::Copied::Password));
    menuItemCopyUrl = AddItem(menuEdit, ID_COPY_URL, _("Copy &Url") + wxS("\tCTRL+u"),
        _("Copy the URL to the clipboard"), Icons::CopyIcon(Icons::Copied::Url));
    menuItemCopyNotes = AddItem(menuEdit, ID_COPY_NOTES, _("Copy &Notes") + wxS("\tCTRL+n"),
        _("Copy the notes to the clipboard"), Icons::CopyIcon(Icons::Copied::Notes));
    menuItemCopySiteName = AddItem(menuEdit, ID_COPY_SITE_NAME, _("Copy &Site Name") + wxS("\tCTRL+s"),
        _("Copy the site name to the clipboard"), Icons::CopyIcon(Icons::Copied::SiteName));
    menuItemCopyGroupName = AddItem(menuEdit, ID_COPY_GROUP_NAME, _("Copy &Group Name") + wxS("\tCTRL+g"),
        _("Copy the group name to the clipboard"), Icons::CopyIcon(Icons::Copied::GroupName));
    menubar->Append(menuEdit, _("&Edit"));

    menuView = new wxMenu();
    menuItemRevealPasswords = AddItem(menuView, wxID_ANY, _("Reveal &Passwords") + wxS("\tCTRL+p"),
        _("Reveal passwords and display them in plain text"), wxART_FIND);
    menuItemToggleToolbar =
        AddItem(menuView, wxID_ANY, _("Toggle &Toolbar") + wxS("\tALT+t"), _("Show/Hide the toolbar"), wxART_GO_UP);
    menuItemToggleGroups = AddItem(
        menuView, wxID_ANY, _("Toggle &Groups Pane") + wxS("\tALT+g"), _("Show/Hide the groups pane"), wxART_FOLDER);
    menuItemToggleNotes = AddItem(
        menuView, wxID_ANY, _("Toggle &Notes Pane") + wxS("\tALT+n"), _("Show/Hide the notes pane"), wxART_NORMAL_FILE);
    menuItemToggleDetails = AddItem(menuView, wxID_ANY, _("Toggle &Details Pane") + wxS("\tALT+d"),
        _("Show/Hide the details pane"), wxART_REPORT_VIEW);
    menuView->AppendSeparator();
    // The four radio items are appended back to back, so they form one group; ConnectHandlers
    // binds every id from ID_LOCK_AFTER_5_MINUTES to ID_LOCK_NEVER, so these ids must stay
    // contiguous.
    auto* lockAfterIdle = new wxMenu();
    lockAfterIdle->AppendRadioItem(ID_LOCK_AFTER_5_MINUTES, _("5 Minutes"));
    lockAfterIdle->AppendRadioItem(ID_LOCK_AFTER_15_MINUTES, _("15 Minutes"));
    lockAfterIdle->AppendRadioItem(ID_LOCK_AFTER_1_HOUR, _("1 Hour"));
    lockAfterIdle->AppendRadioItem(ID_LOCK_NEVER, _("Never"));
    // AppendSubMenu hands lockAfterIdle to menuView, which deletes it with itself, so the local
    // pointer is never deleted here.
    menuView->AppendSubMenu(
        lockAfterIdle, _("Lock After &Idle"), _("Lock the vault when you have not used Fobbet for this long"));
    menubar->Append(menuView, _("&View"));

    menuHelp = new wxMenu();
    menuItemHelp = AddItem(menuHelp, wxID_ANY, _("&Help"), _("View help documentation"), wxART_HELP);
    menuItemReportProblem = AddItem(menuHelp, wxID_ANY, _("Report a &Problem"),
        _("Report a problem that you experienced using Tessarin"), wxART_WARNING);
    menuItemOfferSuggestion = AddItem(
        menuHelp, wxID_ANY, _("Offer a &Suggestion"), _("Offer a suggestion to make Tessarin even better"), wxART_TIP);
    menuItemAbout =
        AddItem(menuHelp, wxID_ABOUT, _("&About"), _("View application version information"), wxART_INFORMATION);
    menubar->Append(menuHelp, _("&Help"));

    // The frame owns the menu bar from here on; menubar only points at it.
    SetMenuBar(menubar);
}

void FBframe::CreateTools()
{
    // CreateToolBar makes this the frame's own toolbar, placed outside the client area that the
    // frame's sizer fills.
    toolbar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY, wxS("toolbar"));
    // Tool bitmaps are 16 by 16 device-independent pixels, so 32 by 32 at 200% scaling.
    toolbar->SetToolBitmapSize(FromDIP(wxSize(16, 16)));
    // Tools use their own ID_TOOL_ ids, separate from the menu items, so each tool reaches its own
    // handler in ConnectHandlers.
    AddTool(toolbar, ID_TOOL_OPEN, _("&Open Encrypted Data..."), wxART_FILE_OPEN, wxITEM_NORMAL, OpenHelp, OpenHelp);
    AddTool(toolbar, ID_TOOL_LOCK, _("&Lock"), Icons::LockIcon(), wxITEM_NORMAL, LockHelp, LockHelp);
    AddTool(toolbar, ID_TOOL_REFRESH, _("&Export..."), wxART_REDO, wxITEM_NORMAL,
        _("Reload encrypted data and redisplay"), _("Reload encrypted data and redisplay"));
    toolbar->AddSeparator();
    // The show and toggle tools are check tools, so they keep a pressed state between clicks.
    AddTool(toolbar, ID_TOOL_SHOW_PASSWORDS, _("Show &Passwords"), wxART_FIND, wxITEM_CHECK,
        _("Reveal passwords and display them in plain text"), _("Reveal passwords and display them in plain text"));
    AddTool(toolbar, ID_TOOL_TOGGLE_GROUPS, _("Toggle &Groups Pane"), wxART_FOLDER, wxITEM_CHECK,
        _("Show/Hide the groups pane"), _("Show/Hide the groups pane"));
    AddTool(toolbar, ID_TOOL_TOGGLE_NOTES, _("Toggle &Notes Pane"), wxART_NORMAL_FILE, wxITEM_CHECK,
        _("Show/Hide the notes pane"), _("Show/Hide the notes pane"));
    AddTool(toolbar, ID_TOOL_TOGGLE_DETAILS, _("Toggle &Details Pane"), wxART_REPORT_VIEW, wxITEM_CHECK,
        _("Show/Hide the details pane"), _("Show/Hide the details pane"));
    toolbar->AddSeparator();
    AddTool(toolbar, ID_TOOL_COPY_USERNAME, _("Copy &Username"), Icons::CopyIcon(Icons::Copied::Username),
        wxITEM_NORMAL, _("Copy the username to the clipboard"), _("Copy the username to the clipboard"));
    AddTool(toolbar, ID_TOOL_COPY_PASSWORD, _("Copy &Password"), Icons::CopyIcon(Icons::Copied::Password),
        wxITEM_NORMAL, _("Copy the password to the clipboard"), _("Copy the password to the clipboard"));
    AddTool(toolbar, ID_TOOL_COPY_URL, _("Copy &URL"), Icons::CopyIcon(Icons::Copied::Url), wxITEM_NORMAL,
        _("Copy the URL to the clipboard"), _("Copy the URL name to the clipboard"));
    AddTool(toolbar, ID_TOOL_COPY_NOTES, _("Copy &Notes"), Icons::CopyIcon(Icons::Copied::Notes), wxITEM_NORMAL,
        _("Copy the notes to the clipboard"), _("Copy the notes to the clipboard"));
    AddTool(toolbar, ID_TOOL_COPY_SITE_NAME, _("Copy &Site Name"), Icons::CopyIcon(Icons::Copied::SiteName),
        wxITEM_NORMAL, _("Copy the site name to the clipboard"), _("Copy the site name to the clipboard"));
    AddTool(toolbar, ID_TOOL_COPY_GROUP_NAME, _("Copy &Group Name"), Icons::CopyIcon(Icons::Copied::GroupName),
        wxITEM_NORMAL, _("Copy the group name to the clipboard"), _("Copy the group name to the clipboard"));
    // No separator before the search box the subclass adds: at the window's
    // first width (985) the Lock tool takes its room, and the box still fits.
    toolbar->Realize();
}

// Nests three splitters: outerSplitter puts the groups left of everything else, middleSplitter
// puts the site list above the bottom area, and innerSplitter puts the notes left of the details.
// Each splitter is created as a child of the panel that holds it, and each pane panel as a child
// of its splitter, with a box sizer that lets the single control fill the panel.
void FBframe::CreateClientArea()
{
    outerSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
    // Neither pane of the outer splitter can be dragged below 150 DIP, and only this splitter
    // redraws its panes while the sash is dragged.
    outerSplitter->SetMinimumPaneSize(FromDIP(150));

    groupsPanel = new wxPanel(outerSplitter, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(230, -1)));
    // The initial width is not a minimum: the sash goes to 220 and the user
    // may narrow the pane down to the splitter's minimum pane size.
    groupsPanel->SetMinSize(wxDefaultSize);
    groupList = new wxListCtrl(groupsPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    auto* groupsSizer = new wxBoxSizer(wxVERTICAL);
    groupsSizer->Add(groupList, 1, wxEXPAND);
    groupsPanel->SetSizer(groupsSizer);

    rightPanel = new wxPanel(outerSplitter);
    middleSplitter = new wxSplitterWindow(rightPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D);
    middleSplitter->SetMinimumPaneSize(FromDIP(150));
    // Keeps the right-hand sizer from squeezing the middle splitter below 150 DIP tall.
    middleSplitter->SetMinSize(wxSize(-1, FromDIP(150)));
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    rightSizer->Add(middleSplitter, 1, wxEXPAND);
    rightPanel->SetSizer(rightSizer);

    sitesPanel = new wxPanel(middleSplitter);
    // SiteListCtrl is passed to RowArea as a wxListCtrl, so its row window and list events are
    // handled like the other two lists.
    siteList = new SiteListCtrl(sitesPanel, wxLC_REPORT);
    auto* sitesSizer = new wxBoxSizer(wxVERTICAL);
    sitesSizer->Add(siteList, 1, wxEXPAND);
    sitesPanel->SetSizer(sitesSizer);

    bottomPanel = new wxPanel(middleSplitter);
    innerSplitter = new wxSplitterWindow(bottomPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D);
    auto* bottomSizer = new wxBoxSizer(wxVERTICAL);
    bottomSizer->Add(innerSplitter, 1, wxEXPAND);
    bottomPanel->SetSizer(bottomSizer);

    notesPanel = CreateNotesPanel(innerSplitter);
    detailsPanel = new wxPanel(innerSplitter);
    // wxLC_HRULES draws lines between the detail rows, which the group and site lists do not have.
    detailList = new wxListCtrl(detailsPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_HRULES);
    auto* detailsSizer = new wxBoxSizer(wxVERTICAL);
    detailsSizer->Add(detailList, 1, wxEXPAND);
    detailsPanel->SetSizer(detailsSizer);

    // Each Split call names the left or top pane first: notes left of details, sites above the
    // bottom area, groups left of the rest.
    innerSplitter->SplitVertically(notesPanel, detailsPanel);
    middleSplitter->SplitHorizontally(sitesPanel, bottomPanel);
    outerSplitter->SplitVertically(groupsPanel, rightPanel);
    // A sizer rather than the frame's own single-child layout: the detached
    // toolbar (Toggle Toolbar) stays a child and would stop that layout.
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(outerSplitter, 1, wxEXPAND);
    SetSizer(frameSizer);

    // Positive positions count from the left or top; the negative one puts the middle sash 250 DIP
    // above the bottom edge, as OnSplitterFirstIdle works it out.
    SetSashOnFirstIdle(outerSplitter, FromDIP(220));
    SetSashOnFirstIdle(middleSplitter, -FromDIP(250));
    // The window manager maximises the window after its first idle event:
    // the site list takes the room it gains, the bottom area keeps its height.
    middleSplitter->SetSashGravity(1.0);
    SetSashOnFirstIdle(innerSplitter, FromDIP(326));
}

// The bottom area takes the system button face, the reprompt bar and the read-only notes take
// ThemeColours values, and Refresh repaints the bottom area with them.
void FBframe::TakeThemeColours()
{
    bottomPanel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    repromptBar->SetBackgroundColour(ThemeColours::Marked(wxColour(255, 255, 147)));
    notesText->SetBackgroundColour(ThemeColours::ReadOnlyBackground());
    bottomPanel->Refresh();
}

// Stacks the bold title, the reprompt bar and the notes text; only the text has proportion 1, so
// it takes all the height left over.
wxPanel* FBframe::CreateNotesPanel(wxWindow* parent)
{
    auto* panel = new wxPanel(parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // The pane's title: a label, so it is no stop for Tab.
    notesTitle = new wxStaticText(panel, wxID_ANY, _("Notes"));
    notesTitle->SetFont(notesTitle->GetFont().Bold());
    sizer->Add(notesTitle, 0, wxEXPAND | wxALL, FromDIP(4));

    repromptBar = new wxPanel(panel);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    repromptText = new wxStaticText(repromptBar, wxID_ANY,
        _("This item's note requires a password reprompt. Click on this message to reveal the actual value."));
    barSizer->Add(repromptText, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(5));
    // A fixed height of 20 DIP with the default width, centred in the bar's single row beside the
    // message.
    revealButton = new wxButton(repromptBar, wxID_ANY, _("Reveal"), wxDefaultPosition, wxSize(-1, FromDIP(20)));
    barSizer->Add(revealButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(5));
    repromptBar->SetSizer(barSizer);
    sizer->Add(repromptBar, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(2));

    notesText =
        new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    // Pairs the visible title with the text control it names, since the title itself takes no
    // focus.
    Accessible::Label(notesTitle, notesText);
    sizer->Add(notesText, 1, wxEXPAND);

    panel->SetSizer(sizer);
    return panel;
}

// Records the position, replacing any earlier one for this splitter, and binds the idle handler;
// each call binds once more, and a binding that later finds no stored entry unbinds itself.
void FBframe::SetSashOnFirstIdle(wxSplitterWindow* splitter, int position)
{
    m_firstSashPositions[splitter] = position;
    splitter->Bind(wxEVT_IDLE, &FBframe::OnSplitterFirstIdle, this);
}

void FBframe::OnSplitterFirstIdle(wxIdleEvent& event)
{
    // Skipped first so that every return path below still lets other idle handlers run.
    event.Skip();
    // The cast holds because this handler is only bound on splitters, in SetSashOnFirstIdle.
    auto* splitter = static_cast<wxSplitterWindow*>(event.GetEventObject());
    const auto position = m_firstSashPositions.find(splitter);
    // No stored entry means an earlier binding already placed this sash, so this binding only
    // removes itself.
    if (position == m_firstSashPositions.end()) {
        splitter->Unbind(wxEVT_IDLE, &FBframe::OnSplitterFirstIdle, this);
        return;
    }
    // Under a window manager the window may still be small at its first idle
    // events (it is maximised a moment later); the sash is placed once it
    // fits, so a position from the bottom is not cut short.
    const wxSize size = splitter->GetClientSize();
    const int extent = splitter->GetSplitMode() == wxSPLIT_VERTICAL ? size.x : size.y;
    // A negative position counts back from the far edge: at 100% scaling a middle splitter 600
    // pixels high with -250 wants 350.
    const int wanted = position->second < 0 ? extent + position->second : position->second;
    const int minimum = splitter->GetMinimumPaneSize();
    // Waits for a later idle event while either pane would fall below the minimum pane size: with
    // a minimum of 150 and a height of 300, -250 gives 50, so nothing happens yet.
    if (wanted < minimum || extent - wanted - splitter->GetSashSize() < minimum)
        return;
    splitter->Unbind(wxEVT_IDLE, &FBframe::OnSplitterFirstIdle, this);
    // The stored value goes to the splitter as it is, negative or not; the entry is erased only
    // afterwards, while the iterator is still valid.
    splitter->SetSashPosition(position->second);
    m_firstSashPositions.erase(position);
}

// The frame's own menu, tool and close events bind on the frame; list events bind on the list
// controls, and mouse events on each list's row window, because mouse events do not travel up to
// parent windows. The flag lets one list of bindings serve both binding and unbinding, so each new
// handler is added here once.
void FBframe::ConnectHandlers(bool c)
{
    ConnectOne(c, this, wxEVT_CLOSE_WINDOW, &FBframe::OnClose, this);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuOpen, this, menuItemOpen->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuLock, this, menuItemLock->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuRefresh, this, m_refreshId);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuExport, this, menuItemExport->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuInstaller, this, m_installerId);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuExit, this, menuItemExit->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuCopyUsername, this, ID_COPY_USERNAME);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuCopyPassword, this, ID_COPY_PASSWORD);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuCopyUrl, this, ID_COPY_URL);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuCopyNotes, this, ID_COPY_NOTES);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuCopySiteName, this, ID_COPY_SITE_NAME);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuCopyGroupName, this, ID_COPY_GROUP_NAME);
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuRevealPasswords, this, menuItemRevealPasswords->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuToggleToolbar, this, menuItemToggleToolbar->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuToggleGroups, this, menuItemToggleGroups->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuToggleNotes, this, menuItemToggleNotes->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuToggleDetails, this, menuItemToggleDetails->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuHelp, this, menuItemHelp->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuReportProblem, this, menuItemReportProblem->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuOfferSuggestion, this, menuItemOfferSuggestion->GetId());
    ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuAbout, this, wxID_ABOUT);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolOpen, this, ID_TOOL_OPEN);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolLock, this, ID_TOOL_LOCK);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolRefresh, this, ID_TOOL_REFRESH);
    // Binds every id in the contiguous range, so all four choices reach the one handler, each with
    // its own id.
    for (int choice = ID_LOCK_AFTER_5_MINUTES; choice <= ID_LOCK_NEVER; ++choice)
        ConnectOne(c, this, wxEVT_MENU, &FBframe::OnMenuLockAfterIdle, this, choice);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolShowPasswords, this, ID_TOOL_SHOW_PASSWORDS);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolToggleGroups, this, ID_TOOL_TOGGLE_GROUPS);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolToggleNotes, this, ID_TOOL_TOGGLE_NOTES);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolToggleDetails, this, ID_TOOL_TOGGLE_DETAILS);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolCopyUsername, this, ID_TOOL_COPY_USERNAME);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolCopyPassword, this, ID_TOOL_COPY_PASSWORD);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolCopyUrl, this, ID_TOOL_COPY_URL);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolCopyNotes, this, ID_TOOL_COPY_NOTES);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolCopySiteName, this, ID_TOOL_COPY_SITE_NAME);
    ConnectOne(c, this, wxEVT_TOOL, &FBframe::OnToolCopyGroupName, this, ID_TOOL_COPY_GROUP_NAME);
    ConnectOne(c, RowArea(groupList), wxEVT_LEAVE_WINDOW, &FBframe::OnGroupListLeave, this);
    ConnectOne(c, groupList, wxEVT_LIST_COL_CLICK, &FBframe::OnListColClickGroup, this);
    ConnectOne(c, groupList, wxEVT_LIST_ITEM_SELECTED, &FBframe::OnGroupListSelected, this);
    ConnectOne(c, RowArea(groupList), wxEVT_MOTION, &FBframe::OnGroupListMotion, this);
    ConnectOne(c, RowArea(siteList), wxEVT_LEAVE_WINDOW, &FBframe::OnSiteListLeave, this);
    ConnectOne(c, RowArea(siteList), wxEVT_LEFT_DCLICK, &FBframe::OnSiteListDoubleClick, this);
    ConnectOne(c, siteList, wxEVT_LIST_COL_CLICK, &FBframe::OnListColClickSite, this);
    ConnectOne(c, siteList, wxEVT_LIST_ITEM_SELECTED, &FBframe::OnSiteListSelected, this);
    ConnectOne(c, RowArea(siteList), wxEVT_MOTION, &FBframe::OnSiteListMotion, this);
    // A static text sends no click event of its own, so its left-button press is bound directly.
    ConnectOne(c, repromptText, wxEVT_LEFT_DOWN, &FBframe::OnRepromptTextClick, this);
    ConnectOne(c, revealButton, wxEVT_BUTTON, &FBframe::OnRevealNote, this);
    ConnectOne(c, RowArea(detailList), wxEVT_LEAVE_WINDOW, &FBframe::OnDetailListLeave, this);
    ConnectOne(c, detailList, wxEVT_LIST_COL_CLICK, &FBframe::OnListColClickDetail, this);
    ConnectOne(c, RowArea(detailList), wxEVT_MOTION, &FBframe::OnDetailListMotion, this);
}
