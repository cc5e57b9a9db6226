#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources of src/ that BUILD_DIR compiles, with its compile commands
# (the Win32 forms are compiled, with warnings as errors, by the Windows build); fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
files=$(python3 -c 'import json, sys, os
root = os.path.realpath("src") + "/"
print("\n".join(sorted({os.path.relpath(e["file"]) for e in json.load(open(sys.argv[1]))
                          if os.path.realpath(e["file"]).startswith(root)})))' "$build/compile_commands.json")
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
