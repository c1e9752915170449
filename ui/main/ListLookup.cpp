/*
 * Maps points to the rows and columns of a report list, and walks its selection.
 */
#include "ui/main/ListLookup.h"

#include <wx/listctrl.h>

long ListLookup::RowAt(const wxListCtrl* list, const wxPoint& at)
{
    int flags = 0;
    const long row = list->HitTest(at, flags);
    return row != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM) ? row : -1;
}

long ListLookup::ColumnAt(const wxListCtrl* list, int x)
{
    // The conversion adds any horizontal scroll. Example: with column widths 100 and 80 and no
    // scroll, x 130 gives column 1.
    int left = list->CalcUnscrolledPosition(wxPoint(x, 0)).x;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        left -= list->GetColumnWidth(column);
        if (left < 0)
            return column;
    }
    return -1;
}

long ListLookup::NextSelected(const wxListCtrl* list, long row)
{
    return list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}
