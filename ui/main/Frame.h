#pragma once

#include "ui/common/FieldFocus.h"
#include "ui/main/FBframe.h"
#include "ui/main/FocusCycle.h"
#include "ui/main/OpenExportReplies.h"
#include "ui/main/PaneLayouts.h"
#include "ui/main/SearchBox.h"
#include "ui/main/SiteCommands.h"

#include <memory>
#include <string>
#include <vector>

class ListPresenter;
class wxEVENT;
class wxMenu;
class wxSearchCtrl;
struct VaultData;

// The main window: the commands behind the layout's menus and tools, the pane
// toggles, and the messages the open and export windows send back (event id
// 15). It lives for the whole process; Close and Exit end the process. The
// lists, the commands on the selected sites, the search box and the handling
// of the open and export windows' replies are its collaborators.
class Frame : public FBframe, public FieldFocus {
public:
    static constexpr int EventId = 15;

    Frame();
    ~Frame() override;

    // Where the keyboard goes when this window comes to the front: the site
    // list while it shows sites (the copy commands act on its selection).
    // Nothing without a vault: taking the focus would also take the front
    // from the open window.
    wxWindow* FieldNeedingAttention() override;

    // Enables or disables every command that needs an open vault. The first
    // call also removes the Refresh and Installer items and tool 1007.
    void EnableDataCommands(bool enable);

    // Makes vault the window's vault copy (what search and export read) and
    // shows it in the lists.
    void PopulateLists(std::shared_ptr<const VaultData> vault);
    // Shows no vault and lets go of the window's vault copy: empties the
    // lists, the details, the notes and the search box, hides the reprompt
    // bar, hides the passwords and disables the data commands.
    void ForgetVault();
    const std::shared_ptr<const VaultData>& Vault() const { return m_vault; }

    // Runs the Open command, as the File menu's item does.
    void DeliverOpenCommand();

    // Messages for the main window. "opendone" with "action" "parsexml"
    // carries the decrypted vault document as the pointer parameter
    // "xmldata", a std::string* that this window takes over (and wipes).
    void Events(wxEVENT& message);

    // Hides the pane when shown, shows it when hidden; the check tool toolId
    // follows the pane.
    void TogglePane(wxSplitterWindow* splitter, wxWindow* pane, int toolId);

    // The passwords-shown state: the check state of tool 1008.
    bool PasswordsShown() const { return m_siteCommands.PasswordsShown(); }

    // The About box's notice: each " <startYear> " becomes
    // " <startYear>-<currentYear> ".
    static wxString WidenYears(const wxString& notice, int startYear, int currentYear);

    // Refills the site list with the sites of the named groups (UTF-8
    // labels), sorted by the Name column's direction.
    void ShowSitesOfGroups(const std::vector<std::string>& names);
    // The field of every selected site, one a line, to the clipboard. key is
    // "username", "password", "url", "extra", "name" or "group".
    void CopySelectedField(const wxString& key) { m_siteCommands.CopySelectedField(key); }
    // Copies text and tells the user what was copied (passwords unnamed).
    void ShowCopiedNotice(const wxString& text, bool isPassword) { SiteCommands::ShowCopiedNotice(text, isPassword); }
    // Asks for the master password again; true when it is the right one.
    bool RepromptMasterPassword() { return SiteCommands::RepromptMasterPassword(); }

    wxSearchCtrl* searchCtrl = nullptr;
    // The search history, most recent first, shown as the search box's menu.
    wxMenu* searchHistory = nullptr;
    // The history's texts as typed, in the menu's order.
    const std::vector<wxString>& SearchTexts() const { return m_searchBox.History().Texts(); }

protected:
    void OnClose(wxCloseEvent& event) override;
    // The desktop theme changed while the program runs: the colours set
    // from the theme (the panels', the lists' stripes and marks) follow it.
    void OnThemeChanged(wxSysColourChangedEvent& event);
    void OnMenuOpen(wxCommandEvent& event) override;
    void OnMenuLock(wxCommandEvent& event) override;
    void OnToolLock(wxCommandEvent& event) override;
    void OnMenuLockAfterIdle(wxCommandEvent& event) override;
    void OnMenuRefresh(wxCommandEvent& event) override;
    void OnMenuExport(wxCommandEvent& event) override;
    void OnMenuInstaller(wxCommandEvent& event) override;
    void OnMenuExit(wxCommandEvent& event) override;
    void OnMenuToggleToolbar(wxCommandEvent& event) override;
    void OnMenuToggleGroups(wxCommandEvent& event) override;
    void OnMenuToggleNotes(wxCommandEvent& event) override;
    void OnMenuToggleDetails(wxCommandEvent& event) override;
    void OnMenuHelp(wxCommandEvent& event) override;
    void OnMenuReportProblem(wxCommandEvent& event) override;
    void OnMenuOfferSuggestion(wxCommandEvent& event) override;
    void OnMenuAbout(wxCommandEvent& event) override;
    void OnToolOpen(wxCommandEvent& event) override;
    void OnToolRefresh(wxCommandEvent& event) override;
    void OnToolToggleGroups(wxCommandEvent& event) override;
    void OnToolToggleNotes(wxCommandEvent& event) override;
    void OnToolToggleDetails(wxCommandEvent& event) override;
    void OnMenuCopyUsername(wxCommandEvent& event) override;
    void OnMenuCopyPassword(wxCommandEvent& event) override;
    void OnMenuCopyUrl(wxCommandEvent& event) override;
    void OnMenuCopyNotes(wxCommandEvent& event) override;
    void OnMenuCopySiteName(wxCommandEvent& event) override;
    void OnMenuCopyGroupName(wxCommandEvent& event) override;
    void OnToolCopyUsername(wxCommandEvent& event) override;
    void OnToolCopyPassword(wxCommandEvent& event) override;
    void OnToolCopyUrl(wxCommandEvent& event) override;
    void OnToolCopyNotes(wxCommandEvent& event) override;
    void OnToolCopySiteName(wxCommandEvent& event) override;
    void OnToolCopyGroupName(wxCommandEvent& event) override;
    void OnMenuRevealPasswords(wxCommandEvent& event) override;
    void OnToolShowPasswords(wxCommandEvent& event) override;
    void OnGroupListSelected(wxListEvent& event) override;
    void OnSiteListSelected(wxListEvent& event) override;
    void OnListColClickGroup(wxListEvent& event) override;
    void OnListColClickSite(wxListEvent& event) override;
    void OnListColClickDetail(wxListEvent& event) override;
    void OnGroupListMotion(wxMouseEvent& event) override;
    void OnSiteListMotion(wxMouseEvent& event) override;
    void OnDetailListMotion(wxMouseEvent& event) override;
    void OnGroupListLeave(wxMouseEvent& event) override;
    void OnSiteListLeave(wxMouseEvent& event) override;
    void OnDetailListLeave(wxMouseEvent& event) override;
    void OnSiteListDoubleClick(wxMouseEvent& event) override;
    void OnRepromptTextClick(wxMouseEvent& event) override;
    void OnRevealNote(wxCommandEvent& event) override;

private:
    void RemoveUnusedCommands();
    void OnSiteListDeselected(wxListEvent& event);
    void ShowFeedbackWindow(const wxString& subject);

    std::shared_ptr<const VaultData> m_vault;
    PaneLayouts m_paneLayouts;
    SiteCommands m_siteCommands;
    SearchBox m_searchBox;
    OpenExportReplies m_replies;
    // The lists get their columns after the panes and the status bar are set
    // up, so the constructor makes this in its body.
    std::unique_ptr<ListPresenter> m_lists;
    // Tab, Shift+Tab and Ctrl+F; made once the search box exists.
    std::unique_ptr<FocusCycle> m_focusCycle;
};
