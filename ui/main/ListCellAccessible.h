#pragma once

#include <atk/atk.h>

class ListAccessible;

// One cell of a list as a screen reader sees it (ATK), or, for row -1, a
// column's heading. It answers from the list while the list has it; once
// dropped (the rows changed) it is defunct and its text wiped.
struct ListCellAccessible {
    AtkObject parent;
    ListAccessible* owner;
    long row;
    int column;
    // The text last given out as the name, kept until the next is asked for
    // or the cell is dropped.
    gchar* text;
};

struct ListCellAccessibleClass {
    AtkObjectClass parent_class;
};

GType list_cell_accessible_get_type();

// A new cell (one reference, the caller's) of the table, for row and column.
AtkObject* ListCellAccessibleNew(ListAccessible* owner, AtkObject* table, long row, int column);
// The list lets go of the cell: it turns defunct and its text is wiped.
void ListCellAccessibleDrop(AtkObject* cell);
