#!/usr/bin/env bash
# Pictures of keravon-station in each state of a key (waiting, programming, OK, FAILED, waiting for the record,
# refused for another station's claim) and once the line has stopped, in English and in German, at the normal
# scale and at twice it: OUT/{en,de}-{1x,2x}-{waiting,programming,ok,failed,record-wait,refused,stopped}.png
# (OUT is shots/station unless given). Runs the built program (build/, or KRV_BUILD) on a simulated tray
# under Xvfb, driven by the mouse over AT-SPI as the tests drive it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/shots/station}
build=${KRV_BUILD:-$root/build}
source "$root/tests/support/xsession.sh"
own_session_bus "$0" "$@"
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${launcher:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
mkdir -p "$out"
start_xvfb "$tmp" 1600x1400
start_atspi "$tmp"
export XDG_CONFIG_HOME="$tmp/config" LC_ALL=C.UTF-8
sim=$build/keysim/keravon-sim
echo "0x11111111 0x22222222 0x33333333 0x44444444" >"$tmp/slot1.key"
chmod 600 "$tmp/slot1.key"
cat >"$tmp/product-a.json" <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Product A", "productId": 4660,
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1001}],
 "counters": [100, 0, 5],
 "slots": [{"slot": 1, "keyFile": "slot1.key"}]}
JSON
cd "$tmp" # the window shows the names as given: short ones, as a person at a bench would choose them
for language in en de; do
    for scale in 1 2; do
        export KRV_SIM_STATE="$tmp/key-$language-$scale.json"
        "$sim" create --serial 1 >/dev/null
        "$sim" latency 300 >/dev/null
        "$sim" tray --serials 502,503,504,505 >/dev/null
        "$sim" fault add WriteData 8 --at 0 --serial 503 >/dev/null
        rm -f records.sqlite records.sqlite-wal records.sqlite-shm
        echo "pictures: $language at ${scale}x" >&2
        "$build/src/keravon" records --records records.sqlite init >/dev/null
        # Another station is issuing the key with serial 505.
        /usr/bin/python3 -c 'import sqlite3, datetime; db = sqlite3.connect("records.sqlite"); db.execute(
            "INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters,"
            " check_values, drawn, station, started, result) VALUES (505, 4660, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            ("Product A", "", "", "", "", "", "bench 2",
             datetime.datetime.utcnow().strftime("%Y-%m-%dT%H:%M:%S.000Z"), "started")); db.commit()'

        export QT_SCALE_FACTOR=$scale # for the window, and for the driver's clicks
        "$build/src/keravon-station" --simulated --profile product-a.json --records records.sqlite \
            2>>"$tmp/station.err" &
        app_pid=$!
        mkdir -p "$tmp/shots"
        /usr/bin/python3 "$root/tests/support/station_drive.py" shots "$tmp/shots" "$sim" \
            $([ $language = de ] && echo --german)
        kill "$app_pid"
        wait "$app_pid" 2>/dev/null || true
        app_pid=
        for state in waiting programming ok failed record-wait refused stopped; do
            mv "$tmp/shots/$state.png" "$out/$language-${scale}x-$state.png"
        done
    done
done
echo "pictures in $out"
