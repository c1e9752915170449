/*
 * Defines the GObject type behind each cell and column heading of the accessible list. The
 * AtkObject callbacks give the name, index and states, and the AtkTableCell interface gives the
 * position, spans, table and headers. Every answer is read from the owning ListAccessible when it
 * is asked for, so a cell stays current while its owner holds it. After ListCellAccessibleDrop
 * clears owner, each callback falls back to an empty or defunct answer.
 */
#include "ui/main/ListCellAccessible.h"

#include "crypto/SecureWipe.h"
#include "ui/main/ListAccessible.h"

#include <cstring>

namespace {

ListCellAccessible* CellOf(gpointer object)
{
    // The cast holds because ListCellAccessible begins with its AtkObject, and an AtkObject begins
    // with a GObject.
    return reinterpret_cast<ListCellAccessible*>(object);
}

// A cell's text may be a password: it is wiped before it is let go.
void WipeText(ListCellAccessible* cell)
{
    if (cell->text) {
        // strlen stops at the terminator, so the whole UTF-8 text is overwritten before g_free.
        SecureWipe(cell->text, std::strlen(cell->text));
        g_free(cell->text);
        cell->text = nullptr;
    }
}

const gchar* CellName(AtkObject* object)
{
    ListCellAccessible* cell = CellOf(object);
    // get_name returns a pointer the caller does not free, so the cell owns its name until the
    // next call; the earlier name is wiped first.
    WipeText(cell);
    if (!cell->owner)
        return "";
    const wxString text =
        cell->row < 0 ? cell->owner->Heading(cell->column) : cell->owner->CellText(cell->row, cell->column);
    cell->text = g_strdup(text.utf8_str().data());
    return cell->text;
}

gint CellIndexInParent(AtkObject* object)
{
    const ListCellAccessible* cell = CellOf(object);
    if (!cell->owner || cell->row < 0)
        return -1;
    // Cells are counted row by row. Example: with 6 columns, row 2 column 3 gives 2*6+3 = 15.
    // Headings give -1.
    return static_cast<gint>(cell->row * cell->owner->ColumnCount() + cell->column);
}

AtkStateSet* CellStates(AtkObject* object)
{
    const ListCellAccessible* cell = CellOf(object);
    AtkStateSet* states = atk_state_set_new();
    if (!cell->owner) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    for (const AtkStateType state : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE,
             ATK_STATE_TRANSIENT, ATK_STATE_SINGLE_LINE})
        atk_state_set_add_state(states, state);
    // Headings are neither selectable nor focusable.
    if (cell->row < 0)
        return states;
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (cell->owner->RowSelected(cell->row))
        atk_state_set_add_state(states, ATK_STATE_SELECTED);
    // FocusedRow is -1 while another window has the keyboard, so no cell claims the focus then.
    if (cell->owner->FocusedRow() == cell->row)
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    return states;
}

void CellFinalize(GObject* object)
{
    WipeText(CellOf(object));
    // After the wipe, the call is passed on to the parent class's finalize, which frees the rest.
    G_OBJECT_CLASS(g_type_class_peek_parent(g_type_class_peek(list_cell_accessible_get_type())))->finalize(object);
}

gboolean CellPosition(AtkTableCell* object, gint* row, gint* column)
{
    const ListCellAccessible* cell = CellOf(object);
    *row = static_cast<gint>(cell->row);
    *column = cell->column;
    // The position is written even for a dropped cell, but false marks it as no longer valid.
    return cell->owner != nullptr;
}

gint OneCell(AtkTableCell*)
{
    return 1;
}

AtkObject* CellTable(AtkTableCell* object)
{
    AtkObject* table = atk_object_get_parent(ATK_OBJECT(object));
    // get_table hands back a new reference, hence the ref.
    return table ? ATK_OBJECT(g_object_ref(table)) : nullptr;
}

GPtrArray* CellColumnHeaders(AtkTableCell* object)
{
    ListCellAccessible* cell = CellOf(object);
    GPtrArray* headers = g_ptr_array_new_with_free_func(g_object_unref);
    if (cell->owner && cell->row >= 0) {
        // The heading is the cell kept at row -1, so all cells of a column share one heading
        // object.
        if (AtkObject* heading = cell->owner->Cell(-1, cell->column))
            g_ptr_array_add(headers, g_object_ref(heading));
    }
    return headers;
}

GPtrArray* NoCells(AtkTableCell*)
{
    return g_ptr_array_new_with_free_func(g_object_unref);
}

void InitTableCell(AtkTableCellIface* iface)
{
    iface->get_position = CellPosition;
    iface->get_column_span = OneCell;
    iface->get_row_span = OneCell;
    iface->get_table = CellTable;
    iface->get_column_header_cells = CellColumnHeaders;
    iface->get_row_header_cells = NoCells;
}

}  // namespace

G_DEFINE_TYPE_WITH_CODE(ListCellAccessible, list_cell_accessible, ATK_TYPE_OBJECT,
    G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE_CELL, InitTableCell))

static void list_cell_accessible_class_init(ListCellAccessibleClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = CellFinalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = CellName;
    atk->get_index_in_parent = CellIndexInParent;
    atk->ref_state_set = CellStates;
}

static void list_cell_accessible_init(ListCellAccessible*)
{
}

AtkObject* ListCellAccessibleNew(ListAccessible* owner, AtkObject* table, long row, int column)
{
    auto* cell = static_cast<ListCellAccessible*>(g_object_new(list_cell_accessible_get_type(), nullptr));
    cell->owner = owner;
    cell->row = row;
    cell->column = column;
    AtkObject* object = ATK_OBJECT(cell);
    atk_object_set_role(object, row < 0 ? ATK_ROLE_COLUMN_HEADER : ATK_ROLE_TABLE_CELL);
    atk_object_set_parent(object, table);
    return object;
}

void ListCellAccessibleDrop(AtkObject* object)
{
    ListCellAccessible* cell = CellOf(object);
    cell->owner = nullptr;
    WipeText(cell);
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}
