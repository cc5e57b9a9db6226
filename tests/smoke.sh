#!/usr/bin/env bash
# Starts the real keravon-manager under Xvfb on a simulated key in a temporary folder, finds its window by
# title, closes it as a window manager would, and expects the program to end with exit code 0.
set -euo pipefail
app=$1
xclose=$2
source "$(dirname "$0")/support/xsession.sh"
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

start_xvfb "$tmp"
export KRV_SIM_STATE="$tmp/key.json"
"$app" --simulated &
app_pid=$!
for _ in $(seq 600); do xdotool search --onlyvisible --name '^Keravon Manager Ver 1\.15$' >/dev/null 2>&1 && break; sleep 0.1; done
wm_class_matches 'Keravon Manager Ver 1.15' "$(dirname "$0")/../packaging/keravon-manager.desktop"
close_window "$app_pid" 'Keravon Manager Ver 1.15' "$xclose"
app_pid=
echo "keravon-manager exited with $window_code"
[ "$window_code" -eq 0 ]
