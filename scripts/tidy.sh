#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources of src/ with the compile commands of BUILD_DIR;
# fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
files=$(find src -name '*.cpp' | sort)
status=0
for f in $files; do
    echo "$f"
done | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null >"$build/clang-tidy.log" || status=$?
if [ "$status" -ne 0 ] || grep -q "warning:\|error:" "$build/clang-tidy.log"; then
    grep -A3 "warning:\|error:" "$build/clang-tidy.log" | head -100
    echo "clang-tidy: findings in src/ (full log: $build/clang-tidy.log)"
    exit 1
fi
echo "clang-tidy: no findings in $(echo "$files" | wc -w) files"
