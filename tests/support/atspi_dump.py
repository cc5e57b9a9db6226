#!/usr/bin/python3
"""Prints the accessible tree of one application as a screen reader sees it over AT-SPI.

Usage: atspi_dump.py NAME [--german] [--click BUTTON_NAME] [--wait SECONDS] [--check]
One line per object: depth, role, name, description, and the states that matter (focusable, disabled,
invisible). With --german the language is switched on the Options page as a keyboard user does (the tab's
action, then the Down key in the language box); with --click the named push button is pressed through its
action, and the tree is printed after the status settles. With --check, every control without a name is
named on stderr and the exit code is 1.
"""
import ast
import subprocess
import sys
import time

import pyatspi


def find_app(name, wait):
    deadline = time.time() + wait
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    raise SystemExit(f"no application named {name!r} on the accessibility bus")


def states(obj):
    s = obj.getState()
    out = []
    if s.contains(pyatspi.STATE_FOCUSABLE):
        out.append("focusable")
    if not s.contains(pyatspi.STATE_ENABLED):
        out.append("disabled")
    if not s.contains(pyatspi.STATE_SHOWING):
        out.append("invisible")
    return out


def relations(obj):
    out = []
    for rel in obj.getRelationSet():
        kind = rel.getRelationType()
        if kind in (pyatspi.RELATION_LABELLED_BY, pyatspi.RELATION_LABEL_FOR):
            label = "labelled-by" if kind == pyatspi.RELATION_LABELLED_BY else "label-for"
            for i in range(rel.getNTargets()):
                out.append(f"{label}={rel.getTarget(i).name!r}")
    return out


def walk(obj, depth, lines, limit):
    if obj is None:
        return
    role = obj.getRoleName()
    extra = states(obj) + relations(obj)
    lines.append(f"{depth}\t{role}\t{obj.name!r}\t{obj.description!r}\t{' '.join(extra)}")
    # A table's cells are many and alike: show the first rows only.
    count = obj.childCount
    if role in ("table", "tree table"):
        count = min(count, limit)
    for i in range(count):
        walk(obj.getChildAtIndex(i), depth + 1, lines, limit)


CONTROLS = {"push button", "text", "combo box", "radio button", "check box", "page tab", "page tab list",
            "table", "list", "spin button", "menu item", "slider", "frame"}


def unnamed(lines):
    out = []
    for line in lines:
        _, role, name, _, _ = line.split("\t")
        if role in CONTROLS and not ast.literal_eval(name).strip():  # printed as a literal
            out.append(line)
    return out


def find(obj, role, name):
    """The first object of the role whose name is `name`, or begins with it and a colon (a name that tells a
    state after one, as the station's result panel does)."""
    if obj is None:
        return None
    if obj.getRoleName() == role and (obj.name == name or obj.name.startswith(name + ":")):
        return obj
    if obj.getRoleName() in ("table", "tree table"):
        return None
    for i in range(obj.childCount):
        found = find(obj.getChildAtIndex(i), role, name)
        if found:
            return found
    return None


def to_german(app):
    subprocess.run(["xdotool", "search", "--name", "^Keravon Manager", "windowfocus"], check=True)
    time.sleep(0.3)
    tab = find(app, "page tab", "Options")
    if tab is None:
        raise SystemExit("no Options tab")
    tab.queryAction().doAction(0)
    time.sleep(0.3)
    find(app, "combo box", "Select Language").queryComponent().grabFocus()
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Down"], check=True)
    time.sleep(0.5)


def press(app, name):
    button = find(app, "push button", name)
    if button is None:
        raise SystemExit(f"no push button named {name!r}")
    button.queryAction().doAction(0)


def main():
    args = sys.argv[1:]
    name = args.pop(0)
    click = None
    wait = 20.0
    german = check = False
    while args:
        flag = args.pop(0)
        if flag == "--click":
            click = args.pop(0)
        elif flag == "--wait":
            wait = float(args.pop(0))
        elif flag == "--german":
            german = True
        elif flag == "--check":
            check = True
    app = find_app(name, wait)
    if german:
        to_german(app)
    if click:
        press(app, click)
        time.sleep(1.0)
    lines = []
    walk(app, 0, lines, 12)
    print("\n".join(lines))
    if check:
        missing = unnamed(lines)
        for line in missing:
            print("unnamed: " + line, file=sys.stderr)
        sys.exit(1 if missing else 0)


if __name__ == "__main__":
    main()
