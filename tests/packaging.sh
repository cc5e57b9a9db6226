#!/usr/bin/env bash
# The desktop files and the AppStream metainfo pass Debian's validators without a remark, and the man pages
# render without a warning. SOURCE is the packaging folder, MADE the one with the pages made from its
# templates (with the version filled in).
set -euo pipefail
packaging=$1
made=$2
for entry in keravon-manager keravon-station; do
    out=$(desktop-file-validate "$packaging/$entry.desktop" 2>&1)
    [ -z "$out" ] || { echo "desktop-file-validate: $out"; exit 1; }
    # Named and described in German too, and started on the simulated key from the menu.
    for key in "Name[de]=" "Comment[de]=" "Actions=Simulated;" "Name[de]=Simulierter Schlüssel" \
        "Exec=$entry --simulated"; do
        grep -qF -- "$key" "$packaging/$entry.desktop" || { echo "$entry.desktop lacks $key"; exit 1; }
    done
done
for component in KeravonManager KeravonStation; do
    appstreamcli validate --no-net "$made/com.keravon.$component.metainfo.xml"
done
for page in "$made"/*.1; do
    ! grep -q "@[A-Z_]*@" "$page" || { echo "$page: a template field left unfilled"; exit 1; }
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done
echo "packaging: desktop files, metainfo and man pages are clean"
