#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for SECONDS (default 60), all at once,
# starting from the seed corpora in fuzz/corpus/. Fails on any finding; prints executions per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKRV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
pids=()
for target in scanner statefile operations images profile keyfile update licence; do
    work=build-fuzz/corpus/$target
    mkdir -p "$work" build-fuzz/findings
    build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix=build-fuzz/findings/$target- "$work" "fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
done
for target in scanner statefile operations images profile keyfile update licence; do
    runs=$(awk '/stat::number_of_executed_units/ {print $NF}' "build-fuzz/$target.log")
    findings=$(find build-fuzz/findings -name "$target-*" | wc -l)
    echo "fuzz_$target: ${runs:-?} executions in ${seconds} s, $findings findings"
    [ "$findings" -eq 0 ] || { tail -40 "build-fuzz/$target.log"; status=1; }
done
exit $status
