#!/usr/bin/python3
"""Plays the person at a production bench in front of the real keravon-station, over AT-SPI and the mouse.

Usage: station_drive.py KEYS LOG SIM
Clicks Load, then Start (with the mouse, where AT-SPI says the buttons are), and after each of KEYS keys
waits for its row in the window's table, notes what the result panel says, and pulls the key out with
`SIM detach` (the simulated tray attaches the next). Then clicks Stop and prints, one line each:
"panel N: <the panel's text>" for every key, and "counts: <the counts line>" as a screen reader hears them.
LOG is the station's key log: a key is pulled only once its line is there too.
"""
import subprocess
import sys
import time

import pyatspi


def wait_for(what, check, seconds=60.0):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.05)
    raise SystemExit(f"gave up waiting for {what}")


def find_app(name):
    def look():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        return None
    return wait_for(f"an application named {name!r}", look)


def find(obj, role, name):
    if obj is None:
        return None
    if obj.getRoleName() == role and obj.name == name:
        return obj
    if obj.getRoleName() in ("table", "tree table"):
        return None
    for i in range(obj.childCount):
        found = find(obj.getChildAtIndex(i), role, name)
        if found:
            return found
    return None


def enabled(obj):
    return obj.getState().contains(pyatspi.STATE_ENABLED)


def click(obj):
    """A left click in the middle of the control, as the mouse gives it."""
    box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = box.x + box.width // 2, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return sum(1 for _ in f)
    except FileNotFoundError:
        return 0


def main():
    keys, log, sim = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    app = find_app("keravon-station")
    window = wait_for("the window", lambda: find(app, "filler", "Keravon Station"))
    load = wait_for("the Load button", lambda: find(window, "push button", "Load"))
    start = find(window, "push button", "Start")
    stop = find(window, "push button", "Stop")
    panel = wait_for("the result panel", lambda: find(window, "label", "Result of the current key"))
    counts = find(window, "label", "Counts of this run")
    table = find(window, "table", "Keys of this run")
    if None in (start, stop, counts, table):
        raise SystemExit("a control of the station window is missing from the accessible tree")
    click(load)
    wait_for("Start to be enabled after Load", lambda: enabled(start), 20)
    click(start)
    wait_for("Stop to be enabled after Start", lambda: enabled(stop), 20)
    for n in range(1, keys + 1):
        wait_for(f"row {n} of the table", lambda: table.queryTable().nRows >= n)
        wait_for(f"line {n} of the log", lambda: lines(log) >= n)
        print(f"panel {n}: " + panel.description.replace("\n", " | "), flush=True)
        if n < keys:
            subprocess.run([sim, "detach"], check=True, stdout=subprocess.DEVNULL)
    click(stop)
    wait_for("Start to be enabled after Stop", lambda: enabled(start), 30)
    print("counts: " + counts.description, flush=True)


if __name__ == "__main__":
    main()
