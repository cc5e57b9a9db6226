#!/usr/bin/env bash
# The desktop's dark preference reaches the real window: Debian's settings portal (xdg-desktop-portal with its
# GTK backend, reading GNOME's color-scheme from dconf) runs on a session bus of its own, and keravon-manager
# started there is drawn dark when the scheme prefers dark and light when it does not (the mean brightness
# of its screenshot); so is keravon-manager started with QT_STYLE_OVERRIDE=Adwaita-Dark and no preference.
set -euo pipefail
app=$1
sim=$2
here=$(dirname "$0")
source "$here/support/xsession.sh"
own_session_bus "$0" "$@"
portal=/usr/libexec/xdg-desktop-portal
[ -x "$portal" ] && [ -x /usr/libexec/xdg-desktop-portal-gtk ] ||
    { echo "the settings portal is not installed (Debian: xdg-desktop-portal, xdg-desktop-portal-gtk)"; exit 1; }
tmp=$(mktemp -d)
cleanup() {
    kill "${app_pid:-}" "${portal_pid:-}" "${xvfb:-}" 2>/dev/null || true
    fusermount3 -uz "$tmp/doc" 2>/dev/null || true # the document portal's folder, when it could mount it
    rm -rf "$tmp" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb "$tmp"
export KRV_SIM_STATE="$tmp/key.json" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp"
export XDG_CURRENT_DESKTOP=GNOME
unset QT_STYLE_OVERRIDE GTK_THEME
mkdir -p "$HOME"
"$sim" create >/dev/null
# The backend the portal starts sees this display and these folders.
dbus-update-activation-environment DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME
"$portal" >"$tmp/portal.log" 2>&1 &
portal_pid=$!

# brightness SCHEME [VARIABLE=VALUE]: the window's mean brightness (0 to 1) with the desktop's colour scheme.
brightness() {
    gsettings set org.gnome.desktop.interface color-scheme "$1"
    for _ in $(seq 100); do
        gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
            --method org.freedesktop.portal.Settings.Read org.freedesktop.appearance color-scheme 2>/dev/null |
            grep -q "uint32 $([ "$1" = prefer-dark ] && echo 1 || echo 0)" && break
        sleep 0.1
    done
    env ${2:+"$2"} "$app" --simulated 2>"$tmp/app.log" &
    app_pid=$!
    for _ in $(seq 100); do xdotool search --onlyvisible --name "^Keravon Manager" >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 2
    import -window root -crop 330x440+0+0 "$tmp/shot.png"
    kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=
    convert "$tmp/shot.png" -colorspace Gray -format "%[fx:mean]" info:
}

dark=$(brightness prefer-dark)
light=$(brightness default)
style=$(brightness default QT_STYLE_OVERRIDE=Adwaita-Dark)
echo "dark_look: the window's brightness: $dark with the dark preference, $light without, $style with a dark style"
python3 -c "import sys; d, l, s = map(float, sys.argv[1:]); sys.exit(0 if d < 0.35 and s < 0.35 and l > 0.6 else 1)" \
    "$dark" "$light" "$style" || { echo "the window does not follow the dark preference"; cat "$tmp/app.log"; exit 1; }
