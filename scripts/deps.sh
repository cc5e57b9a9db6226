#!/usr/bin/env bash
# Installs from Debian's packages what building, running and testing Keravon Manager needs, where missing;
# with --test-tools (the test command) also from npm the two page checkers the report's browser test runs
# (tests/tools/package.json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The checkers, at the versions tests/tools/package.json pins, once Node is there.
tools() {
    [ "${1:-}" = --test-tools ] || return 0
    local tools=$root/tests/tools
    if ! node -e 'const p = require(process.argv[1]); for (const [n, v] of Object.entries(p.dependencies))
            if (require(process.argv[2] + "/" + n + "/package.json").version !== v) process.exit(1)' \
            "$tools/package.json" "$tools/node_modules" 2>/dev/null; then
        echo "Installing from npm: axe-core and html-validate (tests/tools)"
        (cd "$tools" && npm install --no-audit --no-fund --no-package-lock --loglevel=error)
    fi
}

packages=(cmake make g++ pkg-config qt6-base-dev nlohmann-json3-dev libcrypto++-dev libx11-dev
          xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core fonts-liberation2
          clang clang-tidy libclang-rt-14-dev libpq-dev qt6-translations-l10n qt6-l10n-tools libcli11-dev libqt6svg6 libqt6sql6-sqlite
          libqt6sql6-psql postgresql adwaita-qt6 python3-pyatspi at-spi2-core dbus-daemon
          libpulse-dev pulseaudio pulseaudio-utils zsh fish orca xdg-desktop-portal xdg-desktop-portal-gtk gsettings-desktop-schemas libglib2.0-bin libjs-chart.js chromium qt6-charts-dev libqt6opengl6-dev
          desktop-file-utils appstream dpkg-dev lintian file libgcrypt20-dev libgcrypt-mingw-w64-dev faketime python3-cryptography
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 nodejs gcovr)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm: Debian's own package where no Node came with one.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -eq 0 ]; then
    tools "$@"
    exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing from Debian: ${missing[*]}"
# wine32 runs the 32-bit Windows build: the i386 packages must be known first.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
tools "$@"
