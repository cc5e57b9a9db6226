#!/usr/bin/env bash
# Each folder of src/ is one layer and one target, and every include names its folder. A layer may include
# only the folders below it; the toolkit-free ones (device, numbers, text, engine, session, update, report, provision, keysim, check) include
# no Qt header at all, and the command line nothing of the window.
set -euo pipefail
src=$1
declare -A allowed=(
    [common]="common"
    [platform]="platform"
    [device]="platform device"
    [numbers]="numbers"
    [text]="text"
    [engine]="platform engine device numbers text common"
    [provision]="platform provision engine device numbers text common"
    [update]="platform update provision engine device numbers text common"
    [report]="platform report provision engine device numbers text common"
    [keysim]="platform keysim device common"
    [check]="platform keravon device engine"
    [records]="platform records provision engine device numbers text common"
    [look]="look text"
    [station]="platform station look records report provision engine device numbers text common"
    [cli]="platform cli records report provision update engine device numbers text common"
    [session]="platform session engine device numbers text common"
    [app]="platform app look session engine device numbers text common"
)
toolkit_free="common platform device numbers text engine session update report provision keysim check"
failed=0
for folder in "$src"/*/; do
    folder=$(basename "$folder")
    if [ -z "${allowed[$folder]+set}" ]; then
        echo "src/$folder/ is not a known layer: add it to tests/layers.sh"; failed=1; continue
    fi
    while IFS= read -r line; do
        included=${line#*\#include \"}; included=${included%%\"*}
        case "$included" in
            Version.hpp|*.moc) continue ;;              # generated
            */*) ;;
            *) echo "src/$folder: include without its folder: $line"; failed=1; continue ;;
        esac
        if ! [[ " ${allowed[$folder]} " == *" ${included%%/*} "* ]]; then
            echo "src/$folder may not include ${included%%/*}/: $line"; failed=1
        fi
    done < <(grep -rnH '#include "' "$src/$folder" || true)
    if [[ " $toolkit_free " == *" $folder "* ]] && hits=$(grep -rnE '#include <Q|#include <qt' "$src/$folder"); then
        echo "src/$folder/ includes Qt:"; echo "$hits"; failed=1
    fi
done
if hits=$(grep -rnE '#include <QtWidgets|#include <QWidget|#include <QApplication' "$src/cli"); then
    echo "src/cli/ includes the window's toolkit:"; echo "$hits"; failed=1
fi
[ "$failed" -eq 0 ] && echo "layers: every include names its folder; $toolkit_free toolkit-free; cli without the window"
exit "$failed"
