#!/usr/bin/env bash
# One pass of the record-size benchmark, as scripts/bench.sh runs it, on a record of 1,000 rows: every action
# on both back ends has its row of figures, and the report's page is there.
#   bench_record_runs.sh BUILD_DIR
set -euo pipefail
out=$(bash "$(dirname "$0")/../bench/record_size.sh" "$1" 1 1000)
for kind in SQLite PostgreSQL; do
    for action in "report json" "report csv" "report html" list export; do
        grep -Eq "^\| 1,000 \| $kind \| $action \| [0-9.]+ s .*\| [0-9.]+ MB.*\| [0-9.]+ s .*\| [0-9.]+ \(" <<<"$out" ||
            { echo "no row for $kind $action:"; echo "$out"; exit 1; }
    done
done
grep -Eq "page [0-9]+ kB" <<<"$out" || { echo "no page size:"; echo "$out"; exit 1; }
echo "record_size.sh: every action on both back ends measured"
