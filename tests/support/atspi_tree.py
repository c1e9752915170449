#!/usr/bin/python3
"""Reads a running program's accessible tree over AT-SPI, as a screen reader
does, and prints it as JSON (one object per node, depth first), or lists the
controls a screen reader could not name.

  atspi_tree.py --pid PID [--timeout S] [--output FILE] dump
  atspi_tree.py --pid PID [--timeout S] unnamed

"dump" marks each control a screen reader could not name ("unnamed": true).

Run it inside the program's session (tests/support/run-with-a11y.sh) while the
program runs its event loop: each question is answered by the program itself.
Exit status: 0 done (for "unnamed": no unnamed control), 1 unnamed controls
found, 2 the program never appeared on the accessibility bus.
"""
import argparse
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Roles a user operates or must be told about: each needs a name.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text",
    "password text", "combo box", "image", "icon", "spin button", "entry",
    "link", "slider", "page tab",
}

RELATIONS = {
    Atspi.RelationType.LABELLED_BY: "labelled-by",
    Atspi.RelationType.LABEL_FOR: "label-for",
    Atspi.RelationType.DESCRIBED_BY: "described-by",
    Atspi.RelationType.DESCRIPTION_FOR: "description-for",
}


def find_application(pid, timeout):
    deadline = time.monotonic() + timeout
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)


def node_text(node):
    if "Text" not in node.get_interfaces():
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def relations(node):
    found = {}
    for relation in node.get_relation_set() or []:
        kind = RELATIONS.get(relation.get_relation_type())
        if kind is None:
            continue
        targets = [relation.get_target(i) for i in range(relation.get_n_targets())]
        found[kind] = [t.get_name() or t.get_role_name() for t in targets if t is not None]
    return found


def walk(node, path, out):
    states = node.get_state_set()
    entry = {
        "path": path,
        "role": node.get_role_name(),
        "name": node.get_name() or "",
        "description": node.get_description() or "",
        "showing": states.contains(Atspi.StateType.SHOWING),
        "enabled": states.contains(Atspi.StateType.ENABLED),
        "relations": relations(node),
    }
    entry["unnamed"] = entry["role"] in CONTROL_ROLES and not labelled_name(entry)
    if entry["role"] in ("text", "label", "entry", "status bar"):
        entry["text"] = node_text(node)
    out.append(entry)
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, path + [i], out)


def labelled_name(entry):
    """A control is named by its own name or by a label that points at it."""
    return entry["name"].strip() or any(n.strip() for n in entry["relations"].get("labelled-by", []))


def window_of(entry, nodes):
    window = [n for n in nodes if len(n["path"]) == 1 and n["path"][0] == entry["path"][0]]
    return window[0]["name"] if window else "?"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--output", help="write the dump here instead of standard output")
    parser.add_argument("command", choices=["dump", "unnamed"])
    args = parser.parse_args()

    app = find_application(args.pid, args.timeout)
    if app is None:
        print(f"atspi_tree.py: process {args.pid} is not on the accessibility bus", file=sys.stderr)
        return 2
    nodes = []
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None:
            walk(window, [i], nodes)

    if args.command == "dump":
        # One node a line: readable in a failure message, and still JSON.
        text = "[\n" + ",\n".join(json.dumps(n) for n in nodes) + "\n]\n"
        if args.output:
            with open(args.output, "w", encoding="utf-8") as out:
                out.write(text)
        else:
            sys.stdout.write(text)
        return 0
    unnamed = [n for n in nodes if n["unnamed"]]
    for n in unnamed:
        print(f"{window_of(n, nodes)}: unnamed {n['role']} at {n['path']}")
    return 1 if unnamed else 0


if __name__ == "__main__":
    sys.exit(main())
