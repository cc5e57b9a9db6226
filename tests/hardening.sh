#!/usr/bin/env bash
# The built programs and the simulated key library carry the hardening the build asks for: relocations
# read-only and bound at start (GNU_RELRO, BIND_NOW), executables position-independent, the stack protector
# and fortified libc calls in use. Checked with readelf and nm on the files themselves.
set -euo pipefail
failed=0
fail() { echo "$1: $2"; failed=1; }
for file in "$@"; do
    name=$(basename "$file")
    headers=$(readelf -lW "$file")
    dynamic=$(readelf -dW "$file")
    symbols=$(nm -D "$file")
    grep -q "GNU_RELRO" <<<"$headers" || fail "$name" "no GNU_RELRO segment"
    grep -Eq "BIND_NOW|FLAGS_1.*NOW" <<<"$dynamic" || fail "$name" "relocations not bound at start (BIND_NOW)"
    readelf -hW "$file" | grep -q "Type:.*DYN" || fail "$name" "not position-independent"
    grep -q "__stack_chk_fail" <<<"$symbols" || fail "$name" "no stack protector (__stack_chk_fail)"
    grep -Eq "__[a-z_]+_chk(@|$)" <<<"$(grep -v __stack_chk_fail <<<"$symbols")" ||
        fail "$name" "no fortified libc call (a __*_chk symbol)"
    [ "$failed" -eq 0 ] && echo "$name: relro, bind now, PIE, stack protector, fortified"
done
exit "$failed"
