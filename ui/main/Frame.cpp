#include "ui/main/Frame.h"

#include "ui/app/App.h"
#include "app/BrowserInfo.h"
#include "app/Diagnostics.h"
#include "app/ServiceUrl.h"
#include "app/SettingsStore.h"
#include "crypto/SecureWipe.h"
#include "crypto/VaultCrypto.h"
#include "messaging/wxEVENT.h"
#include "ui/common/DialogSeam.h"
#include "ui/common/Icons.h"
#include "ui/main/ClipboardCopy.h"
#include "ui/main/SiteFacts.h"
#include "ui/main/SiteListCtrl.h"
#include "ui/main/TextFold.h"
#include "ui/export/ExportWriter.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <openssl/crypto.h>
#include <wx/artprov.h>
#include <wx/datetime.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/wupdlock.h>

#include <algorithm>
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

constexpr size_t HistoryLimit = 10;
const wxString SearchHistoryKey = wxS("dbsearchhistory");
const wxString NoPromptMarker = wxS("donotpromptformasterpassword");
const wxString Masked = wxS("********");
const wxColour BuiltInText(0x00, 0x00, 0xff);
const wxColour GroupOdd(0xf2, 0xff, 0xf0);
const wxColour GroupHover(0xdc, 0xff, 0xd6);
const wxColour DetailOdd(0xfc, 0xf2, 0xf2);
const wxColour DetailHover(0xf7, 0xde, 0xde);
const wxColour SiteHover(0xce, 0xce, 0xf7);
const wxColour NotesShown(0xf0, 0xf0, 0xf0);
const wxColour NotesHidden(0xfc, 0xe5, 0xe5);
constexpr int NoteCut = 400;

// Images of the lists by name, from the desktop theme.
struct NamedImage {
    const char* name;
    wxArtID art;
};
const NamedImage ListImages[] = {
    {"sortup", wxART_GO_UP},
    {"sortdown", wxART_GO_DOWN},
    {"def", wxART_NORMAL_FILE},
    {"all", wxART_FOLDER},
    {"fav", wxART_ADD_BOOKMARK},
    {"sec", wxART_HELP_BOOK},
    {"gen", wxART_EXECUTABLE_FILE},
    {"nev", wxART_CROSS_MARK},
    {"ser", wxART_FIND},
};

// Image indices in every list's image list: the order of ListImages.
int ImageIndex(const std::string& name)
{
    for (size_t i = 0; i < std::size(ListImages); ++i) {
        if (name == ListImages[i].name)
            return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<wxImageList> MakeImageList(wxWindow* owner)
{
    const wxSize size = owner->FromDIP(wxSize(16, 16));
    auto images = std::make_unique<wxImageList>(size.x, size.y, true);
    for (const NamedImage& image : ListImages) {
        wxBitmap bitmap = Icons::Art(image.art, wxART_LIST).GetBitmap(size);
        if (!bitmap.IsOk() || bitmap.GetSize() != size) {
            bitmap = wxBitmap(size);
            bitmap.SetMask(new wxMask(bitmap, *wxBLACK));
        }
        images->Add(bitmap);
    }
    return images;
}

// The next selected row after row (-1: the first); -1 when there is none.
long NextSelected(const wxListCtrl* list, long row)
{
    return list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// The column under x in the rows' window (wxGTK's list hit-tests rows only).
long ColumnAt(const wxListCtrl* list, int x)
{
    int left = list->CalcUnscrolledPosition(wxPoint(x, 0)).x;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        left -= list->GetColumnWidth(column);
        if (left < 0)
            return column;
    }
    return -1;
}

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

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
    SetUpLists();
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
        wxSize(FromDIP(SearchBoxWidth), -1), wxTE_PROCESS_ENTER | wxBORDER_SUNKEN);
    searchCtrl->SetName(wxS("searchCtrl"));
    searchCtrl->ShowSearchButton(true);
    searchCtrl->ShowCancelButton(true);
    searchHistory = new wxMenu;
    searchCtrl->SetMenu(searchHistory);
    searchCtrl->Bind(wxEVT_TEXT, &Frame::OnSearchUpdated, this);
    searchCtrl->Bind(wxEVT_SEARCH, &Frame::OnSearchEnter, this);
    searchCtrl->Bind(wxEVT_SEARCH_CANCEL, &Frame::OnSearchCancel, this);
    searchCtrl->Bind(wxEVT_MENU, &Frame::OnSearchHistoryChosen, this);
    toolbar->AddControl(searchCtrl);
    toolbar->Realize();
    LoadSearchHistory();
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
        app.CloseOpenWindow(App::OpenOutcome::VaultShown);
    }
    app.CloseProgressWindow();
    if (document)
        SecureWipe(*document);
}

// "exportcsv" asks this window to write its vault copy as CSV; a written
// file, or the encrypted copy the export window wrote ("exportsuccess"), ends
// in the success box. Any other action only closes the export window.
void Frame::ExportDone(wxEVENT& message)
{
    App& app = TheApp();
    const wxString action = message.GetStringParam(wxS("action"));
    if (action == wxS("exportcsv")) {
        const wxString path = message.GetStringParam(wxS("filepath"));
        if (!m_vault || !ExportWriter::WriteCsv(*m_vault, path)) {
            ReportError(m_vault != nullptr, wxS("Frame::ExportDone() no vault to export"));
            app.CloseProgressWindow();
            return;
        }
        message.SetStringParam(wxS("action"), wxS("exportsuccess"));
        ExportDone(message);
        return;
    }
    if (action == wxS("exportsuccess")) {
        app.CloseProgressWindow();
        DialogSeam::ShowMessage(wxGetTranslation(ExportWriter::SuccessCaption),
            ExportWriter::SuccessText(app.properties.GetString(wxS("encrypteddatatype"), wxString())),
            MessageIcon::Information);
    }
    app.CloseExportWindow();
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

void Frame::SetUpLists()
{
    m_groupImages = MakeImageList(this);
    m_siteImages = MakeImageList(this);
    m_detailImages = MakeImageList(this);
    groupList->SetImageList(m_groupImages.get(), wxIMAGE_LIST_SMALL);
    siteList->SetImageList(m_siteImages.get(), wxIMAGE_LIST_SMALL);
    detailList->SetImageList(m_detailImages.get(), wxIMAGE_LIST_SMALL);

    groupList->AppendColumn(_("Group"), wxLIST_FORMAT_LEFT, FromDIP(130));
    groupList->AppendColumn(_("Total"), wxLIST_FORMAT_RIGHT, FromDIP(65));
    const std::pair<wxString, int> siteColumns[] = {{_("Group"), 130}, {_("Name"), 130}, {_("Username"), 100},
        {_("Password"), 100}, {_("Url"), 150}, {_("Modified"), 110}};
    for (const auto& [heading, width] : siteColumns)
        siteList->AppendColumn(heading, wxLIST_FORMAT_LEFT, FromDIP(width));
    detailList->AppendColumn(_("Name"));
    detailList->AppendColumn(_("Value"));
    SetHeaderImages(groupList, m_groupDirections, 2, GroupRows::Name);
    SetHeaderImages(siteList, m_siteDirections, SiteRows::ColumnCount, SiteRows::Name);
    SetHeaderImages(detailList, m_detailDirections, 2, 0);

    siteList->defaultImage = ImageIndex("def");
    siteList->passwordsShown = [this] { return PasswordsShown(); };
}

// The sorted column shows "sortdown" while ascending and "sortup" while
// descending; the other columns show no image.
void Frame::SetHeaderImages(wxListCtrl* list, const int* directions, int count, int sorted)
{
    for (int column = 0; column < count; ++column) {
        const int image = column != sorted ? -1 : ImageIndex(directions[column] > 0 ? "sortdown" : "sortup");
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_IMAGE);
        heading.SetImage(image);
        list->SetColumn(column, heading);
    }
}

void Frame::PopulateLists(std::shared_ptr<const VaultData> vault)
{
    // The whole window is frozen: the status bar would otherwise draw the
    // window at once for each new text, before the lists are filled.
    const wxWindowUpdateLocker frozen(this);
    statusBar->SetStatusText(wxString(), 0);
    statusBar->SetStatusText(wxString(), 1);
    m_vault = std::move(vault);
    siteList->rows.Reset(m_vault);

    groupList->Freeze();
    RestoreHoverRow(groupList, m_groupHover);
    groupList->DeleteAllItems();
    m_groupRows = m_vault ? GroupRows::Build(siteList->rows) : std::vector<GroupRow>();
    for (size_t i = 0; i < m_groupRows.size(); ++i) {
        const GroupRow& row = m_groupRows[i];
        const long item = groupList->InsertItem(static_cast<long>(i), ToWxString(row.name), ImageIndex(row.image));
        groupList->SetItem(item, 1, wxString::Format(wxS("%d"), row.count));
        if (row.builtIn)
            groupList->SetItemTextColour(item, BuiltInText);
        groupList->SetItemData(item, static_cast<long>(i));
    }
    SortGroups(GroupRows::Name);
    StripeGroups();
    m_suppressSelection = true;
    if (groupList->GetItemCount() > 0)
        groupList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_suppressSelection = false;
    statusBar->SetStatusText(wxString::Format(_("%d groups / %d items"), GroupRows::DistinctGroups(m_groupRows),
                                 m_vault ? static_cast<int>(m_vault->accounts.size()) : 0),
        1);
    groupList->Thaw();
    ShowSitesOfGroups({"All"});
}

namespace {

struct GroupSort {
    const std::vector<GroupRow>* rows;
    GroupRows::Column column;
    int direction;
};

int wxCALLBACK CompareGroupItems(wxIntPtr a, wxIntPtr b, wxIntPtr data)
{
    const auto* sort = reinterpret_cast<const GroupSort*>(data);
    return GroupRows::Compare((*sort->rows)[static_cast<size_t>(a)], (*sort->rows)[static_cast<size_t>(b)],
        sort->column, sort->direction);
}

}  // namespace

void Frame::SortGroups(int column)
{
    GroupSort sort{&m_groupRows, static_cast<GroupRows::Column>(column), m_groupDirections[column]};
    if (!groupList->SortItems(CompareGroupItems, reinterpret_cast<wxIntPtr>(&sort)))
        ReportError(false, wxS("OnListColClickGroup() SortItems() failed"));
}

void Frame::StripeGroups()
{
    for (long i = 0; i < groupList->GetItemCount(); ++i)
        groupList->SetItemBackgroundColour(i, i % 2 ? GroupOdd : *wxWHITE);
    m_groupHover = Hover();
}

void Frame::ShowSitesOfGroups(const std::vector<std::string>& names)
{
    ClearDetails();
    notesText->Clear();
    siteList->rows.ShowGroups(names);
    SortAndShowSites(SiteRows::Name);
}

void Frame::SortAndShowSites(int column)
{
    siteList->rows.Sort(static_cast<SiteRows::Column>(column), m_siteDirections[column]);
    siteList->ShowRows();
}

void Frame::ClearDetails()
{
    RestoreHoverRow(detailList, m_detailHover);
    m_detailRows.clear();
    detailList->DeleteAllItems();
}

void Frame::AddDetails(const Account& site)
{
    m_detailRows = {
        {_("Autofill"), SiteFacts::Flag(site, "never_autofill") ? _("Never") : _("Always")},
        {_("Favorite"), SiteFacts::Flag(site, "fav") ? _("Yes") : _("No")},
    };
    FillDetails(0);
}

// The detail list is two rows: they are written again in sorted order.
void Frame::FillDetails(int column)
{
    const int direction = m_detailDirections[column];
    std::stable_sort(m_detailRows.begin(), m_detailRows.end(), [&](const auto& a, const auto& b) {
        const wxString& x = column == 0 ? a.first : a.second;
        const wxString& y = column == 0 ? b.first : b.second;
        return TextFold::Compare(Utf8(x), Utf8(y)) * direction < 0;
    });
    detailList->Freeze();
    RestoreHoverRow(detailList, m_detailHover);
    detailList->DeleteAllItems();
    for (size_t i = 0; i < m_detailRows.size(); ++i) {
        const long item = detailList->InsertItem(static_cast<long>(i), m_detailRows[i].first, ImageIndex("def"));
        detailList->SetItem(item, 1, m_detailRows[i].second);
        detailList->SetItemBackgroundColour(item, i % 2 ? DetailOdd : *wxWHITE);
    }
    detailList->Thaw();
}

void Frame::OnGroupListSelected(wxListEvent& event)
{
    event.Skip();
    if (m_suppressSelection)
        return;
    std::vector<std::string> names;
    for (long item = NextSelected(groupList, -1); item != -1; item = NextSelected(groupList, item)) {
        const GroupRow& row = m_groupRows[static_cast<size_t>(groupList->GetItemData(item))];
        if (row.builtIn && row.name == "Search Results") {
            RunSearch();
            return;
        }
        names.push_back(row.name);
    }
    ShowSitesOfGroups(names);
}

void Frame::OnSiteListSelected(wxListEvent& event)
{
    event.Skip();
    if (siteList->GetSelectedItemCount() != 1 || event.GetIndex() < 0) {
        notesText->Clear();
        detailList->Freeze();
        ClearDetails();
        detailList->Thaw();
        return;
    }
    const Account& site = siteList->rows.Site(static_cast<size_t>(event.GetIndex()));
    const std::string_view notes = site.attributes.Get("extra");
    const bool hidden = SiteFacts::Protected(site) && !PasswordsShown() && !notes.empty();
    if (hidden) {
        TheApp().properties.SetString(wxS("passwordprotectednotes"), ToWxString(notes));
        notesText->Clear();
        notesText->SetBackgroundColour(NotesHidden);
        repromptBar->Show();
    } else {
        // The colour first: wxGTK gives inserted text the background set at
        // that time.
        notesText->SetBackgroundColour(NotesShown);
        notesText->SetValue(ToWxString(notes));
        repromptBar->Hide();
    }
    notesText->Refresh();
    notesPanel->Layout();
    detailList->Freeze();
    AddDetails(site);
    detailList->Thaw();
}

void Frame::OnRevealNote(wxCommandEvent&)
{
    if (!RepromptMasterPassword())
        return;
    notesText->SetBackgroundColour(NotesShown);
    notesText->SetValue(TheApp().properties.GetString(wxS("passwordprotectednotes"), NO_DEFAULT));
    notesText->Refresh();
    repromptBar->Hide();
    notesPanel->Layout();
    notesPanel->Refresh();
}

void Frame::OnRepromptTextClick(wxMouseEvent&)
{
    wxCommandEvent reveal(wxEVT_BUTTON);
    OnRevealNote(reveal);
}

void Frame::OnListColClickGroup(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0 || column > 1)
        return;
    for (int c = 0; c < 2; ++c) {
        if (c != column)
            m_groupDirections[c] = -1;
    }
    m_groupDirections[column] = -m_groupDirections[column];
    SetHeaderImages(groupList, m_groupDirections, 2, column);
    RestoreHoverRow(groupList, m_groupHover);
    SortGroups(column);
    StripeGroups();
}

void Frame::OnListColClickSite(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0 || column >= SiteRows::ColumnCount)
        return;
    for (int c = 0; c < SiteRows::ColumnCount; ++c) {
        if (c != column)
            m_siteDirections[c] = -1;
    }
    m_siteDirections[column] = -m_siteDirections[column];
    SetHeaderImages(siteList, m_siteDirections, SiteRows::ColumnCount, column);
    SortAndShowSites(column);
}

void Frame::OnListColClickDetail(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0 || column > 1)
        return;
    m_detailDirections[1 - column] = -1;
    m_detailDirections[column] = -m_detailDirections[column];
    SetHeaderImages(detailList, m_detailDirections, 2, column);
    FillDetails(column);
}

void Frame::TrackHoverRow(wxListCtrl* list, Hover& hover, const wxPoint& at, const wxColour& colour)
{
    int flags = 0;
    const long row = list->HitTest(at, flags);
    const bool onRow = row != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM);
    if (onRow && row == hover.row)
        return;
    if (hover.row != -1)
        RestoreHoverRow(list, hover);
    if (!onRow)
        return;
    hover.row = row;
    hover.saved = list->GetItemBackgroundColour(row);
    list->SetItemBackgroundColour(row, colour);
}

void Frame::RestoreHoverRow(wxListCtrl* list, Hover& hover)
{
    if (hover.row != -1 && hover.row < list->GetItemCount())
        list->SetItemBackgroundColour(hover.row, hover.saved);
    hover = Hover();
}

void Frame::OnGroupListMotion(wxMouseEvent& event)
{
    TrackHoverRow(groupList, m_groupHover, event.GetPosition(), GroupHover);
    event.Skip();
}

void Frame::OnDetailListMotion(wxMouseEvent& event)
{
    TrackHoverRow(detailList, m_detailHover, event.GetPosition(), DetailHover);
    event.Skip();
}

void Frame::OnSiteListMotion(wxMouseEvent& event)
{
    int flags = 0;
    const long row = siteList->HitTest(event.GetPosition(), flags);
    siteList->SetHoveredRow(row != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM) ? row : -1);
    event.Skip();
}

void Frame::OnGroupListLeave(wxMouseEvent& event)
{
    RestoreHoverRow(groupList, m_groupHover);
    event.Skip();
}

void Frame::OnDetailListLeave(wxMouseEvent& event)
{
    RestoreHoverRow(detailList, m_detailHover);
    event.Skip();
}

void Frame::OnSiteListLeave(wxMouseEvent& event)
{
    siteList->SetHoveredRow(-1);
    event.Skip();
}

void Frame::CopySelectedField(const wxString& key)
{
    const wxString notCopied = _("Data Was Not Copied to the Clipboard");
    if (siteList->GetSelectedItemCount() == 0) {
        DialogSeam::ShowMessage(notCopied, _("Please select a site row first"), MessageIcon::Warning);
        return;
    }
    const bool password = key == wxS("password");
    const std::string name = Utf8(key);
    wxString text;
    for (long row = NextSelected(siteList, -1); row != -1; row = NextSelected(siteList, row)) {
        const Account& site = siteList->rows.Site(static_cast<size_t>(row));
        if (!text.empty())
            text += wxS("\n");
        if (key == wxS("username"))
            text += ToWxString(SiteFacts::Username(site));
        else if (password)
            text += ToWxString(SiteFacts::Password(site));
        else
            text += ToWxString(site.attributes.Get(name));
        if (password && SiteFacts::Shared(site)) {
            DialogSeam::ShowMessage(notCopied,
                _("Sorry, this is a shared account.\n\nYou are not permitted to copy the password."),
                MessageIcon::Warning);
            return;
        }
        if ((password || key == wxS("extra")) && SiteFacts::Protected(site) && !PasswordsShown()
            && !RepromptMasterPassword())
            return;
    }
    ShowCopiedNotice(text, password);
}

void Frame::ShowCopiedNotice(const wxString& text, bool isPassword)
{
    if (!ClipboardCopy::CopyToClipboard(text, 2))
        return;
    const wxString clearing = _("Your data will be automatically cleared from the clipboard in 2 minutes.");
    wxString message;
    if (isPassword) {
        message = _("The selected Passwords were copied to the clipboard.") + wxS("\n\n") + clearing;
    } else {
        wxString shown = text;
        if (shown.length() > NoteCut)
            shown = shown.Left(NoteCut) + wxS("\n\n...not all text is shown");
        message = wxString::Format(_("The following selected values were copied to the clipboard:\n\n%s"), shown)
            + wxS("\n\n") + clearing;
    }
    DialogSeam::ShowMessage(_("Your Data Was Copied to the Clipboard"), message, MessageIcon::Information);
}

void Frame::OnMenuCopyUsername(wxCommandEvent&) { CopySelectedField(wxS("username")); }
void Frame::OnMenuCopyPassword(wxCommandEvent&) { CopySelectedField(wxS("password")); }
void Frame::OnMenuCopyUrl(wxCommandEvent&) { CopySelectedField(wxS("url")); }
void Frame::OnMenuCopyNotes(wxCommandEvent&) { CopySelectedField(wxS("extra")); }
void Frame::OnMenuCopySiteName(wxCommandEvent&) { CopySelectedField(wxS("name")); }
void Frame::OnMenuCopyGroupName(wxCommandEvent&) { CopySelectedField(wxS("group")); }
void Frame::OnToolCopyUsername(wxCommandEvent& event) { OnMenuCopyUsername(event); }
void Frame::OnToolCopyPassword(wxCommandEvent& event) { OnMenuCopyPassword(event); }
void Frame::OnToolCopyUrl(wxCommandEvent& event) { OnMenuCopyUrl(event); }
void Frame::OnToolCopyNotes(wxCommandEvent& event) { OnMenuCopyNotes(event); }
void Frame::OnToolCopySiteName(wxCommandEvent& event) { OnMenuCopySiteName(event); }
void Frame::OnToolCopyGroupName(wxCommandEvent& event) { OnMenuCopyGroupName(event); }

void Frame::OnSiteListDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    const long row = siteList->HitTest(event.GetPosition(), flags);
    const long column = ColumnAt(siteList, event.GetPosition().x);
    if (row == wxNOT_FOUND || !(flags & wxLIST_HITTEST_ONITEM) || column < 0)
        return;
    if (column == SiteRows::Password) {
        CopySelectedField(wxS("password"));
        return;
    }
    ShowCopiedNotice(siteList->CellText(row, column), false);
}

// The typed password is checked locally: the key derived from it and the
// vault's email must equal the key the vault was opened with. The keys are
// compared in constant time.
bool Frame::RepromptMasterPassword()
{
    wxPasswordEntryDialog dialog(nullptr, _("Please Enter Your Tessarin Master Password"),
        _("This Site Requires a Password Reprompt"), wxString(), wxOK | wxCANCEL | wxCENTRE);
    if (DialogSeam::ShowModal(dialog) != wxID_OK)
        return false;
    const Properties& properties = TheApp().properties;
    const wxString keyhex = properties.GetString(wxS("keyhex"), NO_DEFAULT);
    wxString candidate = DeriveKeyHex(properties.GetString(wxS("email"), NO_DEFAULT), dialog.GetValue());
    const wxScopedCharBuffer a = candidate.utf8_str();
    const wxScopedCharBuffer b = keyhex.utf8_str();
    const bool right = !keyhex.empty() && a.length() == b.length() && CRYPTO_memcmp(a.data(), b.data(), a.length()) == 0;
    if (right)
        return true;
    DialogSeam::ShowMessage(_("The Tessarin Master Password you entered is not correct."),
        _("The Entered Tessarin Master Password Is Incorrect.\n\nPlease try again."), MessageIcon::Error);
    return false;
}

void Frame::OnMenuRevealPasswords(wxCommandEvent&)
{
    const bool wasShown = PasswordsShown();
    if (!wasShown && !RepromptMasterPassword())
        return;
    toolbar->ToggleTool(ID_TOOL_SHOW_PASSWORDS, !wasShown);
    wxCommandEvent tool(wxEVT_TOOL, ID_TOOL_SHOW_PASSWORDS);
    tool.SetString(NoPromptMarker);
    OnToolShowPasswords(tool);
}

void Frame::OnToolShowPasswords(wxCommandEvent& event)
{
    if (PasswordsShown() && event.GetString() != NoPromptMarker && !RepromptMasterPassword()) {
        toolbar->ToggleTool(ID_TOOL_SHOW_PASSWORDS, false);
        return;
    }
    siteList->Refresh();
}

long Frame::SearchResultsRow() const
{
    for (long item = 0; item < groupList->GetItemCount(); ++item) {
        const GroupRow& row = m_groupRows[static_cast<size_t>(groupList->GetItemData(item))];
        if (row.builtIn && row.name == "Search Results")
            return item;
    }
    return -1;
}

void Frame::OnSearchUpdated(wxCommandEvent& event)
{
    event.Skip();
    RunSearch();
}

void Frame::RunSearch()
{
    if (!m_vault)
        return;
    const long results = SearchResultsRow();
    if (results <= 0) {
        ReportError(false, wxS("OnSearchUpdated() could not find group"));
        return;
    }
    bool resultsSelected = false;
    for (long item = NextSelected(groupList, -1); item != -1; item = NextSelected(groupList, item)) {
        if (item == results)
            resultsSelected = true;
        else
            groupList->SetItemState(item, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // The row is made current too: a click on another row deselects the
    // others only when the current row is among them.
    if (!resultsSelected) {
        m_suppressSelection = true;
        groupList->SetItemState(results, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_suppressSelection = false;
    }
    siteList->rows.Search(Utf8(searchCtrl->GetValue()), PasswordsShown());
    SortAndShowSites(SiteRows::Name);
    groupList->SetItem(results, GroupRows::Total, wxString::Format(wxS("%zu"), siteList->rows.Count()));
}

// A menu label shows '&' as a mnemonic mark and takes what follows a tab
// for an accelerator, so the label escapes the one and replaces the other;
// the texts themselves are kept apart, exactly as typed.
void Frame::InsertHistoryEntry(size_t position, const wxString& text)
{
    wxString label = text;
    label.Replace(wxS("&"), wxS("&&"));
    label.Replace(wxS("\t"), wxS(" "));
    searchHistory->Insert(position, wxID_ANY, label, wxString::Format(_("Case insensitive search for %s"), text));
    m_searchTexts.insert(m_searchTexts.begin() + static_cast<std::ptrdiff_t>(position), text);
}

void Frame::RemoveHistoryEntry(size_t position)
{
    searchHistory->Destroy(searchHistory->FindItemByPosition(position));
    m_searchTexts.erase(m_searchTexts.begin() + static_cast<std::ptrdiff_t>(position));
}

void Frame::RemoveHistoryText(const wxString& text)
{
    const auto same = std::find(m_searchTexts.begin(), m_searchTexts.end(), text);
    if (same != m_searchTexts.end())
        RemoveHistoryEntry(static_cast<size_t>(same - m_searchTexts.begin()));
}

void Frame::OnSearchEnter(wxCommandEvent& event)
{
    event.Skip();
    const wxString text = searchCtrl->GetValue();
    if (text.empty())
        return;
    RemoveHistoryText(text);
    if (m_searchTexts.size() >= HistoryLimit)
        RemoveHistoryEntry(HistoryLimit - 1);
    InsertHistoryEntry(0, text);
    RewriteSearchHistory();
    RunSearch();
}

void Frame::OnSearchCancel(wxCommandEvent& event)
{
    event.Skip();
    const wxString text = searchCtrl->GetValue();
    if (text.empty())
        return;
    RemoveHistoryText(text);
    RewriteSearchHistory();
    searchCtrl->SetValue(wxString());
}

void Frame::OnSearchHistoryChosen(wxCommandEvent& event)
{
    size_t position = 0;
    for (const wxMenuItem* item : searchHistory->GetMenuItems()) {
        if (item->GetId() == event.GetId() && position < m_searchTexts.size()) {
            searchCtrl->SetValue(m_searchTexts[position]);
            RunSearch();
            return;
        }
        ++position;
    }
    event.Skip();
}

void Frame::LoadSearchHistory()
{
    App& app = TheApp();
    if (!app.settings)
        return;
    for (const wxString& text : app.settings->GetSettingList(SearchHistoryKey)) {
        if (m_searchTexts.size() >= HistoryLimit)
            break;
        InsertHistoryEntry(m_searchTexts.size(), text);
    }
}

void Frame::RewriteSearchHistory()
{
    SettingsStore& settings = *TheApp().settings;
    settings.RemoveSetting(SearchHistoryKey, SettingsStore::AllValues);
    for (const wxString& text : m_searchTexts)
        settings.AddSetting(text, SearchHistoryKey);
    settings.SaveSettings();
}
