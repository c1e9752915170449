#pragma once

#include "ui/main/ColumnSort.h"
#include "ui/main/HoverRow.h"
#include "ui/main/LastColumnFill.h"
#include "ui/main/ListAccessible.h"

#include <wx/string.h>

#include <memory>
#include <utility>
#include <vector>

struct Account;
class wxImageList;
class wxListCtrl;
class wxPoint;

// The detail list: how the selected site autofills and whether it is a
// favourite, as (name, value) rows sorted by a column, striped, with the row
// under the mouse highlighted.
class DetailList {
public:
    explicit DetailList(wxListCtrl* list);
    ~DetailList();

    void Show(const Account& site);
    // Empties the list and drops every text it gave out.
    void Clear();
    void SortBy(int column);

    void TrackHover(const wxPoint& at) { m_hover.Track(at); }
    void EndHover() { m_hover.Restore(); }
    // Takes the colours of the desktop theme, which has changed.
    void ApplyThemeColours();

private:
    // Writes the rows sorted by column, striped.
    void Fill(int column);
    // Every row takes its stripe; no row is hovered after.
    void Stripe();

    wxListCtrl* m_list;
    std::unique_ptr<wxImageList> m_images;
    std::vector<std::pair<wxString, wxString>> m_rows;
    ColumnSort m_sort;
    HoverRow m_hover;
    ListAccessible m_accessible;
    // Made once the columns are there.
    std::unique_ptr<LastColumnFill> m_columnFill;
};
