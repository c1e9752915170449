#pragma once

#include <wx/string.h>

#include <map>
#include <utility>
#include <vector>

typedef struct _AtkObject AtkObject;
class wxListCtrl;
class wxListEvent;

// Makes a report list readable by a screen reader: the toolkit draws the list
// itself and gives it no accessibility on GTK, so this puts an ATK table in
// its place, one row per item, with the cells as shown, the column headings,
// the selection and the row count, and tells the reader which row the
// keyboard is on as it moves.
class ListAccessible {
public:
    ListAccessible(wxListCtrl* list, const wxString& name);
    ~ListAccessible();
    ListAccessible(const ListAccessible&) = delete;
    ListAccessible& operator=(const ListAccessible&) = delete;

    // The rows were refilled, sorted or emptied, or what they show changed:
    // the cells a reader was given are dropped, their texts wiped, and the
    // reader is told to read the list again and, while the list has the
    // keyboard, where the keyboard is.
    void RowsChanged();

    // What the table answers.
    long RowCount() const;
    int ColumnCount() const;
    wxString Heading(int column) const;
    wxString CellText(long row, int column) const;
    bool RowSelected(long row) const;
    long SelectedCount() const;
    // The rows selected, top to bottom.
    std::vector<long> SelectedRows() const;
    // The row the keyboard is on while the list has the focus; -1 otherwise.
    long FocusedRow() const;
    // The cell of row and column (-1: the column's heading), made when first
    // asked for and kept until the rows change; nullptr outside the list.
    AtkObject* Cell(long row, int column);

private:
    // Whether the list has the keyboard focus.
    bool HasKeyboard() const;
    void OnFocused(wxListEvent& event);
    void FocusCell(long row);
    void OnSelectionChanged(wxListEvent& event);
    void DropCells();

    wxListCtrl* m_list;
    AtkObject* m_table;
    std::map<std::pair<long, int>, AtkObject*> m_cells;
    long m_focusedCellRow = -1;
};
