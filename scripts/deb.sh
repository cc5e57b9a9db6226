#!/usr/bin/env bash
# Makes the Debian package from a build folder (cpack), checks it with lintian (no error, no warning), installs
# it on this machine with apt-get, runs what it installed (keravon on the simulated key, keravon-manager
# --version, the window under Xvfb with a screenshot) and removes it again.
#   bash scripts/deb.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

if dpkg-query -W -f='${Status}' keravon-manager 2>/dev/null | grep -q "install ok installed"; then
    echo "keravon-manager is installed already: remove it first (apt-get remove keravon-manager)"
    exit 1
fi
rm -f "$build"/keravon-manager_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/keravon-manager_*_amd64.deb)
echo "== $deb"
dpkg-deb -f "$deb" Depends
findings=$(lintian --fail-on none "$deb" 2>&1 | grep -E '^(E|W): ' || true)
if [ -n "$findings" ]; then
    echo "lintian:"
    echo "$findings"
    exit 1
fi
echo "lintian: no error, no warning"
# Nothing packaged has a run path of the build machine, or one of its folders compiled in.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
bash tests/runpath.sh "$unpacked" . "$build"
rm -rf "$unpacked"

tmp=$(mktemp -d)
cleanup() {
    kill "${xvfb:-}" "${app:-}" 2>/dev/null || true
    "${sudo[@]}" apt-get remove --purge -y keravon-manager >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$(realpath "$deb")" >"$tmp/apt.log" 2>&1 ||
    { cat "$tmp/apt.log"; exit 1; }
echo "installed: $(command -v keravon) $(command -v keravon-manager) $(command -v keravon-station)"
export KRV_SIM_STATE="$tmp/key.json"
/usr/bin/keravon --simulated info
/usr/bin/keravon records --records "$tmp/package.sqlite" init   # the record module, from the package
/usr/bin/keravon-manager --version
/usr/bin/keravon-station --version

Xvfb -displayfd 3 -screen 0 400x520x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
/usr/bin/keravon-manager --simulated 2>"$tmp/window.log" &
app=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Keravon Manager Ver 1\.15$' >/dev/null
sleep 0.5
mkdir -p shots
import -window root shots/installed-keravon-manager.png
colours=$(convert shots/installed-keravon-manager.png -format '%k' info:)
[ "$colours" -gt 50 ] || { echo "the installed window's screenshot is nearly blank ($colours colours)"; exit 1; }
echo "the installed window shows: shots/installed-keravon-manager.png ($colours colours)"
kill "$app"
wait "$app" 2>/dev/null || true
app=
"${sudo[@]}" apt-get remove --purge -y keravon-manager >/dev/null
! command -v keravon >/dev/null || { echo "keravon is still installed after the removal"; exit 1; }
echo "removed again"
