#!/usr/bin/env bash
# Installs into a temporary prefix and checks that the installed tool finds the installed simulated key
# library through its own relative run path, and that the desktop file and icon are laid out.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/keravon-manager bin/keravon-sim share/applications/keravon-manager.desktop \
         share/icons/hicolor/scalable/apps/keravon-manager.svg; do
    [ -e "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
lib=$(find "$prefix" -name 'libKrvW32.so.1.15' -type f)
[ -n "$lib" ] || { echo "missing libKrvW32.so.1.15"; exit 1; }
bound=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/keravon-manager" | awk '/libKrvW32/ {print $3}')
echo "keravon-manager binds $bound"
[ "$(realpath "$bound")" = "$(realpath "$lib")" ]
