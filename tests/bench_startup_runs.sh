#!/usr/bin/env bash
# One pass of the start-up benchmark for both windows, as scripts/bench.sh runs it: each window and its bare
# one start, paint, close and end, and the table has its three rows of figures.
#   bench_startup_runs.sh MANAGER STATION BARE_WINDOW BARE_STATION
set -euo pipefail
manager=$1 station=$2 bare_window=$3 bare_station=$4
here=$(dirname "$0")
source "$here/support/xsession.sh"
tmp=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"' EXIT
start_xvfb "$tmp" 1024x768
check() { # NAME TABLE
    for row in "$1" "bare Qt window, same widgets" "per-pair ratio"; do
        grep -Eq "^\| $row \| [0-9.]+ .*\| [0-9.]+ .*\| [0-9.]+ " <<<"$2" || { echo "no row for $row:"; echo "$2"; exit 1; }
    done
}
out=$(bash "$here/../bench/startup.sh" keravon-manager 'Keravon Manager Ver 1.15' 'Bare Window' 200 430 1 \
    "$manager" --simulated -- "$bare_window")
check keravon-manager "$out"
out2=$(bash "$here/../bench/startup.sh" keravon-station 'Keravon Station' 'Bare Station' 360 300 1 \
    "$station" --simulated -- "$bare_station")
check keravon-station "$out2"
echo "$out"
echo "$out2"
