#!/usr/bin/env bash
# The window's sources hold no POSIX call (those go through src/platform): each compiles for Windows with
# the MinGW-w64 compiler against this machine's Qt headers (as system headers: they are Linux's), syntax
# only, warnings as errors. Qt for Windows builds them for real. Arguments: COMPILER SOURCE_DIR GENERATED_DIR.
set -euo pipefail
compiler=$1 src=$2 generated=$3
qt=$(pkg-config --cflags Qt6Widgets | sed 's/-I/-isystem /g')
export compiler src generated qt
compile() {
    # shellcheck disable=SC2086
    "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DWIN32_LEAN_AND_MEAN -DNOMINMAX $qt \
        -I"$src" -I"$generated" "$1" || { echo "does not compile for Windows: $1"; return 1; }
}
export -f compile
files=("$src"/app/*.cpp "$src"/session/*.cpp)
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} bash -c 'compile "$1"' _ {}
echo "window: ${#files[@]} sources compile for Windows"
