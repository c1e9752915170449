#pragma once

#include "ui/main/FBframe.h"
#include "ui/main/PaneLayouts.h"

#include <memory>

class wxEVENT;
class wxSearchCtrl;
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
    bool PasswordsShown() const;

    // The About box's notice: each " <startYear> " becomes
    // " <startYear>-<currentYear> ".
    static wxString WidenYears(const wxString& notice, int startYear, int currentYear);

    wxSearchCtrl* searchCtrl = nullptr;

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

private:
    void CreateSearchBox();
    void RemoveUnusedCommands();
    void ShowFeedbackWindow(const wxString& subject);
    void OpenDone(wxEVENT& message);
    void ExportDone(wxEVENT& message);

    std::shared_ptr<const VaultData> m_vault;
    PaneLayouts m_paneLayouts;
};
