#!/usr/bin/env bash
# `keravon --simulated info` against its floor, cli-info (a C program making the same calls on the same
# library), each started as a script starts it: one after the other, RUNS pairs on one default simulated key,
# output to /dev/null. Prints each program's median and range of wall time and the per-pair ratio.
# Arguments: KERAVON CLI_INFO SIMULATED_LIBRARY [RUNS].
set -euo pipefail
keravon=$1 floor=$2 library=$3 runs=${4:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KRV_SIM_STATE="$work/key.json"
"$(dirname "$keravon")/../keysim/keravon-sim" create >/dev/null
python3 - "$keravon" "$floor" "$library" "$runs" <<'PY'
import statistics, subprocess, sys, time
keravon, floor, library, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def once(args):
    start = time.perf_counter()
    subprocess.run(args, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000
for _ in range(10):  # warm the page cache for both
    once([keravon, "--simulated", "info"]); once([floor, library])
tool, base, ratios = [], [], []
for _ in range(runs):
    a = once([keravon, "--simulated", "info"]); b = once([floor, library])
    tool.append(a); base.append(b); ratios.append(a / b)
def line(name, v, unit=" ms"):
    print(f"| {name} | {statistics.median(v):.2f}{unit} ({min(v):.2f}–{max(v):.2f}) |")
print(f"| program | {runs} runs: median (min–max) |\n|---|---:|")
line("keravon --simulated info", tool); line("cli-info (C, the same calls)", base)
line("per-pair ratio", ratios, "")
PY
