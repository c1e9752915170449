#include "ui/main/Frame.h"

#include "app/App.h"
#include "app/BrowserInfo.h"
#include "app/Diagnostics.h"
#include "app/ServiceUrl.h"
#include "crypto/SecureWipe.h"
#include "messaging/wxEVENT.h"
#include "ui/common/DialogSeam.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <wx/datetime.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <string>

namespace {

const wxString ProductName = wxS("Tessarin Fobbet");
constexpr int NoticeStartYear = 2009;
const wxString LegalNotice =
    wxS("\n\nCopyright (C) 2009 Tessarin. All rights reserved.\nFobbet opens your vault read-only; "
        "it never changes the data at Tessarin.");

constexpr int SearchBoxWidth = 500;
constexpr int StatusCountWidth = 200;
constexpr int InitialInnerSash = 700;

const int DataTools[] = {
    FBframe::ID_TOOL_COPY_USERNAME,
    FBframe::ID_TOOL_COPY_PASSWORD,
    FBframe::ID_TOOL_COPY_URL,
    FBframe::ID_TOOL_COPY_NOTES,
    FBframe::ID_TOOL_COPY_SITE_NAME,
    FBframe::ID_TOOL_COPY_GROUP_NAME,
};

}  // namespace

Frame::Frame()
{
    CreateSearchBox();
    toolbar->ToggleTool(ID_TOOL_TOGGLE_GROUPS, true);
    toolbar->ToggleTool(ID_TOOL_TOGGLE_NOTES, true);
    toolbar->ToggleTool(ID_TOOL_TOGGLE_DETAILS, false);
    innerSplitter->SetSashPosition(FromDIP(InitialInnerSash));
    TogglePane(innerSplitter, detailsPanel, ID_TOOL_TOGGLE_DETAILS);
    repromptBar->Hide();
    const int widths[] = {-1, FromDIP(StatusCountWidth)};
    statusBar->SetFieldsCount(2, widths);
    EnableDataCommands(false);
    Bind(wxEVT_MESSAGE, &Frame::Events, this, EventId);
}

Frame::~Frame()
{
    Unbind(wxEVT_MESSAGE, &Frame::Events, this, EventId);
}

void Frame::CreateSearchBox()
{
    searchCtrl = new wxSearchCtrl(toolbar, wxID_ANY, wxString(), wxDefaultPosition,
        wxSize(FromDIP(SearchBoxWidth), -1));
    toolbar->AddControl(searchCtrl);
    toolbar->Realize();
}

void Frame::EnableDataCommands(bool enable)
{
    RemoveUnusedCommands();
    searchCtrl->Enable(enable);
    for (wxMenuItem* item : {menuItemCopyUsername, menuItemCopyPassword, menuItemCopyUrl, menuItemCopyNotes,
             menuItemCopySiteName, menuItemCopyGroupName, menuItemExport})
        item->Enable(enable);
    for (const int tool : DataTools)
        toolbar->EnableTool(tool, enable);
}

void Frame::RemoveUnusedCommands()
{
    if (menuItemInstaller) {
        menuFile->Destroy(menuItemInstaller);
        menuItemInstaller = nullptr;
    }
    if (menuItemRefresh) {
        menuFile->Destroy(menuItemRefresh);
        menuItemRefresh = nullptr;
    }
    if (toolbar->FindById(ID_TOOL_REFRESH))
        toolbar->DeleteTool(ID_TOOL_REFRESH);
}

// The lists are filled by their own code; until then the window keeps the
// vault for search and export.
void Frame::PopulateLists(std::shared_ptr<const VaultData> vault)
{
    m_vault = std::move(vault);
}

void Frame::DeliverOpenCommand()
{
    wxCommandEvent open(wxEVT_MENU, menuItemOpen->GetId());
    open.SetEventObject(this);
    ProcessWindowEvent(open);
}

bool Frame::PasswordsShown() const
{
    return toolbar->GetToolState(ID_TOOL_SHOW_PASSWORDS);
}

void Frame::Events(wxEVENT& message)
{
    const wxString command = message.GetStringParam(wxS("cmd"));
    if (command == wxS("opendone")) {
        OpenDone(message);
        return;
    }
    if (command == wxS("exportdone")) {
        ExportDone(message);
        return;
    }
    ReportError(false, wxString::Format(wxS("Frame::Events() received invalid cmd=%s"), command));
}

void Frame::OpenDone(wxEVENT& message)
{
    App& app = TheApp();
    if (message.GetStringParam(wxS("action")) != wxS("parsexml")) {
        app.CloseOpenWindow();
        return;
    }
    std::unique_ptr<std::string> document(static_cast<std::string*>(message.TakePointerParam(wxS("xmldata"))));
    auto vault = std::make_shared<VaultData>();
    if (document && ParseXml(std::move(*document), *vault, app.properties)) {
        PopulateLists(std::move(vault));
        app.CloseOpenWindow();
    }
    app.CloseProgressWindow();
    if (document)
        SecureWipe(*document);
}

// The export window's results ("exportsuccess", "exportcsv") are handled here
// with that window; any other action only closes it.
void Frame::ExportDone(wxEVENT&)
{
    TheApp().CloseExportWindow();
}

void Frame::TogglePane(wxSplitterWindow* splitter, wxWindow* pane, int toolId)
{
    toolbar->ToggleTool(toolId, m_paneLayouts.Toggle(splitter, pane));
}

wxString Frame::WidenYears(const wxString& notice, int startYear, int currentYear)
{
    wxString widened = notice;
    widened.Replace(wxString::Format(wxS(" %d "), startYear),
        wxString::Format(wxS(" %d-%d "), startYear, currentYear));
    return widened;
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
    request.SetCaller(this, EventId, wxS("opendone"));
    TheApp().ShowOpenWindow(request);
}

void Frame::OnToolOpen(wxCommandEvent& event)
{
    OnMenuOpen(event);
}

// Refresh and the Installer are removed when the window is built.
void Frame::OnMenuRefresh(wxCommandEvent&) {}
void Frame::OnToolRefresh(wxCommandEvent&) {}
void Frame::OnMenuInstaller(wxCommandEvent&) {}

void Frame::OnMenuExport(wxCommandEvent&)
{
    wxEVENT request(0);
    request.SetCaller(this, EventId, wxS("exportdone"));
    TheApp().ShowExportWindow(request);
}

// A detached toolbar leaves no room reserved for it in the window.
void Frame::OnMenuToggleToolbar(wxCommandEvent&)
{
    if (GetToolBar()) {
        toolbar->Hide();
        SetToolBar(nullptr);
    } else {
        SetToolBar(toolbar);
        toolbar->Show();
    }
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
    const wxString notice = WidenYears(LegalNotice, NoticeStartYear, wxDateTime::Now().GetYear());
    DialogSeam::ShowMessage(_("About ") + ProductName, ProductName + wxS("\nVersion ") + version + wxS(" ") + notice,
        MessageIcon::Information);
}
