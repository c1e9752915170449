#pragma once

class wxListCtrl;
class wxPoint;

// Finding rows and columns of a report list.
class ListLookup {
public:
    // The row under at, in the list's rows window; -1 when at is on no row.
    static long RowAt(const wxListCtrl* list, const wxPoint& at);
    // The column under x in the rows window (wxGTK's list hit-tests rows
    // only); -1 right of the last column.
    static long ColumnAt(const wxListCtrl* list, int x);
    // The next selected row after row (-1: the first); -1 when there is none.
    static long NextSelected(const wxListCtrl* list, long row);
};
