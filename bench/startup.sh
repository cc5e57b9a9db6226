#!/usr/bin/env bash
# Start-up cost of keravon-manager against a bare Qt window with the same widgets: time from process start
# to the first painted window, and peak memory (VmHWM) at that moment. The two are started one after the
# other N times; each pair gives a ratio, and the table shows the median of the pairs' ratios with their
# range. A sample that fails (no window, an X error) is taken again, up to three times.
#   bench/startup.sh KERAVON_MANAGER BARE_WINDOW [N]     (needs DISPLAY)
set -euo pipefail
app=$1
bare=$2
runs=${3:-20}
build=$(dirname "$(dirname "$bare")")
firstpaint=$build/bench/firstpaint
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export KRV_SIM_STATE="$tmp/key.json"
sample() { # TITLE PROGRAM: one "ms kB" line
    for _ in 1 2 3; do
        if "$firstpaint" "$1" 200 430 "$2" 2>/dev/null; then return 0; fi
    done
    echo "startup: no sample of $2 after three tries" >&2
    return 1
}
for i in $(seq "$runs"); do
    a=$(sample 'Keravon Manager Ver 1.15' "$app")
    b=$(sample 'Bare Window' "$bare")
    echo "$a $b" >>"$tmp/pairs"
done
# Per pair: app ms, app kB, bare ms, bare kB.
awk -v n="$runs" '
function median(a, k,   i, j, t) { for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                                   return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
function lo(a, k,   i, m) { m = a[1]; for (i = 2; i <= k; i++) if (a[i] < m) m = a[i]; return m }
function hi(a, k,   i, m) { m = a[1]; for (i = 2; i <= k; i++) if (a[i] > m) m = a[i]; return m }
{ am[NR] = $1; ak[NR] = $2; bm[NR] = $3; bk[NR] = $4; rt[NR] = $1 / $3; rm[NR] = $2 / $4 }
END {
    printf "| program | first painted window: median of %d (min–max) | peak memory: median (min–max) |\n", n
    printf "|---|---:|---:|\n"
    printf "| keravon-manager | %.1f ms (%.1f–%.1f) | %.1f MiB (%.1f–%.1f) |\n", median(am, NR), lo(am, NR), hi(am, NR), median(ak, NR) / 1024, lo(ak, NR) / 1024, hi(ak, NR) / 1024
    printf "| bare Qt window, same widgets | %.1f ms (%.1f–%.1f) | %.1f MiB (%.1f–%.1f) |\n", median(bm, NR), lo(bm, NR), hi(bm, NR), median(bk, NR) / 1024, lo(bk, NR) / 1024, hi(bk, NR) / 1024
    printf "| per-pair ratio | %.2f (%.2f–%.2f) | %.2f (%.2f–%.2f) |\n", median(rt, NR), lo(rt, NR), hi(rt, NR), median(rm, NR), lo(rm, NR), hi(rm, NR)
}' "$tmp/pairs"
