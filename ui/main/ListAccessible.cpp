/*
 * Serves an ATK table in place of a wxListCtrl. The table object from ListTableAccessibleInstall
 * asks back through the query methods, and Cell makes cell objects when they are first asked for
 * and keeps them in m_cells, keyed by row and column. Focus and selection events become ATK
 * notices. RowsChanged must be called whenever the rows change, because the kept cells carry row
 * numbers that would then be stale.
 */
#include "ui/main/ListAccessible.h"

#include "ui/main/ListCellAccessible.h"
#include "ui/main/ListLookup.h"
#include "ui/main/ListTableAccessible.h"

#include <wx/listctrl.h>

ListAccessible::ListAccessible(wxListCtrl* list, const wxString& name)
    : m_list(list),
      m_table(ListTableAccessibleInstall(static_cast<GtkWidget*>(list->GetTargetWindow()->GetHandle()), this))
{
    // This object holds its own reference to the table and releases it in the destructor, after
    // ListTableAccessibleForget.
    g_object_ref(m_table);
    atk_object_set_name(m_table, name.utf8_str());
    m_list->Bind(wxEVT_LIST_ITEM_FOCUSED, &ListAccessible::OnFocused, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &ListAccessible::OnSelectionChanged, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &ListAccessible::OnSelectionChanged, this);
}

ListAccessible::~ListAccessible()
{
    m_list->Unbind(wxEVT_LIST_ITEM_FOCUSED, &ListAccessible::OnFocused, this);
    m_list->Unbind(wxEVT_LIST_ITEM_SELECTED, &ListAccessible::OnSelectionChanged, this);
    m_list->Unbind(wxEVT_LIST_ITEM_DESELECTED, &ListAccessible::OnSelectionChanged, this);
    // Cells are dropped before the table is let go, so that no cell still points at this object
    // once it is gone.
    DropCells();
    ListTableAccessibleForget(m_table);
    g_object_unref(m_table);
}

// A reader told that the keyboard was on a cell would be left on a dropped
// one: while the list has the keyboard it is told again where it is.
void ListAccessible::RowsChanged()
{
    DropCells();
    g_signal_emit_by_name(m_table, "model-changed");
    g_signal_emit_by_name(m_table, "visible-data-changed");
    if (!HasKeyboard())
        return;
    if (const long row = FocusedRow(); row != -1)
        FocusCell(row);
    else
        atk_object_notify_state_change(m_table, ATK_STATE_FOCUSED, TRUE);
}

void ListAccessible::DropCells()
{
    // Each cell is marked defunct and its text wiped before this map's reference is released,
    // since a reader may still hold the cell.
    for (auto& [place, cell] : m_cells) {
        ListCellAccessibleDrop(cell);
        g_object_unref(cell);
    }
    m_cells.clear();
    // The focused cell was among those dropped, so OnFocused must not try to unfocus it.
    m_focusedCellRow = -1;
}

long ListAccessible::RowCount() const
{
    return m_list->GetItemCount();
}

int ListAccessible::ColumnCount() const
{
    return m_list->GetColumnCount();
}

wxString ListAccessible::Heading(int column) const
{
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    return m_list->GetColumn(column, heading) ? heading.GetText() : wxString();
}

wxString ListAccessible::CellText(long row, int column) const
{
    // A row outside the list, such as a stale row asked for by the reader, gives empty text.
    return row >= 0 && row < RowCount() ? m_list->GetItemText(row, column) : wxString();
}

bool ListAccessible::RowSelected(long row) const
{
    return row >= 0 && row < RowCount() && m_list->GetItemState(row, wxLIST_STATE_SELECTED);
}

long ListAccessible::SelectedCount() const
{
    return m_list->GetSelectedItemCount();
}

std::vector<long> ListAccessible::SelectedRows() const
{
    std::vector<long> rows;
    for (long row = ListLookup::NextSelected(m_list, -1); row != -1; row = ListLookup::NextSelected(m_list, row))
        rows.push_back(row);
    return rows;
}

long ListAccessible::FocusedRow() const
{
    return HasKeyboard() ? m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;
}

bool ListAccessible::HasKeyboard() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus == m_list || focus == m_list->GetTargetWindow();
}

AtkObject* ListAccessible::Cell(long row, int column)
{
    // Row -1 is let through because it stands for the column's heading.
    if (row < -1 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return nullptr;
    // operator[] inserts a null slot on the first ask, and that slot is filled below. Example:
    // calling Cell(3, 1) twice gives the same object.
    AtkObject*& cell = m_cells[{row, column}];
    if (!cell)
        cell = ListCellAccessibleNew(this, m_table, row, column);
    return cell;
}

// The list moves its current row also when it is emptied (to no row) and
// while another window has the keyboard; the reader is told only of a row
// the keyboard is on.
void ListAccessible::OnFocused(wxListEvent& event)
{
    event.Skip();
    // The cell the reader was last told has the keyboard is told it lost it, if that cell still
    // exists.
    if (m_focusedCellRow != -1) {
        if (const auto before = m_cells.find({m_focusedCellRow, 0}); before != m_cells.end())
            atk_object_notify_state_change(before->second, ATK_STATE_FOCUSED, FALSE);
        m_focusedCellRow = -1;
    }
    if (event.GetIndex() >= 0 && HasKeyboard())
        FocusCell(event.GetIndex());
}

// The reader follows the keyboard through the row's first cell.
void ListAccessible::FocusCell(long row)
{
    // For a row past the end, Cell returns nullptr and nothing is announced.
    AtkObject* cell = Cell(row, 0);
    if (!cell)
        return;
    m_focusedCellRow = row;
    atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
    g_signal_emit_by_name(m_table, "active-descendant-changed", cell);
}

void ListAccessible::OnSelectionChanged(wxListEvent& event)
{
    event.Skip();
    const long row = event.GetIndex();
    // Only cells already made get a state notice; the others read the state when they are asked
    // for it.
    for (int column = 0; column < ColumnCount(); ++column) {
        if (const auto cell = m_cells.find({row, column}); cell != m_cells.end())
            atk_object_notify_state_change(cell->second, ATK_STATE_SELECTED, RowSelected(row));
    }
    g_signal_emit_by_name(m_table, "selection-changed");
}
