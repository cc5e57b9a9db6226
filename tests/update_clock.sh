#!/usr/bin/env bash
# An update's last day, by a clock the test sets (Debian's faketime): made with --valid-until that day, it is
# refused the next day (exit 11, nothing written) and applies up to the last second of its last day (UTC);
# a make whose last day has passed by the clock is refused.
#   update_clock.sh KERAVON KERAVON_SIM
set -euo pipefail
keravon=$1
sim=$2
fail() { echo "update_clock.sh: $*"; exit 1; }
command -v faketime >/dev/null || fail "faketime is not installed (Debian: faketime)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
export KRV_SIM_STATE=$tmp/key.json TZ=UTC
# faketime preloads its library: a sanitizer build lets it come first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
at() { local when=$1; shift; faketime "$when" "$@"; }
# The clock stopped at that second (its timers still run): on a loaded machine a clock that ticks from
# 23:59:59 may pass midnight before the program looks at it.
stopped_at() { local when=$1; shift; FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "$when" "$@"; }
cat >product.json <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Clock", "productId": 4661,
 "memory": {"words": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]}, "fields": [{"address": 0, "kind": "serial"}],
 "counters": [5], "slots": [{"slot": 1, "keyFile": "master.key"}], "authSlot": 1, "updateCounter": 3}
JSON
"$sim" create --force --serial 4242 --memory 16 --counters 4 --slots 2 >/dev/null
"$keravon" key generate --out master.key >/dev/null
"$keravon" --simulated --yes provision product.json --records r.sqlite --new-record >/dev/null 2>&1 ||
    fail "the key was not issued"
at "2030-06-15 12:00:00" "$keravon" update make 4242 --profile product.json --records r.sqlite --set-word 5=55 \
    --valid-until 2030-06-15 >/dev/null || fail "an update valid until today was not made"
out=$(at "2030-06-16 12:00:00" "$keravon" update make 4242 --profile product.json --records r.sqlite --set-word 6=66 \
    --valid-until 2030-06-15 2>&1) && fail "an update whose last day has passed was made: $out"
before=$("$sim" show)
rc=0
out=$(at "2030-06-16 00:00:01" "$keravon" --simulated update apply 4242-1.keravon-update --yes 2>&1) || rc=$?
[ "$rc" = 11 ] || fail "the day after its last day the update gave exit $rc, not 11: $out"
case "$out" in *"was valid until 2030-06-15"*) ;; *) fail "the refusal does not say why: $out" ;; esac
[ "$("$sim" show)" = "$before" ] || fail "the refused update wrote to the key"
stopped_at "2030-06-15 23:59:59" "$keravon" --simulated update apply 4242-1.keravon-update --yes >/dev/null ||
    fail "the update was refused on its last day"
"$sim" show | grep -q "^memory *0: 00001092 00000001 00000002 00000003 00000004 00000037 " ||
    fail "the key does not hold the update: $("$sim" show | grep '^memory *0')"
echo "update_clock.sh: an update applies up to the end of its last day (UTC) and is refused from the next"
