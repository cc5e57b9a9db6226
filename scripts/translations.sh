#!/usr/bin/env bash
# Brings every catalogue (translations/keravon_<code>.ts) up to date with the texts the sources mark: tr() and
# QT_TRANSLATE_NOOP in the windows, KRV_TEXT in the libraries without a toolkit. New texts come in marked
# unfinished, for a translator (Qt Linguist: linguist translations/keravon_de.ts); texts no longer used go.
# Needs Debian's qt6-l10n-tools.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
for ts in translations/keravon_*.ts; do
    "$lupdate" -silent -locations none -no-obsolete -tr-function-alias QT_TRANSLATE_NOOP+=KRV_TEXT -I src \
        src/app src/station src/look src/provision src/report src/text -ts "$ts"
    echo "$ts: $(grep -c '<message>' "$ts") texts, $(grep -c 'type="unfinished"' "$ts" || true) not translated yet"
done
