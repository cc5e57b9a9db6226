#!/usr/bin/env bash
# Checks the formatting, builds Keravon Manager with warnings as errors and runs every test twice: a normal
# build in build/, and one with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/; then the
# Windows build and its tests under wine (scripts/windows.sh), the Debian package (made, checked, installed,
# run and removed again), clang-tidy over the sources and each fuzz target for a bounded time
# (KRV_FUZZ_SECONDS, default 60). Any failure, finding or sanitizer report fails the run. The sanitizer build
# also counts the lines the tests run (gcov): gcovr's summary of src/ is printed and kept, as text in
# build-asan/coverage.txt and as pages in build-asan/coverage/index.html; a map, not a gate.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test-tools
echo "== format"
bash scripts/format.sh

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for variant in build build-asan; do
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRV_WERROR=ON)
    [ "$variant" = build-asan ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DKRV_SANITIZE=ON -DKRV_COVERAGE=ON -DKRV_WERROR=ON)
    echo "== $variant"
    cmake -S . -B "$variant" "${flags[@]}" >/dev/null
    cmake --build "$variant" -j "$jobs"
    find "$variant" -name '*.gcda' -delete # the line counts are of this run's tests only
    ctest --test-dir "$variant" --output-on-failure -j "$jobs" | tee "$variant/ctest.log"
    [ "${PIPESTATUS[0]}" -eq 0 ]
done
echo "== coverage (the sanitizer build's tests, lines of src/)"
mkdir -p build-asan/coverage
# A map, never a gate: a summary gcovr cannot make is said, and the run goes on.
if ! gcovr --root . --object-directory build-asan --filter 'src/' --exclude-unreachable-branches \
    --gcov-ignore-parse-errors --txt build-asan/coverage.txt --html-details build-asan/coverage/index.html \
    --print-summary >build-asan/coverage-summary.txt 2>build-asan/coverage-errors.txt; then
    echo "coverage: no summary this run (gcovr failed; its words in build-asan/coverage-errors.txt)"
fi
cat build-asan/coverage-summary.txt
passed=$(awk '/tests passed, 0 tests failed out of/ {n += $NF} END {print n}' build/ctest.log build-asan/ctest.log)

echo "== Windows (MinGW-w64, under wine)"
bash scripts/windows.sh
windows=$(awk '/tests passed, 0 tests failed out of/ {print $NF}' build-windows/ctest.log)

echo "== Debian package"
bash scripts/deb.sh build

echo "== clang-tidy"
bash scripts/tidy.sh build
echo "== fuzzing"
bash scripts/fuzz.sh "${KRV_FUZZ_SECONDS:-60}" | tee build/fuzz-summary.log
fuzzed=$(grep -c ', 0 findings$' build/fuzz-summary.log)
echo "Summary: $((passed + windows + 3 + fuzzed)) passed, 0 failed"
