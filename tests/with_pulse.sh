#!/usr/bin/env bash
# Runs a command with a sound server of its own: Debian's pulseaudio, on a socket in a new temporary folder,
# with one output that plays into nothing ("bench"), whose monitor hears what it plays. A silent stream keeps
# the output running, as a sound card's clock runs: what the monitor hears is then in time. Stopped on exit. Where pulseaudio cannot start, the test fails and says why.
set -euo pipefail
fail() { echo "$(basename "$0"): $*"; exit 1; }
command -v pulseaudio >/dev/null || fail "pulseaudio is not installed (Debian: pulseaudio)"
tmp=$(mktemp -d)
mkdir -m 700 "$tmp/run" "$tmp/home"
export XDG_RUNTIME_DIR=$tmp/run HOME=$tmp/home
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$tmp/pulse.log" \
    -L "module-null-sink sink_name=bench rate=44100" -L "module-native-protocol-unix socket=$tmp/pulse auth-anonymous=1" \
    2>/dev/null &
pulse=$!
trap 'kill "$pulse" 2>/dev/null; wait "$pulse" 2>/dev/null; rm -rf "$tmp"' EXIT
export PULSE_SERVER=unix:$tmp/pulse
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
pactl info >/dev/null 2>&1 || { cat "$tmp/pulse.log"; fail "the sound server did not start"; }
pactl set-default-sink bench
pacat --latency-msec=20 --playback -d bench --raw --format=s16le --rate=22050 --channels=1 </dev/zero &
silence=$!
trap 'kill "$silence" "$pulse" 2>/dev/null; wait "$pulse" 2>/dev/null; rm -rf "$tmp"' EXIT
# The output's first block is long; from the first sound the monitor hears, it runs in short ones.
heard=$(timeout 10 parec --latency-msec=20 -d bench.monitor --raw 2>/dev/null | head -c 882 | wc -c || true)
[ "$heard" = 882 ] || fail "the output does not run"
"$@"
