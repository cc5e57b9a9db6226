#!/usr/bin/env bash
# What the real screen reader says of the status line: Debian's Orca on the window's own session bus under
# Xvfb, its speech read from its debug log (no speech server is needed for that). After Read Properties with
# the simulated key pulled out it says "Keravon not found!", though the status line never has the focus, and
# after the switch to German "Keravon nicht gefunden!": once each, from one name change and one showing of
# the notification each.
set -euo pipefail
app=$1
sim=$2
here=$(dirname "$0")
source "$here/support/xsession.sh"
own_session_bus "$0" "$@"
command -v orca >/dev/null || { echo "orca is not installed (Debian: orca)"; exit 1; }
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${orca_pid:-}" "${launcher:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

start_xvfb "$tmp"
start_atspi "$tmp"
# Orca's settings and the key's state are this test's own.
export KRV_SIM_STATE="$tmp/key.json" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
mkdir -p "$HOME"
"$sim" create >/dev/null
"$sim" detach >/dev/null

start_orca "$tmp"

"$app" --simulated 2>"$tmp/app.log" &
app_pid=$!
/usr/bin/python3 "$here/support/atspi_dump.py" "Keravon Manager" --click "Read Properties" >/dev/null
/usr/bin/python3 "$here/support/atspi_dump.py" "Keravon Manager" --german --click "Lese Eigenschaften" >/dev/null
sleep 1
stop_orca

/usr/bin/python3 - "$tmp/orca.log" <<'PY'
import re, sys
log = open(sys.argv[1], encoding="utf-8").read()
spoken = re.findall(r"SPEECH OUTPUT: '(.*)'\{", log)
status = [s for s in spoken if "Status" in s]
expected = ["notification Status: Keravon not found!", "notification Status: Keravon nicht gefunden!"]
assert status == expected, "Orca said %r of the status line (all it said: %r)" % (status, spoken)
for event in ("object:property-change:accessible-name", "object:state-changed:showing"):
    told = len(re.findall(r"EVENT MANAGER: %s for \[notification \|" % re.escape(event), log))
    assert told == 2, "%d %s events for two changes of the status line" % (told, event)
print("orca: said %r, once a change" % status)
PY
