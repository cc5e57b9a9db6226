#!/usr/bin/env bash
# Start-up cost of keravon-manager against a bare Qt window with the same widgets: time from process start
# to the first painted window, and peak memory (VmHWM) at that moment, alternating the two N times.
#   bench/startup.sh KERAVON_MANAGER BARE_WINDOW [N]     (needs DISPLAY)
set -euo pipefail
app=$1
bare=$2
runs=${3:-20}
here=$(dirname "$0")
build=$(dirname "$(dirname "$bare")")
firstpaint=$build/bench/firstpaint
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export KRV_SIM_STATE="$tmp/key.json"
for i in $(seq "$runs"); do
    "$firstpaint" 'Keravon Manager Ver 1.15' 200 430 "$app" >>"$tmp/app"
    "$firstpaint" 'Bare Window' 200 430 "$bare" >>"$tmp/bare"
done
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
app_ms=$(cut -d' ' -f1 "$tmp/app" | median); bare_ms=$(cut -d' ' -f1 "$tmp/bare" | median)
app_kb=$(cut -d' ' -f2 "$tmp/app" | median); bare_kb=$(cut -d' ' -f2 "$tmp/bare" | median)
echo "| program | first painted window (median of $runs) | peak memory (median) |"
echo "|---|---:|---:|"
echo "| keravon-manager | $app_ms ms | $((app_kb / 1024)) MiB |"
echo "| bare Qt window, same widgets | $bare_ms ms | $((bare_kb / 1024)) MiB |"
awk -v a="$app_ms" -v b="$bare_ms" -v c="$app_kb" -v d="$bare_kb" \
    'BEGIN {printf "| ratio | %.2f | %.2f |\n", a / b, c / d}'
