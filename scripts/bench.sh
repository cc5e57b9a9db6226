#!/usr/bin/env bash
# Builds the benchmarks and runs them in a real X server (Xvfb), printing the tables of docs/benchmarks.md.
#   bash scripts/bench.sh [actions|startup|cli|sim|provision|record|all]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target keravon-bench-actions keravon-bench-sim keravon-bench-provision KrvW32 keravon-manager keravon-station bare-window bare-station firstpaint keravon keravon-sim cli-info >/dev/null
what=${1:-all}

tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"

if [ "$what" = actions ] || [ "$what" = all ]; then
    build/bench/keravon-bench-actions --runs 15 --simulated-key 2>/dev/null
fi
if [ "$what" = startup ] || [ "$what" = all ]; then
    bash bench/startup.sh keravon-manager 'Keravon Manager Ver 1.15' 'Bare Window' 200 430 40 \
        build/src/keravon-manager --simulated -- build/bench/bare-window
    bash bench/startup.sh keravon-station 'Keravon Station' 'Bare Station' 360 300 40 \
        build/src/keravon-station --simulated -- build/bench/bare-station
fi
if [ "$what" = cli ] || [ "$what" = all ]; then
    bash bench/cli_startup.sh build/src/keravon build/bench/cli-info build/keysim/libKrvW32.so.1 200
fi
if [ "$what" = sim ] || [ "$what" = all ]; then
    build/bench/keravon-bench-sim build/keysim/libKrvW32.so.1 15 1000
fi
if [ "$what" = provision ] || [ "$what" = all ]; then
    # The record goes beside the build, on a disk: a record in memory would hide its flushes.
    build/bench/keravon-bench-provision --keys 60 --dir build
    # A record holding 100,000 rows of another product, against an empty one: SQLite, and a real PostgreSQL
    # server of its own (the tests' helper starts and stops it).
    (
        source tests/support/postgres.sh
        "$bin/createdb" -h 127.0.0.1 -p "$port" -U keravon full
        build/bench/keravon-bench-provision --scale --keys 60 --dir build --postgres "$url" \
            "postgresql://keravon@127.0.0.1:$port/full"
    )
    # One station, then four at once, on one server that flushes its log at every commit as a site's does.
    (
        export KRV_PG_DURABLE=1
        source tests/support/postgres.sh
        build/bench/keravon-bench-provision --stations 4 "$url" --keys 30 --runs 8 --dir build
    )
fi
if [ "$what" = record ] || [ "$what" = all ]; then
    # The report, list and export of records of 10^3 to 10^6 rows, on SQLite and on a server of its own.
    bash bench/record_size.sh build 5
fi
