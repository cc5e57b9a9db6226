#!/usr/bin/env bash
# What a screen reader gets over AT-SPI from the real keravon-manager under Xvfb, in both languages: every
# control has a name, and after a read that fails (the simulated key pulled out) the status line's text.
# Runs on a session bus of its own, with Qt's accessibility bridge always on.
set -euo pipefail
app=$1
sim=$2
here=$(dirname "$0")
source "$here/support/xsession.sh"
own_session_bus "$0" "$@"
tmp=$(mktemp -d)
cleanup() { kill "${app_pid:-}" "${launcher:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

start_xvfb "$tmp"
start_atspi "$tmp"
export KRV_SIM_STATE="$tmp/key.json"
"$sim" create >/dev/null

# run LABEL EXPECTED ARGS...: one window, one dump with the check; EXPECTED must be in the dump.
run() {
    local label=$1 expected=$2
    shift 2
    "$app" --simulated 2>"$tmp/app.log" &
    app_pid=$!
    if ! /usr/bin/python3 "$here/support/atspi_dump.py" "Keravon Manager" --check "$@" >"$tmp/dump.txt"; then
        echo "$label: controls without a name (above)"
        return 1
    fi
    cp "$tmp/dump.txt" "${KRV_ATSPI_KEEP:-/dev/null}" 2>/dev/null || true
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    if ! grep -qF "$expected" "$tmp/dump.txt"; then
        echo "$label: no '$expected' in the tree:"
        cat "$tmp/dump.txt"
        return 1
    fi
    echo "$label: every control named; $expected heard"
}

run "English at start" "'Status: The simulated key is in use.'"
"$sim" detach >/dev/null
run "English, read without a key" "'Status: Keravon not found!'" --click "Read Properties"
run "German, read without a key" "'Status: Keravon nicht gefunden!'" --german --click "Lese Eigenschaften"
