# Shared by the tests that start the real window: an Xvfb display of their own, and closing a window by its
# title as a window manager would. Source it; the caller's EXIT trap kills "$xvfb".

# start_xvfb DIR [WxH]: starts Xvfb (its log in DIR; 640x480 unless told) and exports DISPLAY for it.
# The display is there once a client can talk to it: a server that died on the way (another one took its
# number at the same moment) is started again, up to three times.
start_xvfb() {
    for _ in 1 2 3; do
        : >"$1/display"
        Xvfb -displayfd 3 -screen 0 "${2:-640x480}x24" -nolisten tcp 3>"$1/display" 2>>"$1/xvfb.log" &
        xvfb=$!
        for _ in $(seq 200); do [ -s "$1/display" ] && break; sleep 0.05; done
        export DISPLAY=":$(head -n1 "$1/display")"
        for _ in $(seq 100); do
            # Answered, and by this server: one that died after writing its number leaves the number to the
            # next server started, whose end would take the display away from under the test.
            kill -0 "$xvfb" 2>/dev/null || break
            xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb" 2>/dev/null && break 2
            sleep 0.05
        done
        kill "$xvfb" 2>/dev/null || true
    done
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start three times:"; cat "$1/xvfb.log"; return 1; }
    unset QT_QPA_PLATFORM
}

# close_window PID TITLE XCLOSE: waits (up to 60 s) for a visible window titled exactly TITLE while PID
# runs, closes it with XCLOSE and waits for PID to end; its exit code is left in window_code. Fails with a
# message when PID ends first or no such window shows.
close_window() {
    local pid=$1 title=$2 xclose=$3 found=
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended before a window titled '$title' showed"; return 1; }
        if xdotool search --onlyvisible --name "^${title//./\\.}\$" >/dev/null 2>&1; then found=1; break; fi
        sleep 0.1
    done
    [ -n "$found" ] || { echo "no window titled '$title'"; return 1; }
    "$xclose" "$title"
    set +e
    timeout 60 tail --pid="$pid" -f /dev/null
    wait "$pid"
    window_code=$?
    set -e
}

# wm_class_matches TITLE DESKTOP_FILE: the window's class (WM_CLASS) is the desktop entry's StartupWMClass, by
# which a desktop tells the running program from its menu entry.
wm_class_matches() {
    local title=$1 entry=$2 id class wanted
    id=$(xdotool search --onlyvisible --name "^${title//./\\.}\$" | head -n1)
    class=$(xprop -id "$id" WM_CLASS | sed -n 's/.*= "[^"]*", "\(.*\)"$/\1/p')
    wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [ -n "$wanted" ] && [ "$class" = "$wanted" ] ||
        { echo "the window's class is '$class', its desktop entry says '$wanted'"; return 1; }
}

# start_orca DIR: the real screen reader on this session, its speech logged to DIR/orca.log (its pid in
# $orca_pid, for the EXIT trap), once it listens: when it is an application on the accessibility bus.
start_orca() {
    orca --debug-file "$1/orca.log" >"$1/orca.out" 2>&1 &
    orca_pid=$!
    /usr/bin/python3 - <<'PY' || { echo "Orca did not start:"; cat "$1/orca.out"; return 1; }
import sys, time
import pyatspi
deadline = time.time() + 60
while time.time() < deadline:
    if any(a is not None and a.name == "orca" for a in pyatspi.Registry.getDesktop(0)):
        time.sleep(1.0)
        sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
PY
}

# stop_orca: Orca stopped, which writes its log.
stop_orca() {
    kill -TERM "$orca_pid"
    for _ in $(seq 100); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.1; done
    orca_pid=
}

# own_session_bus "$0" "$@": runs the calling script again on a D-Bus session bus of its own (once).
own_session_bus() {
    if [ -z "${KRV_ATSPI_BUS:-}" ]; then
        KRV_ATSPI_BUS=1 exec dbus-run-session -- "$@"
    fi
}

# start_atspi DIR: the accessibility bus of this session (its pid in $launcher, for the EXIT trap), Qt's
# bridge always on, and DIR as the runtime folder.
start_atspi() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
    launcher=$!
    sleep 1
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$1"
}
