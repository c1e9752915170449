/*
 * Ties the main window's lists together. The site list's rows are a SiteRows filled from the
 * vault, narrowed to the chosen groups or to the search and sorted through m_siteSort, while
 * GroupList, DetailList and NotesPane run their own lists. A group selection leads either to the
 * search or to the named groups, and a site selection drives the details and the notes. Each site
 * refill clears the notes first, since no site is selected after it.
 */
#include "ui/main/ListPresenter.h"

#include "app/Diagnostics.h"
#include "ui/main/FBframe.h"
#include "ui/main/ListImages.h"
#include "ui/main/ListLookup.h"
#include "ui/main/SiteListCtrl.h"

#include <wx/imaglist.h>
#include <wx/srchctrl.h>
#include <wx/wupdlock.h>

#include <utility>

ListPresenter::ListPresenter(FBframe& window, const wxSearchCtrl* search, std::function<bool()> passwordsShown)
    : m_search(search), m_sites(window.siteList), m_detailList(window.detailList), m_groups(window.groupList),
      m_details(window.detailList), m_notes(window.notesPanel, window.notesText, window.repromptBar),
      m_siteImages(ListImages::Make(window.siteList)), m_siteSort(window.siteList, {-1, 1, -1, -1, -1, -1})
{
    m_sites->passwordsShown = std::move(passwordsShown);
    SetUpSites();
}

ListPresenter::~ListPresenter() = default;

void ListPresenter::SetUpSites()
{
    m_sites->SetImageList(m_siteImages.get(), wxIMAGE_LIST_SMALL);
    const std::pair<wxString, int> columns[] = {{_("Group"), 130}, {_("Name"), 130}, {_("Username"), 100},
        {_("Password"), 100}, {_("Url"), 150}, {_("Modified"), 110}};
    for (const auto& [heading, width] : columns)
        m_sites->AppendColumn(heading, wxLIST_FORMAT_LEFT, m_sites->FromDIP(width));
    m_siteSort.ShowArrow(SiteRows::Name);
    m_sites->defaultImage = ListImages::Index("def");
    // LastColumnFill reads the last column's width when it is made, so it must come after the
    // columns are appended: Modified's scaled 110 becomes its least width.
    m_siteColumnFill = std::make_unique<LastColumnFill>(m_sites);
}

void ListPresenter::ShowGroupsOf(std::shared_ptr<const VaultData> vault)
{
    m_sites->rows.Reset(std::move(vault));
    // The groups are counted from the new rows, so the rows are reset first.
    m_groups.Fill(m_sites->rows);
}

void ListPresenter::ApplyThemeColours()
{
    m_groups.ApplyThemeColours();
    m_sites->ApplyThemeColours();
    m_details.ApplyThemeColours();
    m_notes.ApplyThemeColours();
}

void ListPresenter::Forget()
{
    m_details.Clear();
    m_notes.Clear();
    m_sites->Clear();
    m_groups.Fill(m_sites->rows);
}

void ListPresenter::ShowSitesOfGroups(const std::vector<std::string>& names)
{
    m_details.Clear();
    m_notes.Clear();
    m_sites->rows.ShowGroups(names);
    SortAndShowSites(SiteRows::Name);
}

void ListPresenter::ShowSearchResults()
{
    if (!m_sites->rows.Vault())
        return;
    const long results = m_groups.SearchResultsItem();
    // A result of 0 or -1 is reported and nothing is shown.
    if (results <= 0) {
        ReportError(false, wxS("OnSearchUpdated() could not find group"));
        return;
    }
    m_groups.SelectOnly(results);
    // The refill leaves no site selected.
    m_notes.Clear();
    m_sites->rows.Search(m_search->GetValue().utf8_string(), m_sites->passwordsShown());
    SortAndShowSites(SiteRows::Name);
    // The group's total is set after the search, to the number of sites it found.
    m_groups.SetTotal(results, m_sites->rows.Count());
}

void ListPresenter::GroupSelectionChanged()
{
    // Selection changes made while the group list is selecting rows itself are ignored.
    if (m_groups.SelectingItself())
        return;
    if (m_groups.SearchResultsSelected())
        ShowSearchResults();
    else
        ShowSitesOfGroups(m_groups.SelectedNames());
}

void ListPresenter::SiteSelectionChanged(long row)
{
    // With no site, several sites or no row selected, nothing is shown.
    if (m_sites->GetSelectedItemCount() != 1 || row < 0) {
        m_notes.Clear();
        // The detail list stays frozen until the end of the scope, so its rows are redrawn once.
        const wxWindowUpdateLocker frozen(m_detailList);
        m_details.Clear();
        return;
    }
    const Account& site = m_sites->rows.Site(static_cast<size_t>(row));
    m_notes.Show(site, m_sites->passwordsShown());
    const wxWindowUpdateLocker frozen(m_detailList);
    m_details.Show(site);
}

void ListPresenter::SiteDeselected()
{
    // The first selected row that is left, or -1, decides what is shown, and SiteSelectionChanged
    // checks the count.
    SiteSelectionChanged(ListLookup::NextSelected(m_sites, -1));
}

bool ListPresenter::NotesHeldBack() const
{
    return m_sites->GetSelectedItemCount() == 1 && m_notes.HoldsHidden();
}

void ListPresenter::SortSitesBy(int column)
{
    // Click tells whether the column sorts; only then are the rows sorted again and shown again.
    if (m_siteSort.Click(column))
        SortAndShowSites(column);
}

void ListPresenter::SortAndShowSites(int column)
{
    // The sorting is done in SiteRows, and then ShowRows redraws the list from those rows.
    m_sites->rows.Sort(static_cast<SiteRows::Column>(column), m_siteSort.Direction(column));
    m_sites->ShowRows();
}

void ListPresenter::HoverSites(const wxPoint& at)
{
    // A point on no row gives -1, which clears the hover just as leaving the list does.
    m_sites->SetHoveredRow(ListLookup::RowAt(m_sites, at));
}

void ListPresenter::LeaveSites()
{
    m_sites->SetHoveredRow(-1);
}
