#!/usr/bin/env bash
# Builds Keravon Manager and runs every test twice: a normal build in build/, and one with AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/. Any failure or sanitizer finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for variant in build build-asan; do
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [ "$variant" = build-asan ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DKRV_SANITIZE=ON)
    echo "== $variant"
    cmake -S . -B "$variant" "${flags[@]}" >/dev/null
    cmake --build "$variant" -j "$jobs"
    ctest --test-dir "$variant" --output-on-failure -j "$jobs"
done
