#!/usr/bin/env bash
# Builds the toolkit-free part for Windows with Debian's MinGW-w64 (32-bit in build-windows/, as the key
# maker's 32-bit KrvW32.dll needs; 64-bit in build-windows64/ as a build check) and runs the Windows tests
# under wine, in a wine prefix of the build's own.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKRV_WERROR=ON >/dev/null
cmake --build build-windows -j "$jobs"
cmake -S . -B build-windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKRV_WERROR=ON >/dev/null
cmake --build build-windows64 -j "$jobs"

# The prefix is made once, before tests start wine in parallel.
wineboot --init >/dev/null 2>&1 || true
status=0
ctest --test-dir build-windows --output-on-failure -j "$jobs" | tee build-windows/ctest.log || status=1
wineserver -k 2>/dev/null || true
exit "$status"
