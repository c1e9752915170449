#pragma once

#include "ui/main/ColumnSort.h"
#include "ui/main/GroupRows.h"
#include "ui/main/HoverRow.h"
#include "ui/main/ListAccessible.h"

#include <memory>
#include <string>
#include <vector>

class SiteRows;
class wxImageList;
class wxListCtrl;
class wxPoint;

// The group list: the vault's groups and the built-in ones, sorted by a
// column, striped, with the row under the mouse highlighted.
class GroupList {
public:
    explicit GroupList(wxListCtrl* list);
    ~GroupList();

    // Lists the groups of the sites' vault (none without a vault) sorted by
    // name, and selects the first row.
    void Fill(const SiteRows& sites);
    // Empties the list and drops every text it gave out.
    void Clear();
    int DistinctGroups() const { return GroupRows::DistinctGroups(m_rows); }
    void SortBy(int column);

    // True while the list selects a row itself: its selection handler is not
    // to act on that.
    bool SelectingItself() const { return m_selectingItself; }
    bool SearchResultsSelected() const;
    // The names (UTF-8) of the selected groups.
    std::vector<std::string> SelectedNames() const;
    // The Search Results row; -1 when there is none.
    long SearchResultsItem() const;
    // Makes item the only selected row.
    void SelectOnly(long item);
    void SetTotal(long item, size_t total);

    void TrackHover(const wxPoint& at) { m_hover.Track(at); }
    void EndHover() { m_hover.Restore(); }
    // Takes the colours of the desktop theme, which has changed.
    void ApplyThemeColours();

private:
    const GroupRow& RowOf(long item) const;
    std::vector<long> SelectedItems() const;
    void Sort(int column);
    void Stripe();
    void SelectItself(long item);

    wxListCtrl* m_list;
    std::unique_ptr<wxImageList> m_images;
    std::vector<GroupRow> m_rows;
    ColumnSort m_sort;
    HoverRow m_hover;
    ListAccessible m_accessible;
    bool m_selectingItself = false;
};
