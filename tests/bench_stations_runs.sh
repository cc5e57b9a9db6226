#!/usr/bin/env bash
# One quick pass of keravon-bench-provision --stations on a real PostgreSQL server of its own: a row for one
# station and one for two, each with its shares of the floor and its own time as figures, and every key in the
# record as issued.
set -euo pipefail
bench=$1
source "$(dirname "$0")/support/postgres.sh"
dir=$(mktemp -d)
out=$("$bench" --stations 2 "$url" --keys 3 --runs 1 --dir "$dir")
rm -rf "$dir"
echo "$out"
for n in 1 2; do
    grep -Eq "^\| $n \| 1 ms \| 3 \| 1 \| [0-9.]+ % \([0-9.]+–[0-9.]+\) \| [0-9.]+ % .* \| [0-9.]+ ms \(" <<<"$out" ||
        fail "no row of figures for $n stations"
done
# Each station's untimed key and its three, for one station and then for two.
[ "$(psql "SELECT COUNT(*) FROM issued_keys WHERE result = 'issued'")" -eq $(((1 + 3) * 3)) ] ||
    fail "the record does not hold every key as issued"
echo "bench_stations_runs: one and two stations measured, every key issued"
