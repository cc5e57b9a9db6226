#!/usr/bin/env bash
# What the real screen reader says of the station's results: Debian's Orca on the window's own session bus
# under Xvfb, its speech read from its debug log. Three keys on a simulated tray, the second failing when its
# memory is written: Orca says each result once, as it happens, with the key's serial (and for the failure its
# step and advice), though the result panel never has the focus; then the line's stop.
#   orca_station.sh KERAVON_STATION KERAVON KERAVON_SIM
set -euo pipefail
station=$1
keravon=$2
sim=$3
here=$(dirname "$0")
source "$here/support/xsession.sh"
source "$here/support/station_bench.sh"
own_session_bus "$0" "$@"
command -v orca >/dev/null || { echo "orca is not installed (Debian: orca)"; exit 1; }
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${orca_pid:-}" "${launcher:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

start_xvfb "$tmp" 1024x768
start_atspi "$tmp"
export KRV_SIM_STATE="$tmp/key.json" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
mkdir -p "$HOME"
"$sim" create --serial 1 >/dev/null
"$sim" tray --serials 9001,9002,9003 --auto-swap >/dev/null
"$sim" fault add WriteData 8 --at 0 --serial 9002 >/dev/null
station_bench "$tmp" "$keravon"

start_orca "$tmp"

"$station" --simulated --profile "$tmp/profile.json" --records "$tmp/records.sqlite" --log "$tmp/keys.log" \
    2>"$tmp/station.err" &
app_pid=$!
if ! /usr/bin/python3 "$here/support/station_drive.py" tray 3 "$tmp/keys.log" "$sim" >"$tmp/drive.txt"; then
    echo "the station could not be driven; what it said:"
    cat "$tmp/drive.txt" "$tmp/station.err"
    exit 1
fi
sleep 1
stop_orca

/usr/bin/python3 - "$tmp/orca.log" <<'PY'
import re, sys
log = open(sys.argv[1], encoding="utf-8").read()
spoken = re.findall(r"SPEECH OUTPUT: '(.*)'\{", log)
results = [s for s in spoken if s.startswith("notification Result")]
expected = [
    "notification Result: OK, Serial 9001, licence 100.",
    "notification Result: FAILED, Serial 9002, Step: write memory, Set the key aside.",
    "notification Result: OK, Serial 9003, licence 102.",  # 101 was drawn for the key that failed
]
assert results[:3] == expected, "Orca said %r of the results (all it said: %r)" % (results, spoken)
assert len(results) == 4 and results[3].startswith("notification Result: STOPPED, Stop was pressed, Last key: Serial 9003, issued"), \
    "after the three keys Orca said %r" % results[3:]
print("orca: said each of the three results once, with its serial, and the stop")
PY
