#!/usr/bin/python3
"""Reads the main window's lists through AT-SPI, as a screen reader does, and
prints what it found as JSON: for each table named on the command line, its
row and column counts, headings, cells, selected rows and the row whose cell
holds the focus. Run it as atspi_tree.py is run (tests/support).
Usage: read_lists.py PID NAME..."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from atspi_tree import Atspi, find_application  # noqa: E402


def find_tables(node, names, found):
    """Walks the tree down to the tables (whose cells are not walked)."""
    if node.get_role() == Atspi.Role.TABLE:
        if node.get_name() in names:
            found[node.get_name()] = node
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            find_tables(child, names, found)


def read_table(node):
    table = Atspi.Table
    rows = table.get_n_rows(node)
    columns = table.get_n_columns(node)
    cells = []
    focused = -1
    for row in range(rows):
        texts = []
        for column in range(columns):
            cell = table.get_accessible_at(node, row, column)
            texts.append(cell.get_name())
            if cell.get_state_set().contains(Atspi.StateType.FOCUSED):
                focused = row
        cells.append(texts)
    return {
        "role": node.get_role_name(),
        "rows": rows,
        "columns": columns,
        "children": node.get_child_count(),
        "headings": [table.get_column_header(node, c).get_name() for c in range(columns)],
        "cells": cells,
        "selected": list(table.get_selected_rows(node)),
        "selection_count": Atspi.Selection.get_n_selected_children(node),
        "focused": focused,
    }


def main():
    pid = int(sys.argv[1])
    names = sys.argv[2:]
    application = find_application(pid, 10.0)
    if application is None:
        print(json.dumps({"error": "no application with pid %d" % pid}))
        return 1
    found = {}
    find_tables(application, names, found)
    print(json.dumps({name: read_table(node) for name, node in found.items()}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
