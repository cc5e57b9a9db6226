#!/usr/bin/env bash
# The record at any size: `records report` (JSON, CSV, HTML), `records list` and `records export` of a record
# of N rows (10^3 … 10^6), on SQLite and on a PostgreSQL server of its own, each run paired with the
# database's own client computing the same figures (sqlite3, psql): the same groups, the serial ranges, the
# time bins, the sequences; for list and export every row with its drawn numbers. Each pair runs one after the
# other, in turn which goes first, the output to a file or /dev/null, as a script would run it. Prints a
# Markdown table: median time and min–max, peak memory (RSS, /usr/bin/time), the median of the per-pair
# ratios and their min–max, and the page's size.
#   bash bench/record_size.sh BUILD_DIR [RUNS] [SIZES…]
set -euo pipefail
trap 'echo "record_size.sh: line $LINENO: $BASH_COMMAND failed" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-build}")
runs=${2:-5}
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 1000000)
keravon=$build/src/keravon
[ -x "$keravon" ] || { echo "build keravon first ($keravon)"; exit 1; }
source "$root/tests/support/postgres.sh"
work=$tmp/bench
mkdir -p "$work"
export KRV_CHART_JS=${KRV_CHART_JS:-/usr/share/javascript/chart.js/chart.min.js}

# N rows as four stations make them, a key every 3 s: 2 % failed (verify memory, write counters with code 3,
# removed during write memory), 0.5 % interrupted, lots of 20,000 keys, three operators; a number drawn each.
rows_sql() { # N DIALECT
    local n=$1 series
    if [ "$2" = sqlite ]; then
        series="WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $n)"
        stamp() { echo "strftime('%Y-%m-%dT%H:%M:%S', 1798761600 + $1, 'unixepoch') || '.' || printf('%03d', $2) || 'Z'"; }
    else
        series="WITH n(i) AS (SELECT generate_series(1, $n))"
        stamp() { echo "to_char(to_timestamp(1798761600 + $1) AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS') || '.' || lpad(($2)::text, 3, '0') || 'Z'"; }
    fi
    cat <<SQL
$series
INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters, check_values, drawn,
                         station, started, ended, result, step, code, operator_name, advice, lot)
SELECT 100000 + i, 4661, 'Product A', 'ab', 'cd', '5,6,7', '1=0A1B2C', 'licence=' || (1000 + i),
       'Station ' || substr('ABCD', 1 + i % 4, 1), $(stamp "i * 3" "i % 1000"), $(stamp "i * 3 + 1 + i % 3" "(i * 7) % 1000"),
       CASE WHEN i % 50 = 7 THEN 'failed' WHEN i % 200 = 11 THEN 'interrupted' ELSE 'issued' END,
       CASE WHEN i % 50 = 7 THEN (CASE i % 3 WHEN 0 THEN 'verify memory' WHEN 1 THEN 'write counters'
                                  ELSE 'removed during write memory' END)
            WHEN i % 200 = 11 THEN 'write memory' ELSE '' END,
       CASE WHEN i % 50 = 7 AND i % 3 = 1 THEN 3 ELSE 0 END,
       'Operator ' || (i / 5000 % 3), CASE WHEN i % 50 = 7 THEN 'set aside' WHEN i % 200 = 11 THEN 'put back' ELSE '' END,
       'L-' || (i / 20000)
FROM n;
INSERT INTO drawn_numbers (profile, sequence, number, key_row) SELECT profile, 'licence', 1000 + id, id FROM issued_keys;
SQL
}
# The report's figures as the database computes them.
floor_sql() { # DIALECT
    local seconds="(julianday(ended) - julianday(started)) * 86400"
    [ "$1" = sqlite ] || seconds="EXTRACT(EPOCH FROM (CAST(ended AS timestamptz) - CAST(started AS timestamptz)))"
    cat <<SQL
SELECT result, COUNT(*) FROM issued_keys GROUP BY result;
SELECT station, substr(started, 1, 13), COUNT(*) FROM issued_keys WHERE result IN ('issued', 'reissued') GROUP BY 1, 2;
SELECT step, advice, code, COUNT(*) FROM issued_keys WHERE result IN ('failed', 'interrupted') GROUP BY 1, 2, 3;
SELECT lot, operator_name, COUNT(*), SUM(CASE WHEN result IN ('issued', 'reissued') THEN 1 ELSE 0 END)
  FROM issued_keys GROUP BY 1, 2;
SELECT CAST($seconds * 10 AS INTEGER) AS bin, COUNT(*) FROM issued_keys WHERE result IN ('issued', 'reissued')
  GROUP BY 1;
SELECT MIN(serial), MAX(serial) FROM (SELECT serial, serial - ROW_NUMBER() OVER (ORDER BY serial) AS g
  FROM issued_keys WHERE result IN ('issued', 'reissued')) AS s GROUP BY g ORDER BY 1;
SELECT d.sequence, MIN(d.number), MAX(d.number), COUNT(*),
       SUM(CASE WHEN k.result IN ('issued', 'reissued') THEN 0 ELSE 1 END)
  FROM drawn_numbers AS d JOIN issued_keys AS k ON k.id = d.key_row GROUP BY 1;
SQL
}
rows_query="SELECT k.*, d.sequence, d.number FROM issued_keys AS k LEFT JOIN drawn_numbers AS d ON d.key_row = k.id ORDER BY k.id, d.sequence"

# One run of a command, its output to $out: its wall-clock time into T (the shell's own clock, to the
# microsecond) and its peak memory into M (kB, as /usr/bin/time reads it). A command that fails ends the bench.
measure() {
    local start=$EPOCHREALTIME end
    if ! /usr/bin/time -f "%M" -o "$work/time" "$@" >"$out" 2>"$work/stderr"; then
        echo "record_size.sh: $* failed:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    end=$EPOCHREALTIME
    T=$(python3 -c "print(${end/,/.} - ${start/,/.})")
    M=$(tail -n1 "$work/time")
}

echo "| rows | record | action | keravon: time (min–max) | peak memory | database's client: time | ratio per pair (min–max) |"
echo "|---:|---|---|---|---:|---|---|"
for n in "${sizes[@]}"; do
    for kind in sqlite postgresql; do
        if [ "$kind" = sqlite ]; then
            record=$work/r$n.sqlite
            rm -f "$record"
            "$keravon" records --records "$record" init >/dev/null
            rows_sql "$n" sqlite | sqlite3 "$record"
            floor_sql sqlite >"$work/floor.sql"
            printf 'sqlite3 %q < %q\n' "$record" "$work/floor.sql" >"$work/client_report"
            printf 'sqlite3 -csv %q %q\n' "$record" "$rows_query" >"$work/client_rows"
        else
            record="postgresql://keravon@127.0.0.1:$port/r$n"
            "$bin/createdb" -h 127.0.0.1 -p "$port" -U keravon "r$n"
            "$keravon" records --records "$record" init >/dev/null
            rows_sql "$n" postgresql | "$bin/psql" -q -h 127.0.0.1 -p "$port" -U keravon -d "r$n" >/dev/null
            "$bin/psql" -q -h 127.0.0.1 -p "$port" -U keravon -d "r$n" -c "VACUUM ANALYZE" >/dev/null
            floor_sql postgresql >"$work/floor.sql"
            printf '%q -At -h 127.0.0.1 -p %q -U keravon -d %q < %q\n' "$bin/psql" "$port" "r$n" "$work/floor.sql" \
                >"$work/client_report"
            printf '%q -At -F, -h 127.0.0.1 -p %q -U keravon -d %q -c %q\n' "$bin/psql" "$port" "r$n" "$rows_query" \
                >"$work/client_rows"
        fi
        for action in "report json" "report csv" "report html" list export; do
            ours=() theirs=() memory=0
            case $action in
                report*) command=("$keravon" records --records "$record" report --format "${action#report }" -o -)
                         client=$work/client_report ;;
                list) command=("$keravon" records --records "$record" list); client=$work/client_rows ;;
                export) command=("$keravon" records --records "$record" export); client=$work/client_rows ;;
            esac
            for run in $(seq "$runs"); do
                out=$work/out
                if [ $((run % 2)) -eq 1 ]; then
                    measure "${command[@]}"; t=$T m=$M; out=/dev/null; measure bash "$client"; c=$T
                else
                    out=/dev/null; measure bash "$client"; c=$T; out=$work/out; measure "${command[@]}"; t=$T m=$M
                fi
                [ "$action" != "report html" ] || page=$(stat -c %s "$work/out" 2>/dev/null || echo 0)
                ours+=("$t") theirs+=("$c")
                [ "$m" -le "$memory" ] || memory=$m
            done
            python3 - "$n" "$kind" "$action" "$memory" "${page:-0}" "${ours[*]}" "${theirs[*]}" <<'PY'
import statistics, sys
n, kind, action, memory, page = sys.argv[1:6]
ours = [float(x) for x in sys.argv[6].split()]
theirs = [float(x) for x in sys.argv[7].split()]
ratios = [o / t for o, t in zip(ours, theirs)]
extra = ", page %.0f kB" % (int(page) / 1000) if action == "report html" else ""
print("| %s | %s | %s | %.3f s (%.3f–%.3f) | %.1f MB%s | %.3f s (%.3f–%.3f) | %.2f (%.2f–%.2f) |" % (
    f"{int(n):,}", "SQLite" if kind == "sqlite" else "PostgreSQL", action, statistics.median(ours), min(ours),
    max(ours), int(memory) / 1024, extra, statistics.median(theirs), min(theirs), max(theirs),
    statistics.median(ratios), min(ratios), max(ratios)))
PY
        done
        if [ "$kind" = sqlite ]; then rm -f "$record" "$record-wal" "$record-shm"; fi
    done
done
