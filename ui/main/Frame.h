#pragma once

#include "ui/main/FBframe.h"
#include "ui/main/OpenExportReplies.h"
#include "ui/main/PaneLayouts.h"
#include "ui/main/SearchBox.h"
#include "ui/main/SiteCommands.h"

#include "ui/main/GroupRows.h"

#include <wx/colour.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxEVENT;
class wxImageList;
class wxMenu;
class wxSearchCtrl;
struct Account;
struct VaultData;

// The main window: the commands behind the layout's menus and tools, the pane
// toggles, and the messages the open and export windows send back (event id
// 15). It lives for the whole process; Close and Exit end the process.
class Frame : public FBframe {
public:
    static constexpr int EventId = 15;

    Frame();
    ~Frame() override;

    // Enables or disables every command that needs an open vault. The first
    // call also removes the Refresh and Installer items and tool 1007.
    void EnableDataCommands(bool enable);

    // Makes vault the window's vault copy (what search and export read) and
    // shows it in the lists.
    void PopulateLists(std::shared_ptr<const VaultData> vault);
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
    void OnMenuOpen(wxCommandEvent& event) override;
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
    // A list's hovered row and the colour it had before.
    struct Hover {
        long row = -1;
        wxColour saved;
    };

    void SetUpLists();
    void SortGroups(int column);
    void StripeGroups();
    void SortAndShowSites(int column);
    void AddDetails(const Account& site);
    void ClearDetails();
    // Writes the detail rows sorted by column, striped.
    void FillDetails(int column);
    void SetHeaderImages(wxListCtrl* list, const int* directions, int count, int sorted);
    void TrackHoverRow(wxListCtrl* list, Hover& hover, const wxPoint& at, const wxColour& colour);
    void RestoreHoverRow(wxListCtrl* list, Hover& hover);
    long SearchResultsRow() const;
    void RunSearch();

    void RemoveUnusedCommands();
    void ShowFeedbackWindow(const wxString& subject);

    std::shared_ptr<const VaultData> m_vault;
    PaneLayouts m_paneLayouts;
    SiteCommands m_siteCommands;
    SearchBox m_searchBox;
    OpenExportReplies m_replies;

    std::vector<GroupRow> m_groupRows;
    // (name, value) of the detail rows.
    std::vector<std::pair<wxString, wxString>> m_detailRows;
    // Sort direction of each column: +1 ascending, -1 descending.
    int m_groupDirections[2] = {1, -1};
    int m_siteDirections[6] = {-1, 1, -1, -1, -1, -1};
    int m_detailDirections[2] = {1, -1};
    Hover m_groupHover;
    Hover m_detailHover;
    // Set while the window itself selects a group, so the group handler
    // does not run.
    bool m_suppressSelection = false;
    std::unique_ptr<wxImageList> m_groupImages;
    std::unique_ptr<wxImageList> m_siteImages;
    std::unique_ptr<wxImageList> m_detailImages;
};
