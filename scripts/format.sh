#!/usr/bin/env bash
# Checks that every C and C++ file of the repository is formatted as .clang-format describes; with --fix,
# formats them. Fails on the first difference, naming the file and the line. tests/data/ is left out: its files
# are what the tool wrote, kept as written.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' '*.h' '*.c' '*.hpp.in' \
    ':!tests/data/*')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "format: these files differ from .clang-format (bash scripts/format.sh --fix formats them)"
    exit 1
fi
echo "format: ${#files[@]} files as .clang-format describes"
