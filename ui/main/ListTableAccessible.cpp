/*
 * Gives a list widget an ATK object that screen readers read as a table of cells, with whole rows
 * as the selection. The type derives from GtkWidgetAccessible and fills in the AtkTable and
 * AtkSelection interfaces. Every answer is asked of the ListAccessible in owner, and becomes zero
 * or null once owner is null. ListTableAccessibleInstall points the widget class's get_accessible
 * at WidgetAccessible, keeping the class's earlier function on its type. It stores the table on
 * the widget, which lets go of it when destroyed.
 */
#include "ui/main/ListTableAccessible.h"

#include "ui/main/ListAccessible.h"

#include <vector>

namespace {

// The GObject passed to any callback here is the table itself, so its owner can be read straight
// from it.
ListAccessible* OwnerOf(gpointer object)
{
    return reinterpret_cast<ListTableAccessible*>(object)->owner;
}

// Used to chain up ref_state_set and initialize to GtkWidgetAccessible's own functions.
AtkObjectClass* ParentClass()
{
    return ATK_OBJECT_CLASS(g_type_class_peek_parent(g_type_class_peek(list_table_accessible_get_type())));
}

gint Rows(gpointer object)
{
    const ListAccessible* owner = OwnerOf(object);
    return owner ? static_cast<gint>(owner->RowCount()) : 0;
}

gint Columns(gpointer object)
{
    const ListAccessible* owner = OwnerOf(object);
    return owner ? owner->ColumnCount() : 0;
}

// The reference added here belongs to the caller, as ATK's ref functions require; null when the
// owner is gone or gives no cell.
AtkObject* RefCell(gpointer object, long row, int column)
{
    ListAccessible* owner = OwnerOf(object);
    AtkObject* cell = owner ? owner->Cell(row, column) : nullptr;
    return cell ? ATK_OBJECT(g_object_ref(cell)) : nullptr;
}

// Every cell is a child, row by row; the children are made only when asked
// for, so the reader is told not to walk them all.
gint ChildCount(AtkObject* object)
{
    // For example, 4 rows of 3 columns give 12 children, numbered 0 to 11.
    return Rows(object) * Columns(object);
}

AtkObject* RefChild(AtkObject* object, gint index)
{
    const gint columns = Columns(object);
    // With no columns there is no row to divide into, so no child.
    if (index < 0 || columns == 0)
        return nullptr;
    // Index 7 with 3 columns is row 2, column 1.
    return RefCell(object, index / columns, index % columns);
}

AtkStateSet* TableStates(AtkObject* object)
{
    AtkStateSet* states = ParentClass()->ref_state_set(object);
    // MANAGES_DESCENDANTS is what tells the reader not to walk the cells.
    atk_state_set_add_state(states, ATK_STATE_MANAGES_DESCENDANTS);
    atk_state_set_add_state(states, ATK_STATE_MULTISELECTABLE);
    return states;
}

void TableInitialize(AtkObject* object, gpointer data)
{
    ParentClass()->initialize(object, data);
    // Set after chaining up, so the table role is the last one set.
    atk_object_set_role(object, ATK_ROLE_TABLE);
}

AtkObject* TableRefAt(AtkTable* table, gint row, gint column)
{
    // Checked against the current counts, so a cell outside the table gives null.
    if (row < 0 || column < 0 || row >= Rows(table) || column >= Columns(table))
        return nullptr;
    return RefCell(table, row, column);
}

gint TableIndexAt(AtkTable* table, gint row, gint column)
{
    // The inverse of TableRowAt and TableColumnAt: row 2, column 1 with 3 columns gives 7.
    return row * Columns(table) + column;
}

gint TableRowAt(AtkTable* table, gint index)
{
    const gint columns = Columns(table);
    // -1 when there are no columns, which includes a table whose owner is gone.
    return columns ? index / columns : -1;
}

gint TableColumnAt(AtkTable* table, gint index)
{
    const gint columns = Columns(table);
    return columns ? index % columns : -1;
}

gint TableRows(AtkTable* table)
{
    return Rows(table);
}

gint TableColumns(AtkTable* table)
{
    return Columns(table);
}

AtkObject* TableColumnHeader(AtkTable* table, gint column)
{
    ListAccessible* owner = OwnerOf(table);
    // The table keeps the heading: the caller does not get a reference.
    return owner && column >= 0 && column < owner->ColumnCount() ? owner->Cell(-1, column) : nullptr;
}

const gchar* TableColumnDescription(AtkTable* table, gint column)
{
    AtkObject* heading = TableColumnHeader(table, column);
    // The description is the heading's name; null when the column has no heading.
    return heading ? atk_object_get_name(heading) : nullptr;
}

gint TableSelectedRows(AtkTable* table, gint** selected)
{
    const ListAccessible* owner = OwnerOf(table);
    const std::vector<long> rows = owner ? owner->SelectedRows() : std::vector<long>();
    if (selected) {
        *selected = rows.empty() ? nullptr : g_new(gint, rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            (*selected)[i] = static_cast<gint>(rows[i]);
    }
    // The count is returned even when the caller passed no array.
    return static_cast<gint>(rows.size());
}

gboolean TableRowSelected(AtkTable* table, gint row)
{
    const ListAccessible* owner = OwnerOf(table);
    return owner && owner->RowSelected(row);
}

gboolean TableCellSelected(AtkTable* table, gint row, gint)
{
    // Selection is by whole rows, so every cell of a selected row counts as selected and the
    // column is ignored.
    return TableRowSelected(table, row);
}

void InitTable(AtkTableIface* iface)
{
    iface->ref_at = TableRefAt;
    iface->get_index_at = TableIndexAt;
    iface->get_row_at_index = TableRowAt;
    iface->get_column_at_index = TableColumnAt;
    iface->get_n_rows = TableRows;
    iface->get_n_columns = TableColumns;
    iface->get_column_header = TableColumnHeader;
    iface->get_column_description = TableColumnDescription;
    iface->get_selected_rows = TableSelectedRows;
    iface->is_row_selected = TableRowSelected;
    iface->is_selected = TableCellSelected;
}

// The selection as the selected rows' first cells.
AtkObject* SelectionRef(AtkSelection* selection, gint nth)
{
    const ListAccessible* owner = OwnerOf(selection);
    const std::vector<long> rows = owner ? owner->SelectedRows() : std::vector<long>();
    if (nth < 0 || static_cast<size_t>(nth) >= rows.size())
        return nullptr;
    // A selected row stands in the selection by its cell in column 0.
    return RefCell(selection, rows[static_cast<size_t>(nth)], 0);
}

gint SelectionCount(AtkSelection* selection)
{
    const ListAccessible* owner = OwnerOf(selection);
    return owner ? static_cast<gint>(owner->SelectedCount()) : 0;
}

gboolean ChildSelected(AtkSelection* selection, gint index)
{
    // A child counts as selected when its row is, whatever its column.
    return TableRowSelected(ATK_TABLE(selection), TableRowAt(ATK_TABLE(selection), index));
}

void InitSelection(AtkSelectionIface* iface)
{
    iface->ref_selection = SelectionRef;
    iface->get_selection_count = SelectionCount;
    iface->is_child_selected = ChildSelected;
}

}  // namespace

// Registers the type under GtkWidgetAccessible, with InitTable and InitSelection filling the two
// interfaces.
G_DEFINE_TYPE_WITH_CODE(ListTableAccessible, list_table_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
    G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, InitTable) G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, InitSelection))

static void list_table_accessible_class_init(ListTableAccessibleClass* klass)
{
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->initialize = TableInitialize;
    // The cells are the object's children, numbered row by row.
    atk->get_n_children = ChildCount;
    atk->ref_child = RefChild;
    atk->ref_state_set = TableStates;
}

// Nothing to set: GObject zero-fills the instance, so owner stays null until
// ListTableAccessibleInstall sets it.
static void list_table_accessible_init(ListTableAccessible*)
{
}

namespace {

GQuark TableKey()
{
    // One key serves twice: on a widget it holds the table, and on a type it holds the
    // get_accessible the class had before.
    return g_quark_from_static_string("fobbet-list-table");
}

using GetAccessible = AtkObject* (*)(GtkWidget*);

// The widget's class (shared by every window the toolkit draws itself) makes
// an accessible that knows nothing of lists; a widget holding a table hands
// out that instead. The class's own way is kept with its type.
AtkObject* WidgetAccessible(GtkWidget* widget)
{
    // The widget still holds the table, so it is returned without a new reference.
    if (auto* table = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), TableKey())))
        return table;
    // Otherwise the walk goes from the widget's type up through its parents to the type whose
    // class was changed, and calls that class's earlier function.
    for (GType type = G_OBJECT_TYPE(widget); type; type = g_type_parent(type)) {
        if (gpointer own = g_type_get_qdata(type, TableKey()))
            return reinterpret_cast<GetAccessible>(own)(widget);
    }
    return nullptr;
}

void ReleaseTable(gpointer table)
{
    // The table is cut from the widget before the widget's reference to it is dropped.
    gtk_accessible_set_widget(GTK_ACCESSIBLE(table), nullptr);
    g_object_unref(table);
}

void WidgetDestroyed(GtkWidget* widget, gpointer)
{
    // Clearing the key runs ReleaseTable; later calls then fall through to the class's own
    // accessible.
    g_object_set_qdata(G_OBJECT(widget), TableKey(), nullptr);
}

}  // namespace

AtkObject* ListTableAccessibleInstall(GtkWidget* widget, ListAccessible* owner)
{
    GtkWidgetClass* widgetClass = GTK_WIDGET_GET_CLASS(widget);
    // The function is swapped once per class; a second install must not store WidgetAccessible as
    // the earlier function, which would call itself.
    if (widgetClass->get_accessible != WidgetAccessible) {
        g_type_set_qdata(
            G_TYPE_FROM_CLASS(widgetClass), TableKey(), reinterpret_cast<gpointer>(widgetClass->get_accessible));
        widgetClass->get_accessible = WidgetAccessible;
    }
    auto* table =
        static_cast<ListTableAccessible*>(g_object_new(list_table_accessible_get_type(), "widget", widget, nullptr));
    table->owner = owner;
    AtkObject* object = ATK_OBJECT(table);
    // Runs TableInitialize, which chains up and sets the table role.
    atk_object_initialize(object, widget);
    // The widget keeps the only reference, so the pointer returned is borrowed; a table installed
    // earlier on the same widget is released here.
    g_object_set_qdata_full(G_OBJECT(widget), TableKey(), object, ReleaseTable);
    g_signal_connect(widget, "destroy", G_CALLBACK(WidgetDestroyed), nullptr);
    return object;
}

void ListTableAccessibleForget(AtkObject* table)
{
    reinterpret_cast<ListTableAccessible*>(table)->owner = nullptr;
}
