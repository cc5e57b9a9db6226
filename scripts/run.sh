#!/usr/bin/env bash
# Builds Keravon Manager and starts it on the simulated key (state in $KRV_SIM_STATE, else the XDG state
# folder; the first call creates the default key). With no display it starts the window under Xvfb instead,
# saves a screenshot to the file it names, and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target keravon-manager keravon-sim
app=build/src/keravon-manager

if [ -n "${DISPLAY:-}" ]; then
    exec "$app" --simulated
fi

shot="${KRV_SCREENSHOT:-$PWD/shots/keravon-manager.png}"
mkdir -p "$(dirname "$shot")"
echo "No display: starting the window under Xvfb and saving a screenshot instead."
xvfb_log=$(mktemp)
Xvfb -displayfd 3 -screen 0 400x520x24 -nolisten tcp 3>"$xvfb_log" 2>/dev/null &
xvfb=$!
trap 'kill $app_pid $xvfb 2>/dev/null || true; rm -f "$xvfb_log"' EXIT
for _ in $(seq 100); do [ -s "$xvfb_log" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_log")"
"$app" --simulated &
app_pid=$!
xdotool search --sync --onlyvisible --name '^Keravon Manager Ver 1\.15$' >/dev/null
sleep 1
import -window root "$shot"
echo "Screenshot of the window: $shot"
