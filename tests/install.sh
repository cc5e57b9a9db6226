#!/usr/bin/env bash
# Installs into a temporary prefix and checks the layout and the binding of the installed programs: the
# simulated key sits in a private folder off every loader path; the tools bind a device library found on the
# loader's path, refuse with a message naming the library when there is none (the window with a message box,
# checked under Xvfb), and use the simulated key when asked.
set -euo pipefail
build=$1
xclose=$2
source "$(dirname "$0")/support/xsession.sh"
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install: $*"; exit 1; }

for f in bin/keravon-manager bin/keravon bin/keravon-sim share/applications/keravon-manager.desktop \
         share/icons/hicolor/scalable/apps/keravon-manager.svg share/man/man1/keravon.1.gz \
         share/doc/keravon-manager/cli.md share/man/man1/keravon-manager.1.gz share/man/man1/keravon-sim.1.gz \
         share/metainfo/com.keravon.KeravonManager.metainfo.xml share/bash-completion/completions/keravon \
         share/zsh/vendor-completions/_keravon share/fish/vendor_completions.d/keravon.fish \
         bin/keravon-station share/applications/keravon-station.desktop share/man/man1/keravon-station.1.gz \
         share/icons/hicolor/scalable/apps/keravon-station.svg share/metainfo/com.keravon.KeravonStation.metainfo.xml; do
    [ -e "$prefix/$f" ] || fail "missing $f"
done
# Every page or picture an installed guide links to is installed beside it.
docs=$prefix/share/doc/keravon-manager
for page in "$docs"/*.md; do
    for link in $(grep -o '](\([^)#]*\))' "$page" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*://'); do
        [ -e "$docs/$link" ] || fail "$(basename "$page") links to $link, which is not installed"
    done
done
sim=$(find "$prefix" -path '*/keravon-manager/simulated/libKrvW32.so.1.15' -type f)
[ -n "$sim" ] || fail "the simulated key is not in its private folder"
[ -z "$(find "$prefix" -name 'libKrvW32*' -not -path '*/keravon-manager/simulated/*')" ] ||
    fail "a libKrvW32 outside the private folder"
for exe in keravon-manager keravon keravon-station; do
    ! readelf -d "$prefix/bin/$exe" | grep -q 'RPATH\|RUNPATH' || fail "$exe has a run path"
done
# The record's commands run from the module in the private folder; the key's commands load no Qt at all.
[ -n "$(find "$prefix" -path '*/keravon-manager/record/libkeravon-record.so' -type f)" ] ||
    fail "the record's module is not in the private folder"
! readelf -d "$prefix/bin/keravon" | grep -q 'libQt6' || fail "keravon itself links Qt"
# The station's Summary… (Qt Charts) is a module of its own, and the station links neither it nor the sound
# server's client: both are loaded when first used.
[ -n "$(find "$prefix" -path '*/keravon-manager/station/libkeravon-station-summary.so' -type f)" ] ||
    fail "the Summary's module is not in the private folder"
! readelf -d "$prefix/bin/keravon-station" | grep -q 'libQt6Charts\|libpulse' || fail "keravon-station links Qt Charts or libpulse"
out=$(cd "$tmp" && "$prefix/bin/keravon" records --records "$tmp/installed.sqlite" init) ||
    fail "keravon records init from the installed tree: $out"
case "$out" in *created*) ;; *) fail "records init said: $out" ;; esac

unset KRV_LIBRARY LD_LIBRARY_PATH
export KRV_SIM_STATE=$tmp/key.json

# A device library on the loader's path is the one bound, with the version of its file.
mkdir "$tmp/vendor"
cp "$sim" "$tmp/vendor/libKrvW32.so.1.16"
ln -s libKrvW32.so.1.16 "$tmp/vendor/libKrvW32.so.1"
out=$(LD_LIBRARY_PATH=$tmp/vendor "$prefix/bin/keravon" --json info)
echo "$out" | grep -q "\"path\":\"$tmp/vendor/libKrvW32.so.1\"" || fail "the vendor library was not bound: $out"
echo "$out" | grep -q '"fileVersion":"1.16"' || fail "wrong library version: $out"

# No device library: one line naming it, and the library exit code.
set +e
err=$("$prefix/bin/keravon" info 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 14 ] || fail "keravon info without a library exited $code"
[ "$(echo "$err" | wc -l)" -eq 1 ] && echo "$err" | grep -q 'libKrvW32.so.1' || fail "unclear message: $err"

# The simulated key only when asked.
out=$("$prefix/bin/keravon" --simulated --json info)
echo "$out" | grep -q '"simulated":true' || fail "--simulated: $out"
echo "$out" | grep -q "keravon-manager/simulated/libKrvW32.so.1" || fail "--simulated bound another file: $out"

# The window without a library shows a box naming it and ends with a non-zero code.
start_xvfb "$tmp"
"$prefix/bin/keravon-manager" &
app_pid=$!
close_window "$app_pid" 'Keravon Manager' "$xclose" || fail "no message box"
app_pid=
code=$window_code
[ "$code" -ne 0 ] || fail "keravon-manager without a library exited 0"
# The station binds as the key manager does: the same box, its own title.
"$prefix/bin/keravon-station" &
app_pid=$!
close_window "$app_pid" 'Keravon Station' "$xclose" || fail "no message box from keravon-station"
app_pid=
[ "$window_code" -ne 0 ] || fail "keravon-station without a library exited 0"
echo "install: layout and binding as expected (windows without a library exited $code and $window_code)"
