#pragma once

#include <cstddef>
#include <vector>

class wxListCtrl;

// The sort direction of each column of a report list, +1 ascending or -1
// descending, and the arrow in the header of the column the list is sorted by.
class ColumnSort {
public:
    ColumnSort(wxListCtrl* list, std::vector<int> directions);

    int Direction(int column) const { return m_directions[static_cast<std::size_t>(column)]; }
    // A click on the column's header turns its direction over, makes every
    // other column descending and moves the arrow there. False, changing
    // nothing, when the list has no such column.
    bool Click(int column);
    // The sorted column shows "sortdown" while ascending and "sortup" while
    // descending; the other columns show no image.
    void ShowArrow(int sorted) const;

private:
    wxListCtrl* m_list;
    std::vector<int> m_directions;
};
