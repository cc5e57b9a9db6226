#!/usr/bin/env bash
# Starts the real keravon-manager under Xvfb on a simulated key in a temporary folder, finds its window by
# title, closes it as a window manager would, and expects the program to end with exit code 0.
set -euo pipefail
app=$1
xclose=$2
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$tmp/display")"
export KRV_SIM_STATE="$tmp/key.json"
unset QT_QPA_PLATFORM

"$app" --simulated &
app_pid=$!
title='Keravon Manager Ver 1.15'
found=
for _ in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || { echo "keravon-manager ended before its window showed"; exit 1; }
    if xdotool search --onlyvisible --name "^${title//./\\.}\$" >/dev/null 2>&1; then found=1; break; fi
    sleep 0.1
done
[ -n "$found" ] || { echo "no window titled '$title'"; exit 1; }
"$xclose" "$title"
set +e
timeout 60 tail --pid="$app_pid" -f /dev/null
wait "$app_pid"
code=$?
set -e
app_pid=
echo "keravon-manager exited with $code"
[ "$code" -eq 0 ]
