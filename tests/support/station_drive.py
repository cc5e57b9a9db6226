#!/usr/bin/python3
"""Plays the person at a production bench in front of the real keravon-station, over AT-SPI and the mouse.

Usage: station_drive.py tray KEYS LOG SIM
       station_drive.py shots DIR SIM [--german]
tray: clicks Load, then Start (with the mouse, where AT-SPI says the buttons are), and after each of KEYS keys
waits for its row in the window's table, notes what the result panel says, and pulls the key out with
`SIM detach` (the simulated tray attaches the next). Then clicks Stop and prints, one line each:
"panel N: <the panel's text>" and "name N: <its accessible name>" for every key, and "counts: <the counts line>" as a screen reader hears them.
LOG is the station's key log: a key is pulled only once its line is there too.
shots: on a tray of a good key, a faulty one, a good one and one whose serial another station's row holds (no
auto-swap), takes a picture of the window (DIR/NAME.png) in each state: waiting (the key pulled), programming
(put back), OK, FAILED (the next key), record-wait (the next, while another program holds the record),
refused (the last) and STOPPED (Stop pressed). With --german
the language is chosen in the window's language box first, by the mouse and the keyboard.
"""
import os
import subprocess
import sys
import time

import pyatspi

from atspi_dump import find  # beside this file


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


def enabled(obj):
    return obj.getState().contains(pyatspi.STATE_ENABLED)


def click(obj):
    """A left click in the middle of the control, as the mouse gives it. Qt tells AT-SPI where a control is
    in its own units, which QT_SCALE_FACTOR (the window's environment, and this one's) makes pixels of."""
    scale = float(os.environ.get("QT_SCALE_FACTOR", "1"))
    box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = int((box.x + box.width / 2) * scale), int((box.y + box.height / 2) * scale)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return sum(1 for _ in f)
    except FileNotFoundError:
        return 0


class Station:
    """The station window's controls, as AT-SPI finds them."""

    def __init__(self):
        self.app = find_app("Keravon Station")
        self.window = wait_for("the window", lambda: find(self.app, "frame", "Keravon Station"))
        self.load = wait_for("the Load button", lambda: find(self.window, "push button", "Load"))
        self.start = find(self.window, "push button", "Start")
        self.stop = find(self.window, "push button", "Stop")
        self.panel = wait_for("the result panel", lambda: find(self.window, "label", "Result of the current key"))
        self.counts = find(self.window, "label", "Counts of this run")
        self.table = find(self.window, "table", "Keys of this run")
        self.language = find(self.window, "combo box", "Language")
        if None in (self.start, self.stop, self.counts, self.table, self.language):
            raise SystemExit("a control of the station window is missing from the accessible tree")

    def load_and_start(self):
        click(self.load)
        wait_for("Start to be enabled after Load", lambda: enabled(self.start), 20)
        click(self.start)
        wait_for("Stop to be enabled after Start", lambda: enabled(self.stop), 20)

    def panel_shows(self, head, seconds=60.0):
        wait_for(f"the panel to show {head!r}", lambda: self.panel.description.startswith(head), seconds)


def named(obj, role):
    """The names of every object of the role under `obj`, in the tree's order (not inside tables)."""
    found = [obj.name] if obj.getRoleName() == role else []
    if obj.getRoleName() in ("table", "tree table"):
        return found
    for i in range(obj.childCount):
        found += named(obj.getChildAtIndex(i), role)
    return found


def tray(keys, log, sim):
    st = Station()
    print("combo boxes: " + ", ".join(named(st.window, "combo box")), flush=True)
    print("application: " + st.app.name, flush=True)
    st.load_and_start()
    for n in range(1, keys + 1):
        wait_for(f"row {n} of the table", lambda: st.table.queryTable().nRows >= n)
        wait_for(f"line {n} of the log", lambda: lines(log) >= n)
        print(f"panel {n}: " + st.panel.description.replace("\n", " | "), flush=True)
        print(f"name {n}: " + st.panel.name, flush=True)
        if n < keys:
            subprocess.run([sim, "detach"], check=True, stdout=subprocess.DEVNULL)
    time.sleep(1.0)  # the person looks at the last result before pressing Stop
    click(st.stop)
    wait_for("Start to be enabled after Stop", lambda: enabled(st.start), 30)
    print("counts: " + st.counts.description, flush=True)
    # Summary…, from the module the program loads when it is first pressed.
    click(find(st.window, "push button", "Summary…"))
    summary = wait_for("the Summary window", lambda: find(st.app, "dialog", "Summary of this station"), 20)
    print("summary: " + find(summary, "label", "Summary of this station").description.split("\n")[1], flush=True)


HOLD_THE_RECORD = """
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)
db.execute("BEGIN IMMEDIATE")
print("held", flush=True)
time.sleep(9)
db.execute("COMMIT")
"""


def shots(folder, sim, german):
    st = Station()
    if german:
        click(st.language)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
        wait_for("the window in German", lambda: find(st.window, "push button", "Laden"), 10)
    load = find(st.window, "push button", "Laden" if german else "Load")
    subprocess.run([sim, "detach"], check=True, stdout=subprocess.DEVNULL)
    click(load)
    wait_for("Start to be enabled after Load", lambda: enabled(st.start), 20)
    click(st.start)
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Keravon Station$"], check=True,
                            capture_output=True, text=True).stdout.split()[0]

    def shot(name):
        time.sleep(0.3)  # the panel painted
        subprocess.run(["import", "-window", window, f"{folder}/{name}.png"], check=True)

    st.panel_shows("◌")
    shot("waiting")
    subprocess.run([sim, "attach"], check=True, stdout=subprocess.DEVNULL)
    st.panel_shows("⟳")
    bar = find(st.window, "progress bar", "Fortschritt des Schlüssels" if german else "Progress of the key")
    wait_for("a step past reading", lambda: bar.queryValue().currentValue >= 1)
    shot("programming")
    st.panel_shows("✔")
    shot("ok")
    subprocess.run([sim, "next"], check=True, stdout=subprocess.DEVNULL)
    st.panel_shows("✖")
    shot("failed")
    # The record held by another program for a few seconds while the next key is programmed.
    holder = subprocess.Popen(["/usr/bin/python3", "-c", HOLD_THE_RECORD, "records.sqlite"], stdout=subprocess.PIPE,
                              text=True)
    if holder.stdout.readline().strip() != "held":
        raise SystemExit("the record could not be held")
    subprocess.run([sim, "next"], check=True, stdout=subprocess.DEVNULL)
    try:
        wait_for("the panel to say the record keeps it waiting", lambda: "(" in st.panel.description.split("\n")[-1]
                 and "s)" in st.panel.description, 20)
    except SystemExit:
        raise SystemExit(f"the panel did not say the record keeps it waiting: {st.panel.description!r}")
    shot("record-wait")
    holder.wait()
    st.panel_shows("✔")
    # A key whose serial another station is issuing.
    subprocess.run([sim, "next"], check=True, stdout=subprocess.DEVNULL)
    st.panel_shows("⊘")
    shot("refused")
    click(st.stop)
    st.panel_shows("⊡")
    shot("stopped")


def main():
    if sys.argv[1] == "tray":
        tray(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "shots":
        shots(sys.argv[2], sys.argv[3], "--german" in sys.argv[4:])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
