/*
 * Declares the frame's control pointers, its fixed event ids and one virtual handler per bound
 * event, each defaulting to skipping the event. The constructor fills the public pointers,
 * ConnectHandlers binds each handler by the id or control it names, and a subclass changes
 * behaviour by overriding handlers. The private map holds sash positions that wait until a
 * splitter's idle event finds it large enough.
 */
#pragma once

#include <wx/frame.h>

#include <map>

// Forward declarations are enough because the header uses these types only through pointers and
// references; the .cpp includes the full headers.
class wxButton;
class SiteListCtrl;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxPanel;
class wxSplitterWindow;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;
class wxToolBar;

// Layout of the main window: creates every control and connects each control
// event to an empty virtual handler, which Frame overrides. A handler that is
// not overridden lets the toolkit go on with its normal processing.
class FBframe : public wxFrame {
public:
    // Ids of the Edit items and of the tools.
    enum : int {
        // Edit items take 1000 to 1005; tools start at 1006 and run to ID_TOOL_LOCK at 1018,
        // followed by the Lock After Idle choices at 1019 to 1022.
        ID_COPY_USERNAME = 1000,
        ID_COPY_PASSWORD,
        ID_COPY_URL,
        ID_COPY_NOTES,
        ID_COPY_SITE_NAME,
        ID_COPY_GROUP_NAME,
        ID_TOOL_OPEN = 1006,
        ID_TOOL_REFRESH,
        ID_TOOL_SHOW_PASSWORDS,
        ID_TOOL_TOGGLE_GROUPS,
        ID_TOOL_TOGGLE_NOTES,
        ID_TOOL_TOGGLE_DETAILS,
        ID_TOOL_COPY_USERNAME,
        ID_TOOL_COPY_PASSWORD,
        ID_TOOL_COPY_URL,
        ID_TOOL_COPY_NOTES,
        ID_TOOL_COPY_SITE_NAME,
        ID_TOOL_COPY_GROUP_NAME,
        ID_TOOL_LOCK,
        // The View menu's Lock After Idle choices.
        ID_LOCK_AFTER_5_MINUTES,
        ID_LOCK_AFTER_15_MINUTES,
        ID_LOCK_AFTER_1_HOUR,
        // ConnectHandlers binds every id from ID_LOCK_AFTER_5_MINUTES through this one, so a new
        // choice must go between them and nothing else may.
        ID_LOCK_NEVER,
    };

    // Without a parent the frame is a top-level window.
    FBframe(wxWindow* parent = nullptr);
    ~FBframe() override;

    // The controls, for the window's own code and for its tests.
    wxMenuBar* menubar = nullptr;
    wxMenu* menuFile = nullptr;
    wxMenu* menuEdit = nullptr;
    wxMenu* menuView = nullptr;
    wxMenu* menuHelp = nullptr;
    wxMenuItem* menuItemOpen = nullptr;
    wxMenuItem* menuItemLock = nullptr;
    wxMenuItem* menuItemRefresh = nullptr;
    wxMenuItem* menuItemExport = nullptr;
    wxMenuItem* menuItemInstaller = nullptr;
    wxMenuItem* menuItemExit = nullptr;
    wxMenuItem* menuItemCopyUsername = nullptr;
    wxMenuItem* menuItemCopyPassword = nullptr;
    wxMenuItem* menuItemCopyUrl = nullptr;
    wxMenuItem* menuItemCopyNotes = nullptr;
    wxMenuItem* menuItemCopySiteName = nullptr;
    wxMenuItem* menuItemCopyGroupName = nullptr;
    wxMenuItem* menuItemRevealPasswords = nullptr;
    wxMenuItem* menuItemToggleToolbar = nullptr;
    wxMenuItem* menuItemToggleGroups = nullptr;
    wxMenuItem* menuItemToggleNotes = nullptr;
    wxMenuItem* menuItemToggleDetails = nullptr;
    wxMenuItem* menuItemHelp = nullptr;
    wxMenuItem* menuItemReportProblem = nullptr;
    wxMenuItem* menuItemOfferSuggestion = nullptr;
    wxMenuItem* menuItemAbout = nullptr;

    wxToolBar* toolbar = nullptr;
    wxStatusBar* statusBar = nullptr;

    wxSplitterWindow* outerSplitter = nullptr;
    wxPanel* groupsPanel = nullptr;
    wxListCtrl* groupList = nullptr;
    wxPanel* rightPanel = nullptr;
    wxSplitterWindow* middleSplitter = nullptr;
    wxPanel* sitesPanel = nullptr;
    SiteListCtrl* siteList = nullptr;
    wxPanel* bottomPanel = nullptr;
    wxSplitterWindow* innerSplitter = nullptr;
    wxPanel* notesPanel = nullptr;
    wxStaticText* notesTitle = nullptr;
    wxPanel* repromptBar = nullptr;
    wxStaticText* repromptText = nullptr;
    wxButton* revealButton = nullptr;
    wxTextCtrl* notesText = nullptr;
    wxPanel* detailsPanel = nullptr;
    wxListCtrl* detailList = nullptr;

protected:
    // The panels' colours, which come from the desktop theme: set when the
    // window is made and again when the theme changes.
    void TakeThemeColours();

    // When skipped, the close event reaches the frame's default handling, which destroys the
    // window.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnMenuOpen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuLock(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolLock(wxCommandEvent& event) { event.Skip(); }
    // Any of the Lock After Idle choices.
    virtual void OnMenuLockAfterIdle(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuRefresh(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuExport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuInstaller(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyUsername(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyPassword(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyUrl(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyNotes(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopySiteName(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyGroupName(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuRevealPasswords(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleToolbar(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleGroups(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleNotes(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleDetails(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuHelp(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuReportProblem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuOfferSuggestion(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuAbout(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolOpen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRefresh(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolShowPasswords(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolToggleGroups(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolToggleNotes(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolToggleDetails(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCopyUsername(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCopyPassword(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCopyUrl(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCopyNotes(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCopySiteName(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCopyGroupName(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGroupListLeave(wxMouseEvent& event) { event.Skip(); }
    // Declared without a body because wxListEvent is incomplete in this header; the .cpp defines
    // these list handlers.
    virtual void OnListColClickGroup(wxListEvent& event);
    virtual void OnGroupListSelected(wxListEvent& event);
    virtual void OnGroupListMotion(wxMouseEvent& event) { event.Skip(); }
    virtual void OnSiteListLeave(wxMouseEvent& event) { event.Skip(); }
    virtual void OnSiteListDoubleClick(wxMouseEvent& event) { event.Skip(); }
    virtual void OnListColClickSite(wxListEvent& event);
    virtual void OnSiteListSelected(wxListEvent& event);
    virtual void OnSiteListMotion(wxMouseEvent& event) { event.Skip(); }
    virtual void OnRepromptTextClick(wxMouseEvent& event) { event.Skip(); }
    virtual void OnRevealNote(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDetailListLeave(wxMouseEvent& event) { event.Skip(); }
    virtual void OnListColClickDetail(wxListEvent& event);
    virtual void OnDetailListMotion(wxMouseEvent& event) { event.Skip(); }

private:
    // Called in this order by the constructor; CreateClientArea calls CreateNotesPanel, which sets
    // notesTitle, repromptBar, repromptText, revealButton and notesText.
    void CreateMenus();
    void CreateTools();
    void CreateClientArea();
    wxPanel* CreateNotesPanel(wxWindow* parent);
    // Binds (true) or unbinds (false) every handler above.
    void ConnectHandlers(bool connect);
    // Sets the splitter's sash once, on its first idle event.
    void SetSashOnFirstIdle(wxSplitterWindow* splitter, int position);
    // Places the sash only once both panes would reach the splitter's minimum pane size, then
    // unbinds itself and drops the stored entry; until then it returns and waits for the next idle
    // event.
    void OnSplitterFirstIdle(wxIdleEvent& event);

    // The Refresh and Installer items are removed once the window is built;
    // their handlers stay connected by id.
    int m_refreshId = wxID_NONE;
    int m_installerId = wxID_NONE;
    // Each splitter's pending sash position in DIP-scaled pixels, negative when it counts from the
    // right or bottom edge; an entry is erased once its sash is placed.
    std::map<wxSplitterWindow*, int> m_firstSashPositions;
};
