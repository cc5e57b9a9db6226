#!/usr/bin/env bash
# Start-up cost of a window against a bare Qt window with the same widgets: time from process start to the
# first painted window, peak memory (VmHWM) at that moment, and the whole process (start, first paint, the
# window closed as a window manager closes it, exit). The two are started one after the other N times; each
# pair gives a ratio, and the table shows the median of the pairs' ratios with their range. A sample that
# fails (no window, an X error) is taken again, up to three times.
#   bench/startup.sh NAME "TITLE" "BARE TITLE" X Y N PROGRAM [ARGS...] -- BARE_PROGRAM    (needs DISPLAY)
set -euo pipefail
name=$1 title=$2 bare_title=$3 x=$4 y=$5 runs=$6
shift 6
app=()
while [ "$1" != -- ]; do app+=("$1"); shift; done
bare=$2
firstpaint=$(dirname "$bare")/firstpaint
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export KRV_SIM_STATE="$tmp/key.json" XDG_CONFIG_HOME="$tmp/config"
sample() { # TITLE PROGRAM...: one "ms kB ms" line
    local t=$1
    shift
    for _ in 1 2 3; do
        if "$firstpaint" "$t" "$x" "$y" "$@" 2>/dev/null; then return 0; fi
    done
    echo "startup: no sample of $1 after three tries" >&2
    return 1
}
for _ in $(seq "$runs"); do
    a=$(sample "$title" "${app[@]}")
    b=$(sample "$bare_title" "$bare")
    echo "$a $b" >>"$tmp/pairs"
done
# Per pair: app ms, app kB, app whole ms, bare ms, bare kB, bare whole ms.
awk -v n="$runs" -v name="$name" '
function median(a, k,   i, j, t) { for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                                   return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
function lo(a, k,   i, m) { m = a[1]; for (i = 2; i <= k; i++) if (a[i] < m) m = a[i]; return m }
function hi(a, k,   i, m) { m = a[1]; for (i = 2; i <= k; i++) if (a[i] > m) m = a[i]; return m }
function ms(a) { return sprintf("%.1f ms (%.1f–%.1f)", median(a, NR), lo(a, NR), hi(a, NR)) }
function mib(a) { return sprintf("%.1f MiB (%.1f–%.1f)", median(a, NR) / 1024, lo(a, NR) / 1024, hi(a, NR) / 1024) }
function ratio(a) { return sprintf("%.2f (%.2f–%.2f)", median(a, NR), lo(a, NR), hi(a, NR)) }
{ am[NR] = $1; ak[NR] = $2; aw[NR] = $3; bm[NR] = $4; bk[NR] = $5; bw[NR] = $6
  rt[NR] = $1 / $4; rm[NR] = $2 / $5; rw[NR] = $3 / $6 }
END {
    printf "| program | first painted window: median of %d (min–max) | peak memory: median (min–max) | whole process: median (min–max) |\n", n
    printf "|---|---:|---:|---:|\n"
    printf "| %s | %s | %s | %s |\n", name, ms(am), mib(ak), ms(aw)
    printf "| bare Qt window, same widgets | %s | %s | %s |\n", ms(bm), mib(bk), ms(bw)
    printf "| per-pair ratio | %s | %s | %s |\n", ratio(rt), ratio(rm), ratio(rw)
}' "$tmp/pairs"
