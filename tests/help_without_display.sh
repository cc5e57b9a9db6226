#!/usr/bin/env bash
# Both windows answer --help and --version without a display (no X server, no Wayland, no platform asked
# for), as command-line tools do: exit 0 and their name, where they once aborted; the help with an example and
# the manual page.
set -euo pipefail
fail() { echo "help_without_display: $*"; exit 1; }
for program in "$@"; do
    name=$(basename "$program")
    for option in --help --version; do
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$option" 2>&1) ||
            fail "$name $option exits $? without a display: $out"
        case "$out" in
        *[Kk]eravon*) ;;
        *) fail "$name $option says: $out" ;;
        esac
    done
    # The help shows an example and names the manual page.
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help 2>&1)
    grep -q "^Example: $name " <<<"$out" && grep -qF "See $name(1) (man $name)" <<<"$out" ||
        fail "$name --help shows no example or no manual page: $out"
done
echo "help_without_display: $# programs answer --help and --version without a display"
