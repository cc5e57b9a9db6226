#!/usr/bin/env bash
# What a program loads comes only from its own layout. Every ELF file under FOLDER (the build tree, or the
# unpacked Debian package) has no run path entry that is empty (the current folder) or absolute (a folder of
# the build machine): only $ORIGIN-relative ones; and no path of the source or build folder is compiled into
# it (the debugger's information aside). The test programs under tests/ are left out of the second check: they
# are never shipped, and name the build tree's programs they run and QtTest's test-data folder on purpose. With a program (the build tree's keravon), a copy of it
# elsewhere finds no simulated key and no record module outside its own layout, refuses one that another user
# could have put there or changed, loads its own, and a library planted in the folder it runs in is not loaded.
#   runpath.sh FOLDER SOURCE_FOLDER BUILD_FOLDER [KERAVON]
set -euo pipefail
folder=$1
source_folder=$(realpath "$2")
build_folder=$(realpath "$3")
keravon=${4:-}
fail() { echo "runpath.sh: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

elves=0
while IFS= read -r -d '' f; do
    head -c 4 "$f" | grep -q $'\x7fELF' || continue
    elves=$((elves + 1))
    paths=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    if [ -n "$paths" ]; then
        IFS=: read -r -a entries <<<"$paths:"
        for entry in "${entries[@]}"; do
            case "$entry" in
            '') fail "$f: its run path $paths has an empty entry (the current folder)" ;;
            '$ORIGIN' | '$ORIGIN/'*) ;;
            *) fail "$f: its run path $paths names $entry, not a folder relative to the program" ;;
            esac
        done
    fi
    case "${f#"$folder"/}" in tests/* | bench/* | tools/*) continue ;; esac
    objcopy --strip-debug "$f" "$tmp/stripped" 2>/dev/null || cp "$f" "$tmp/stripped"
    for p in "$source_folder" "$build_folder"; do
        if found=$(strings -a "$tmp/stripped" | grep -F -m1 "$p/"); then
            fail "$f: the path $found of the build machine is compiled in"
        fi
    done
done < <(find "$folder" -type f ! -path '*/CMakeFiles/*' -print0)
[ "$elves" -gt 3 ] || fail "only $elves ELF files under $folder"
echo "runpath.sh: $elves ELF files under $folder: no run path entry but \$ORIGIN, no build path compiled in"
[ -n "$keravon" ] || exit 0

# A copy of the program, alone: nothing found outside its layout, whatever the build tree holds.
chmod 755 "$tmp"
mkdir -p "$tmp/copy/bin"
cp "$keravon" "$tmp/copy/bin/keravon"
export KRV_SIM_STATE=$tmp/key.json
out=$("$tmp/copy/bin/keravon" --simulated info 2>&1) && fail "a copy found a simulated key outside its layout: $out"
case "$out" in *"not installed beside this program"*) ;; *) fail "a copy without the simulated key says: $out" ;; esac
out=$("$tmp/copy/bin/keravon" records --records "$tmp/r.sqlite" init 2>&1) &&
    fail "a copy found a record module outside its layout: $out"
case "$out" in *"record's module is not installed beside this program"*) ;; *) fail "a copy without the module says: $out" ;; esac

# Its own layout beside it, as built (keysim/ beside its folder, the module beside it): taken.
mkdir -p "$tmp/copy/keysim"
cp "$(dirname "$keravon")/../keysim/libKrvW32.so.1" "$tmp/copy/keysim/"
cp "$(dirname "$keravon")/libkeravon-record.so" "$tmp/copy/bin/"
"$tmp/copy/bin/keravon" --simulated info >/dev/null || fail "a copy with its own layout did not bind the simulated key"
"$tmp/copy/bin/keravon" records --records "$tmp/r.sqlite" init >/dev/null || fail "a copy did not load its own module"

# The same files where another user may write, or owned by another user: refused, saying why.
chmod 777 "$tmp/copy/keysim"
out=$("$tmp/copy/bin/keravon" --simulated info 2>&1) && fail "a library in a folder anyone may write was bound"
case "$out" in *"keysim may be written by anyone"*) ;; *) fail "the refusal does not say why: $out" ;; esac
chmod 755 "$tmp/copy/keysim"
chmod 664 "$tmp/copy/bin/libkeravon-record.so"
out=$("$tmp/copy/bin/keravon" records --records "$tmp/r.sqlite" list 2>&1) && fail "a module its group may write was loaded"
case "$out" in *"libkeravon-record.so may be written by its group"*) ;; *) fail "the refusal does not say why: $out" ;; esac
chmod 755 "$tmp/copy/bin/libkeravon-record.so"
if [ "$(id -u)" = 0 ]; then
    chown 65534 "$tmp/copy/keysim/libKrvW32.so.1"
    out=$("$tmp/copy/bin/keravon" --simulated info 2>&1) && fail "a library of another user was bound"
    case "$out" in *"belongs to another user (uid 65534)"*) ;; *) fail "the refusal does not say why: $out" ;; esac
    chown 0 "$tmp/copy/keysim/libKrvW32.so.1"
fi

# A library planted in the folder a program runs in is never loaded in its place.
mkdir "$tmp/planted"
printf 'not a library\n' >"$tmp/planted/libstdc++.so.6"
cp "$tmp/planted/libstdc++.so.6" "$tmp/planted/libc.so.6"
for program in "$keravon" "$(dirname "$keravon")/keravon-manager" "$(dirname "$keravon")/keravon-station"; do
    (cd "$tmp/planted" && "$program" --version >/dev/null 2>"$tmp/err") ||
        fail "$program in a folder with a planted libstdc++.so.6: $(cat "$tmp/err")"
done
echo "runpath.sh: a copied keravon loads only its own layout, refuses what another user could have placed, and no planted library"
