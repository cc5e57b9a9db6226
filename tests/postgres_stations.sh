#!/usr/bin/env bash
# Four provisioning stations at once against one real PostgreSQL server (Debian's postgresql, its own data
# folder, loopback only, started and stopped here), each a production line over its own tray of 100 keys,
# all drawing from one shared licence sequence. Afterwards every key is issued once, every number was handed
# out once, and every row is complete. Then the messages a key sends the server, counted in the server's own
# log: three (what the record says of the key, its start, its completion). Where PostgreSQL cannot start, the
# test fails and says why.
set -euo pipefail
keravon=$1
sim=$2
stations=${3:-4}
keys=${4:-100}
source "$(dirname "$0")/support/postgres.sh"
"$keravon" records --records "$url" init >/dev/null || fail "records init failed"

# One profile for all stations: a shared licence sequence at word 1, the serial at word 0.
mkdir "$tmp/profile"
printf '0x11111111 2 3 4\n' >"$tmp/profile/slot.key"
chmod 600 "$tmp/profile/slot.key"
cat >"$tmp/profile/profile.json" <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Shared", "productId": 4660,
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1}],
 "counters": [1, 2],
 "slots": [{"slot": 1, "keyFile": "slot.key"}]}
JSON

# Each station runs a production line over its own tray of keys. Its operator pulls each key out once the
# station has reported it; the tray then presents the next key.
station() { # NUMBER [RECORD]
    local s=$1 dir="$tmp/station$1" record=${2:-$url}
    mkdir -m 700 "$dir"
    export KRV_SIM_STATE="$dir/key.json" KRV_SIM_SYNC=0
    "$sim" create --force --memory 32 >/dev/null
    "$sim" tray --count "$keys" --first-serial $((s * 100000 + 1)) --auto-swap >/dev/null
    set +e
    "$keravon" --simulated --json provision "$tmp/profile/profile.json" --records "$record" --station "station$s" \
        --loop --settle 20 --count "$keys" --yes 2>>"$dir/err" |
        while IFS= read -r line; do
            printf '%s\n' "$line" >>"$dir/out"
            "$sim" detach >/dev/null
        done
    local rc=${PIPESTATUS[0]}
    [ "$rc" -eq 0 ] || echo "station $s: exit $rc" >>"$dir/failures"
    [ "$(grep -c '"result":"issued"' "$dir/out")" = "$keys" ] || echo "station $s: not every key was issued" >>"$dir/failures"
}
pids=()
for s in $(seq "$stations"); do
    station "$s" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

total=$((stations * keys))
for s in $(seq "$stations"); do
    [ ! -s "$tmp/station$s/failures" ] || { cat "$tmp/station$s/failures" "$tmp/station$s/err" | head; fail "station $s had failures"; }
done
[ "$(psql "SELECT COUNT(*) FROM issued_keys")" = "$total" ] || fail "expected $total rows"
[ "$(psql "SELECT COUNT(*) FROM issued_keys WHERE result = 'issued' AND ended IS NOT NULL")" = "$total" ] ||
    fail "not every row is a completed issue"
[ "$(psql "SELECT COUNT(DISTINCT serial) FROM issued_keys")" = "$total" ] || fail "a key was recorded twice"
[ "$(psql "SELECT COUNT(DISTINCT drawn) FROM issued_keys")" = "$total" ] || fail "a licence number was handed out twice"
[ "$(psql "SELECT next FROM sequences WHERE name = 'licence'")" = "$((total + 1))" ] || fail "the sequence lost numbers"
[ "$(psql "SELECT COUNT(DISTINCT station) FROM issued_keys")" = "$stations" ] || fail "not every station recorded"

# The messages a key sends: a line of 10 keys and one of 5, each its own application on the server's log; the
# difference is what 5 keys more take.
psql "ALTER SYSTEM SET log_statement = 'all'" >/dev/null
psql "ALTER SYSTEM SET log_line_prefix = '%a '" >/dev/null
psql "SELECT pg_reload_conf()" >/dev/null
sleep 0.5
messages() { # KEYS: the messages a line of KEYS keys sent
    keys=$1 station $((90 + $1)) "$url?application_name=line$1"
    [ ! -s "$tmp/station$((90 + $1))/failures" ] || fail "the line of $1 keys failed"
    grep -cE "^line$1 .*LOG:  (statement|execute)" "$tmp/pg/server.log" || true
}
ten=$(messages 10)
five=$(messages 5)
per=$(( (ten - five) / 5 ))
[ $(( (ten - five) % 5 )) -eq 0 ] && [ "$per" -eq 3 ] ||
    fail "a key sent $(( ten - five )) messages over 5 keys, not 3 a key (10 keys: $ten, 5 keys: $five)"
echo "postgres_stations: $stations stations issued $total keys; every number once, every row complete;" \
    "a key sends the server 3 messages"
