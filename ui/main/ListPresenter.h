#pragma once

#include "ui/main/ColumnSort.h"
#include "ui/main/DetailList.h"
#include "ui/main/GroupList.h"
#include "ui/main/LastColumnFill.h"
#include "ui/main/NotesPane.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FBframe;
class SiteListCtrl;
class wxImageList;
class wxListCtrl;
class wxPoint;
class wxSearchCtrl;
struct VaultData;

// Keeps the group, site and detail lists and the notes of the main window in
// step: a vault fills the groups, a chosen group or a search refills the
// sites, a chosen site shows its details and notes, and a click on a column
// header sorts that list by the column. A refill shows no notes.
class ListPresenter {
public:
    // search holds the text the Search Results group shows the sites of;
    // passwordsShown tells whether the passwords are shown.
    ListPresenter(FBframe& window, const wxSearchCtrl* search, std::function<bool()> passwordsShown);
    ~ListPresenter();

    // Lists the groups of vault and no sites yet.
    void ShowGroupsOf(std::shared_ptr<const VaultData> vault);
    int DistinctGroups() const { return m_groups.DistinctGroups(); }
    // Refills the site list with the sites of the named groups (UTF-8
    // labels), sorted by the Name column's direction.
    void ShowSitesOfGroups(const std::vector<std::string>& names);
    // Selects the Search Results group and lists the sites the search finds.
    void ShowSearchResults();

    void GroupSelectionChanged();
    // row was selected: with it the only site selected, its details and
    // notes are shown; with none or several, none.
    void SiteSelectionChanged(long row);
    // A site left the selection: what is shown follows what is left.
    void SiteDeselected();
    // True while exactly one site is selected and its notes wait behind the
    // reprompt bar.
    bool NotesHeldBack() const;
    void RevealNotes() { m_notes.RevealHidden(); }
    // Lets go of the vault: every list, the details and the notes empty.
    void Forget();
    // The lists and the notes take the colours of the desktop theme, which
    // has changed.
    void ApplyThemeColours();

    void SortGroupsBy(int column) { m_groups.SortBy(column); }
    void SortSitesBy(int column);
    void SortDetailsBy(int column) { m_details.SortBy(column); }

    void HoverGroups(const wxPoint& at) { m_groups.TrackHover(at); }
    void HoverSites(const wxPoint& at);
    void HoverDetails(const wxPoint& at) { m_details.TrackHover(at); }
    void LeaveGroups() { m_groups.EndHover(); }
    void LeaveSites();
    void LeaveDetails() { m_details.EndHover(); }

private:
    void SetUpSites();
    void SortAndShowSites(int column);

    const wxSearchCtrl* m_search;
    SiteListCtrl* m_sites;
    wxListCtrl* m_detailList;
    GroupList m_groups;
    DetailList m_details;
    NotesPane m_notes;
    std::unique_ptr<wxImageList> m_siteImages;
    ColumnSort m_siteSort;
    // Made once the columns are there.
    std::unique_ptr<LastColumnFill> m_siteColumnFill;
};
