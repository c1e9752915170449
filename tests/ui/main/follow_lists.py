#!/usr/bin/python3
"""A screen reader that keeps running beside the program: it follows the
program's events in a main loop (so AT-SPI keeps its client-side cache, as a
running reader's does) and, for each line on standard input, looks at the
named tables and answers one line of JSON.

  follow_lists.py PID NAME...

  look  finds the tables from the application down and keeps them:
        {NAME: {"rows": R, "children": C}, ...}
  read  reads the tables kept by the last look and the tables found again:
        {"kept": {NAME: {...}}, "found": {NAME: {...}}}

Run it as atspi_tree.py is run (tests/support). It ends at the end of its
standard input.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from atspi_tree import Atspi, find_application  # noqa: E402
from gi.repository import GLib  # noqa: E402

# What a screen reader listens to; the program's bridge sends only events
# some client asked for.
EVENTS = [
    "object:children-changed", "object:state-changed", "object:property-change",
    "object:model-changed", "object:visible-data-changed", "object:active-descendant-changed",
    "object:selection-changed", "window:activate", "window:deactivate", "focus:",
]


def children(node):
    """The node's children; none for a node that went while it was read (a
    window that is closing)."""
    try:
        count = node.get_child_count()
        return [node.get_child_at_index(i) for i in range(count)]
    except GLib.Error:
        return []


def find_tables(node, names, found):
    try:
        role = node.get_role()
        name = node.get_name()
    except GLib.Error:
        return
    if role == Atspi.Role.TABLE:
        if name in names:
            found[name] = node
        return
    for child in children(node):
        if child is not None:
            find_tables(child, names, found)


def describe(table):
    """The table's row count and child count, or why it could not be read."""
    try:
        return {"rows": Atspi.Table.get_n_rows(table), "children": table.get_child_count()}
    except GLib.Error as error:
        return {"error": str(error)}


class Reader:
    def __init__(self, pid, names):
        self.pid = pid
        self.names = names
        self.kept = {}
        self.focus = None
        self.listener = Atspi.EventListener.new(self.on_event)
        for event in EVENTS:
            self.listener.register(event)

    def on_event(self, event):
        """Follows the focus as a reader does: the object it was last told the
        keyboard is on."""
        if event.type == "object:active-descendant-changed":
            self.focus = event.any_data
        elif event.type == "object:state-changed:focused" and event.detail1 == 1:
            self.focus = event.source

    def focused(self):
        """What the reader says the keyboard is on, as it reads it now."""
        if self.focus is None:
            return {"none": True}
        try:
            return {"role": self.focus.get_role_name(), "name": self.focus.get_name(),
                    "index": self.focus.get_index_in_parent()}
        except GLib.Error as error:
            return {"error": str(error)}

    def found(self):
        application = find_application(self.pid, 10.0)
        tables = {}
        if application is not None:
            find_tables(application, self.names, tables)
        return tables

    def answer(self, command):
        if command == "look":
            self.kept = self.found()
            return {name: describe(table) for name, table in self.kept.items()}
        if command == "read":
            return {
                "kept": {name: describe(table) for name, table in self.kept.items()},
                "found": {name: describe(table) for name, table in self.found().items()},
                "focus": self.focused(),
            }
        return {"error": "unknown command %r" % command}

    def on_input(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            Atspi.event_quit()
            return False
        try:
            reply = self.answer(line.strip())
        except GLib.Error as error:
            reply = {"error": str(error)}
        print(json.dumps(reply), flush=True)
        return True


def main():
    reader = Reader(int(sys.argv[1]), sys.argv[2:])
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, reader.on_input)
    print(json.dumps({"ready": True}), flush=True)
    Atspi.event_main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
