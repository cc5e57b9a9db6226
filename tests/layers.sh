#!/usr/bin/env bash
# Each folder of src/ is one layer: the toolkit-free ones (device, numbers, text, engine, provision) include
# no Qt header and nothing of the window, the actions or the command line; the command line includes nothing
# of the window.
set -euo pipefail
src=$1
failed=0
window_headers=$(cd "$src" && ls app/*.hpp actions/*.hpp 2>/dev/null | xargs -n1 basename | paste -sd'|')
cli_headers=$(cd "$src" && ls cli/*.hpp | xargs -n1 basename | paste -sd'|')
for folder in device numbers text engine provision; do
    if hits=$(grep -nE '#include <Q|#include <qt' "$src/$folder"/* ); then
        echo "$folder/ includes Qt:"; echo "$hits"; failed=1
    fi
    if hits=$(grep -nE "#include \"(.*/)?($window_headers|$cli_headers)\"" "$src/$folder"/*); then
        echo "$folder/ includes a header of the window or the command line:"; echo "$hits"; failed=1
    fi
done
if hits=$(grep -nE "#include \"(.*/)?($window_headers)\"|#include <QtWidgets|#include <QWidget" "$src/cli"/*); then
    echo "cli/ includes the window:"; echo "$hits"; failed=1
fi
[ "$failed" -eq 0 ] && echo "layers: device, numbers, text, engine and provision toolkit-free; cli without the window"
exit "$failed"
