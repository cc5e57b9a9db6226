#!/usr/bin/env bash
# The real keravon-station under Xvfb on a simulated tray of 20 keys, one of them faulty and one serial
# presented twice, played through by clicks and by pulling each key out once its row shows: 18 OK, 1 FAILED
# naming its step, 1 REFUSED; the window's counts, its key log and the record (read through keravon records
# list) agree key by key. Runs on a session bus of its own, with Qt's accessibility bridge always on.
set -euo pipefail
station=$1
keravon=$2
sim=$3
xclose=$4
here=$(dirname "$0")
source "$here/support/xsession.sh"
source "$here/support/station_bench.sh"
own_session_bus "$0" "$@"
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${launcher:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

start_xvfb "$tmp" 1024x768
start_atspi "$tmp"
export KRV_SIM_STATE="$tmp/key.json"
export XDG_CONFIG_HOME="$tmp/config"

# The line's settings are taken as keravon provision takes them: a number out of its range starts nothing.
for bad in "--count 0" "--count many" "--settle -1" "--poll 0"; do
    # shellcheck disable=SC2086
    if out=$("$station" --simulated $bad 2>&1); then fail "keravon-station $bad started"; fi
    case "$out" in *"takes a whole number"*) ;; *) fail "keravon-station $bad: $out" ;; esac
done
# A job gives the profile, record, station, count and alarms: given besides it, or a job that is not one,
# nothing starts.
printf '{"format": "keravon-job", "version": 1, "profile": "p.json", "records": "r.sqlite"}' >"$tmp/shift.job"
if out=$("$station" --simulated --job "$tmp/shift.job" --count 3 2>&1); then fail "--job with --count started"; fi
case "$out" in *"--count is the job's to give"*) ;; *) fail "--job with --count: $out" ;; esac
chmod 666 "$tmp/shift.job"
if out=$("$station" --simulated --job "$tmp/shift.job" 2>&1); then fail "a job anyone may change started"; fi
case "$out" in *"may be changed by group or others"*) ;; *) fail "a job anyone may change: $out" ;; esac

# 20 keys: 9001 to 9019, then 9005 again; 9010 fails when its memory is written.
serials=$(seq -s, 9001 9019),9005
"$sim" create --serial 1 >/dev/null
"$sim" tray --serials "$serials" --auto-swap >/dev/null
"$sim" fault add WriteData 8 --at 0 --serial 9010 >/dev/null
station_bench "$tmp" "$keravon"

"$station" --simulated --profile "$tmp/profile.json" --records "$tmp/records.sqlite" --log "$tmp/keys.log" \
    2>"$tmp/station.err" &
app_pid=$!
if ! /usr/bin/python3 "$here/support/station_drive.py" tray 20 "$tmp/keys.log" "$sim" >"$tmp/drive.txt"; then
    echo "the station could not be driven; what it said:"
    cat "$tmp/drive.txt" "$tmp/station.err"
    exit 1
fi
wm_class_matches "Keravon Station" "$here/../packaging/keravon-station.desktop"
close_window "$app_pid" "Keravon Station" "$xclose"
app_pid=
[ "$window_code" -eq 0 ] || { echo "keravon-station exited with $window_code"; exit 1; }

fail() { echo "$1"; cat "$tmp/drive.txt"; exit 1; }
# What the window said, key by key.
count_of() { grep -c "^panel [0-9]*: $1" "$tmp/drive.txt" || true; }
[ "$(count_of '✔ OK')" -eq 18 ] || fail "not 18 OK panels"
grep -q "^panel 10: ✖ FAILED | Serial 9010 | Step: write memory | Set the key aside" "$tmp/drive.txt" ||
    fail "key 10's panel does not name its failure and step"
grep -q "^panel 20: ⊘ REFUSED: ALREADY ISSUED | Serial 9005" "$tmp/drive.txt" || fail "key 20 was not refused"
# A screen reader hears the state by the panel's name too.
grep -qx "name 10: Result of the current key: FAILED, Serial 9010, Step: write memory, Set the key aside" "$tmp/drive.txt" ||
    fail "key 10's name is not FAILED with its serial, step and advice"
[ "$(grep -c '^name [0-9]*: Result of the current key: OK, Serial 90[0-9][0-9]' "$tmp/drive.txt")" -eq 18 ] || fail "not 18 OK names"
# Every drop-down list is named for a screen reader, and the application by its name.
grep -qx "combo boxes: Profile, Record, Language" "$tmp/drive.txt" || fail "a drop-down list is not named"
grep -qx "application: Keravon Station" "$tmp/drive.txt" || fail "the application is not Keravon Station"
grep -q "^summary: issued 18 · failed 1 · refused 1" "$tmp/drive.txt" || fail "the Summary does not show the run"
grep -q "^counts: 18 issued · 1 failed · 1 refused · 0 interrupted" "$tmp/drive.txt" || fail "the counts differ"

# The key log, a line per key.
log_results=$(/usr/bin/python3 -c '
import json, sys
for line in open(sys.argv[1]):
    o = json.loads(line)
    print(o["serial"], o["result"], o.get("step", ""))' "$tmp/keys.log")
[ "$(grep -c ' issued' <<<"$log_results")" -eq 18 ] || fail "the log has not 18 issued keys"
grep -qx "9010 failed write memory" <<<"$log_results" || fail "the log has no failed 9010"
[ "$(tail -n1 <<<"$log_results")" = "9005 refused " ] || fail "the log's last key is not 9005 refused"

# The record, read through the command line: one row for each key programmed, as the log has them.
record_results=$("$keravon" --json records --records "$tmp/records.sqlite" list | /usr/bin/python3 -c '
import json, sys
for r in json.load(sys.stdin)["records"]:
    print(r["serial"], r["result"], r["step"])')
[ "$record_results" = "$(head -n19 <<<"$log_results")" ] || {
    echo "the record differs from the log:"
    diff <(echo "$record_results") <(head -n19 <<<"$log_results") || true
    exit 1
}
echo "20 keys: 18 OK, 1 FAILED at write memory, 1 REFUSED; window, log and record agree"
