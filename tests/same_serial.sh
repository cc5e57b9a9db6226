#!/usr/bin/env bash
# Two stations are given keys with the same serial at the same moment, round after round, on one record (an
# SQLite file, or with "postgresql" a real server of its own), named A and B in odd rounds and left at the
# default name (the host's, as two readers on one PC are) in even ones: in every round exactly one key is
# issued, the other station refuses its key with exit 13 (its claim, or its name in use by a live station) and
# leaves it as it was, and the record holds one issued row and nothing reissued.
# What each key holds is read from the simulated key itself, not from what the stations said.
set -euo pipefail
keravon=$1
sim=$2
kind=${3:-sqlite}
rounds=${4:-8}
if [ "$kind" = postgresql ]; then
    source "$(dirname "$0")/support/postgres.sh"
    record=$url
else
    fail() { echo "$(basename "$0"): $*"; exit 1; }
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    record=$tmp/record.sqlite
fi
chmod 700 "$tmp"
"$keravon" records --records "$record" init >/dev/null || fail "records init failed"
mkdir -m 700 "$tmp/profile"
printf '0x11111111 2 3 4\n' >"$tmp/profile/slot.key"
chmod 600 "$tmp/profile/slot.key"
cat >"$tmp/profile/profile.json" <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Twice", "productId": 4661,
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1}],
 "counters": [7],
 "slots": [{"slot": 1, "keyFile": "slot.key"}]}
JSON

claims=0
for round in $(seq "$rounds"); do
    serial=$((5000 + round))
    for s in A B; do
        mkdir -m 700 "$tmp/$round$s"
        KRV_SIM_STATE="$tmp/$round$s/key.json" "$sim" create --memory 16 --counters 8 --slots 4 --serial "$serial" >/dev/null
        KRV_SIM_STATE="$tmp/$round$s/key.json" "$sim" latency 2 >/dev/null
    done
    for s in A B; do
        name=(--station "$s")
        [ $((round % 2)) = 0 ] && name=()
        (
            set +e
            KRV_SIM_STATE="$tmp/$round$s/key.json" KRV_SIM_SYNC=0 "$keravon" --simulated --json provision \
                "$tmp/profile/profile.json" --records "$record" "${name[@]}" --yes >"$tmp/$round$s/out" 2>"$tmp/$round$s/err"
            echo $? >"$tmp/$round$s/rc"
        ) &
    done
    wait
    issued=0
    for s in A B; do
        rc=$(cat "$tmp/$round$s/rc")
        shown=$(KRV_SIM_STATE="$tmp/$round$s/key.json" "$sim" show)
        if [ "$rc" = 0 ]; then
            issued=$((issued + 1))
            grep -q '"result":"issued"' "$tmp/$round$s/out" || fail "round $round, station $s: exit 0 without issued"
            printf '%s\n' "$shown" | grep -q "^product ID: *4661$" || fail "round $round, station $s: issued, but the key was not programmed"
            printf '%s\n' "$shown" | grep -q "^memory *0: $(printf '%08X' "$serial") " || fail "round $round, station $s: issued without the serial in word 0"
        else
            [ "$rc" = 13 ] || { cat "$tmp/$round$s/err"; fail "round $round, station $s: exit $rc, not a refusal"; }
            grep -Eq 'is being issued for Twice at station|was issued for Twice at station|is recorded as issued|a station named .* is running on the record' \
                "$tmp/$round$s/out" "$tmp/$round$s/err" || { cat "$tmp/$round$s/out" "$tmp/$round$s/err"; fail "round $round, station $s: refused without saying why"; }
            printf '%s\n' "$shown" | grep -q "^product ID: *4660$" || fail "round $round, station $s: refused, but its key was written"
            printf '%s\n' "$shown" | grep -q "^memory *0: 00000000 00000000 " || fail "round $round, station $s: refused, but its memory was written"
            printf '%s\n' "$shown" | grep -q "^counter 0: 0$" || fail "round $round, station $s: refused, but its counters were written"
        fi
    done
    [ "$issued" = 1 ] || fail "round $round: $issued stations issued the serial $serial"
    results=$("$keravon" --json records --records "$record" list | python3 -c '
import json, sys
print(" ".join(sorted(r["result"] + ("/" + r["step"] if r["step"] else "")
                      for r in json.load(sys.stdin)["records"] if r["serial"] == int(sys.argv[1]))))' "$serial")
    claims=$((claims + $(grep -c claim <<<"$results" || true)))
    case "$results" in
    issued | "issued refused/claim") ;;
    *) fail "round $round: the record holds \"$results\" for the serial $serial, not one issued row" ;;
    esac
done
echo "same_serial ($kind): in each of $rounds rounds one station issued the serial and the other touched nothing ($claims refused for the claim)"
