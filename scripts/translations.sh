#!/usr/bin/env bash
# Brings every catalogue (translations/keravon_<code>.ts) up to date with the texts the sources mark: tr() and
# QT_TRANSLATE_NOOP in the windows, KRV_TEXT in the libraries without a toolkit. New texts come in marked
# unfinished, for a translator (Qt Linguist: linguist translations/keravon_de.ts); texts no longer used go.
# With --check, changes nothing and fails when a catalogue is not what the sources mark, or holds a text of the
# windows not translated yet (the tests run it so). The command line's own lines (context "keravon") are said
# in English until a translator gives them their words: they may wait. Needs Debian's qt6-l10n-tools.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
check=0
[ "${1:-}" = --check ] && check=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for ts in translations/keravon_*.ts; do
    target=$ts
    if [ "$check" -eq 1 ]; then
        target=$work/$(basename "$ts")
        cp "$ts" "$target"
    fi
    "$lupdate" -silent -locations none -no-obsolete -disable-heuristic sametext -disable-heuristic similartext \
        -tr-function-alias QT_TRANSLATE_NOOP+=KRV_TEXT -I src \
        src -ts "$target"
    unfinished=$(grep -c 'type="unfinished"' "$target" || true)
    # The texts not translated yet outside the command line's own lines.
    waiting=$(awk '/<name>/ { sub(/.*<name>/, ""); sub(/<\/name>.*/, ""); context = $0 }
                   /type="unfinished"/ && context != "keravon" { n++ } END { print n + 0 }' "$target")
    echo "$ts: $(grep -c '<message>' "$target") texts, $unfinished not translated yet" \
         "($((unfinished - waiting)) of them the command line's)"
    if [ "$check" -eq 1 ]; then
        if ! diff -u "$ts" "$target" > "$work/diff"; then
            echo "$ts is not what the sources mark (scripts/translations.sh brings it up to date):"
            head -40 "$work/diff"
            failed=1
        fi
        if [ "$waiting" -ne 0 ]; then
            echo "$ts: $waiting texts of the windows not translated yet"
            failed=1
        fi
    fi
done
exit "$failed"
