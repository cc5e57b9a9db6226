#!/usr/bin/env bash
# The desktop file and the AppStream metainfo pass Debian's validators without a remark, and the man pages
# render without a warning.
set -euo pipefail
packaging=$1
out=$(desktop-file-validate "$packaging/keravon-manager.desktop" 2>&1)
[ -z "$out" ] || { echo "desktop-file-validate: $out"; exit 1; }
appstreamcli validate --no-net "$packaging/com.keravon.KeravonManager.metainfo.xml"
for page in "$packaging"/*.1; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done
echo "packaging: desktop file, metainfo and man pages are clean"
