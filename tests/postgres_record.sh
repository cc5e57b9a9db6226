#!/usr/bin/env bash
# The record on a real PostgreSQL server. Its address: a password in it is refused (every user can read a
# command line) and taken from PGPASSWORD instead; libpq's options are passed on, so sslmode=require fails
# on a server without TLS; unknown options are refused. A server that stops answering (every server process
# stopped, as on a hung machine): the station never waits for ever, Ctrl+C ends a wait for the server within
# a second, and a key whose row was started is completed as interrupted once the server answers again, or
# stays started and is said so. A server that restarts is waited for: a key programmed while it was away is
# completed as issued when it answers, and one it stayed away too long for is said with what to do with it.
set -euo pipefail
keravon=$1
sim=$2
source "$(dirname "$0")/support/postgres.sh"
"$keravon" records --records "$url" init >/dev/null || fail "records init failed"
limited="$url?statement_timeout=1000" # a call then waits at most 3 s

mkdir -m 700 "$tmp/station"
export KRV_SIM_STATE="$tmp/station/key.json" KRV_SIM_SYNC=0
printf '0x11111111 2 3 4\n' >"$tmp/station/slot.key"
chmod 600 "$tmp/station/slot.key"
cat >"$tmp/station/profile.json" <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Frozen", "productId": 4660,
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1}],
 "counters": [1, 2], "slots": [{"slot": 1, "keyFile": "slot.key"}]}
JSON
# The address.
host="127.0.0.1:$port/records"
out=$("$keravon" records --records "postgresql://keravon:s3cret@$host" list 2>&1) && fail "a password in the address was taken"
case "$out" in *PGPASSWORD*) ;; *) fail "the refusal does not point to PGPASSWORD: $out" ;; esac
case "$out" in *s3cret*) fail "the refusal repeats the password: $out" ;; esac
# A station's own role, with a password and the rights to read and write rows only.
psql "CREATE ROLE station LOGIN PASSWORD 's3cret'; GRANT SELECT, INSERT, UPDATE ON ALL TABLES IN SCHEMA public TO station;
      GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO station" >/dev/null
{ echo "host all station 127.0.0.1/32 scram-sha-256"; cat "$tmp/pg/pg_hba.conf"; } >"$tmp/hba" && cat "$tmp/hba" >"$tmp/pg/pg_hba.conf"
"${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" reload >/dev/null
sleep 0.5
PGPASSWORD=wrong "$keravon" records --records "postgresql://station@$host" list >/dev/null 2>&1 &&
    fail "a wrong password was taken"
PGPASSWORD=s3cret "$keravon" records --records "postgresql://station@$host" list >/dev/null ||
    fail "PGPASSWORD is not used"
out=$("$keravon" records --records "postgresql://keravon@$host?sslmode=require" list 2>&1) &&
    fail "sslmode=require talked to a server without TLS"
case "$out" in *SSL*) ;; *) fail "sslmode=require failed without saying why: $out" ;; esac
"$keravon" records --records "postgresql://keravon@$host?sslmode=disable&application_name=station-1" list >/dev/null ||
    fail "sslmode=disable and application_name were not taken"
out=$("$keravon" records --records "postgresql://keravon@$host?host=evil" list 2>&1) && fail "an unknown option was taken"
out=$("$keravon" records --records "postgresql://keravon@$host?application_name=a';x" list 2>&1) &&
    fail "a quote in an option's value was taken"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
start_station() { # serial of the first key, latency of each call
    "$sim" create --force --memory 32 >/dev/null
    "$sim" tray --serials "$1,$(($1 + 1))" --auto-swap >/dev/null
    "$sim" latency "$2" >/dev/null
    "$keravon" --simulated provision "$tmp/station/profile.json" --records "$limited" --loop --settle 20 --yes \
        >"$tmp/out" 2>"$tmp/err" &
    station=$!
}
wait_for() { # a condition, up to 20 s
    for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done
    fail "timed out waiting for: $1"
}
ended_within() { # ms since the stop; the station must have ended by then; sets rc
    local started=$1 limit=$2
    while kill -0 "$station" 2>/dev/null && ! [ -e "/proc/$station/stat" -a "$(cut -d' ' -f3 "/proc/$station/stat" 2>/dev/null)" = Z ]; do
        if [ $(($(now_ms) - started)) -gt "$limit" ]; then
            kill -9 "$station"
            thaw
            cat "$tmp/out" "$tmp/err"
            fail "the station did not end within $limit ms"
        fi
        sleep 0.05
    done
    rc=0
    wait "$station" || rc=$?
}

# 1. The server hangs while the station asks it about a new key: Ctrl+C ends the wait within a second.
start_station 100 0
wait_for 'grep -q "OK  issued the key with serial 100" "$tmp/out"'
freeze
"$sim" detach >/dev/null # the next key comes; the station asks the record about it, and waits
sleep 1
t=$(now_ms)
kill -INT "$station"
# The wait ends within a second (the key's line says so); the process then ends, however slowly a sanitizer
# build exits.
until grep -q "STOPPED" "$tmp/out"; do
    [ $(($(now_ms) - t)) -le 1500 ] || { thaw; cat "$tmp/out" "$tmp/err"; fail "case 1: the wait did not end within 1.5 s"; }
    sleep 0.05
done
ended_within "$t" 5000
thaw
[ "$rc" = 130 ] || { cat "$tmp/out" "$tmp/err"; fail "case 1: exit $rc, not 130"; }
grep -q "STOPPED  stopped while waiting for the record: nothing was written to the key with serial 101" "$tmp/out" ||
    { cat "$tmp/out" "$tmp/err"; fail "case 1: the key's line does not say it was stopped while waiting"; }

# 2. The server hangs with nobody at the station: the station does not wait for ever.
start_station 200 0
wait_for 'grep -q "OK  issued the key with serial 200" "$tmp/out"'
freeze
"$sim" detach >/dev/null
t=$(now_ms)
ended_within "$t" 8000
thaw
[ "$rc" = 18 ] || { cat "$tmp/out" "$tmp/err"; fail "case 2: exit $rc, not 18"; }
grep -q "did not answer within 3 s" "$tmp/out" || { cat "$tmp/out" "$tmp/err"; fail "case 2: no word of the time limit"; }

# 3. and 4. A key is being written when the server hangs and Ctrl+C comes: its row is completed as
# interrupted once the server answers again (3), or stays started, and the station says so (4).
for case in 3 4; do
    start_station $((case * 100)) 150
    wait_for '[ "$(psql "SELECT COUNT(*) FROM issued_keys WHERE serial = $((case * 100)) AND result = '"'started'"'")" = 1 ]'
    freeze
    t=$(now_ms)
    kill -INT "$station"
    if [ "$case" = 3 ]; then
        sleep 1
        thaw
    fi
    ended_within "$t" 12000
    thaw
    [ "$rc" = 130 ] || { cat "$tmp/out" "$tmp/err"; fail "case $case: exit $rc, not 130"; }
    result=$(psql "SELECT result FROM issued_keys WHERE serial = $((case * 100))")
    if [ "$case" = 3 ]; then
        [ "$result" = interrupted ] || { cat "$tmp/out" "$tmp/err"; fail "case 3: the row is $result"; }
    else
        [ "$result" = started ] || { cat "$tmp/out" "$tmp/err"; fail "case 4: the row is $result"; }
        grep -q "its row stays started" "$tmp/out" || { cat "$tmp/out" "$tmp/err"; fail "case 4: not said"; }
    fi
done
# 6. The server restarts between two keys: the station makes a new connection by itself and issues the next
# key, as its next run would; nothing fails for it.
"$sim" create --force --memory 32 >/dev/null
"$sim" tray --serials 600,601 --auto-swap >/dev/null
"$sim" latency 0 >/dev/null
"$keravon" --simulated provision "$tmp/station/profile.json" --records "$limited" --loop --settle 20 --count 2 --yes \
    >"$tmp/out" 2>"$tmp/err" &
station=$!
wait_for 'grep -q "OK  issued the key with serial 600" "$tmp/out"'
"${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -m fast -w restart -l "$tmp/pg/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp/socket -c fsync=off" >/dev/null
"$sim" detach >/dev/null
ended_within "$(now_ms)" 15000
[ "$rc" = 0 ] || { cat "$tmp/out" "$tmp/err"; fail "case 6: exit $rc, not 0"; }
grep -q "OK  issued the key with serial 601" "$tmp/out" || { cat "$tmp/out" "$tmp/err"; fail "case 6: 601 not issued"; }
[ "$(psql "SELECT result FROM issued_keys WHERE serial = 601")" = issued ] || fail "case 6: the record does not say 601 is issued"

# 7. The server restarts while a key is being programmed: the station waits for it, completes the key as issued
# once it answers (the key holds exactly what its started row drew), and the line goes on by itself.
restart() { "${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -m fast -w restart -l "$tmp/pg/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp/socket -c fsync=off" >/dev/null; }
"$sim" create --force --memory 32 --serial 700 >/dev/null
"$sim" latency 150 >/dev/null
"$keravon" --simulated --json provision "$tmp/station/profile.json" --records "$limited" --loop --settle 20 --count 2 \
    --yes >"$tmp/out" 2>"$tmp/err" &
station=$!
wait_for '[ "$(psql "SELECT COUNT(*) FROM issued_keys WHERE serial = 700 AND result = '"'started'"'")" = 1 ]'
restart
wait_for 'grep -q "\"serial\":700" "$tmp/out"'
grep -q '"result":"issued"' "$tmp/out" || { cat "$tmp/out" "$tmp/err"; fail "case 7: the key in the restart was not issued"; }
[ "$(psql "SELECT result FROM issued_keys WHERE serial = 700")" = issued ] || fail "case 7: the record does not say 700 is issued"
drawn=$(psql "SELECT drawn FROM issued_keys WHERE serial = 700")
held=$("$sim" show | sed -n 's/^memory *0: \([0-9A-F]*\) \([0-9A-F]*\) .*/\1 \2/p')
[ "$held" = "$(printf '%08X %08X' 700 "${drawn#licence=}")" ] || fail "case 7: the key holds $held, its row drew $drawn"
"$sim" latency 0 >/dev/null
"$sim" create --force --memory 32 --serial 701 >/dev/null
ended_within "$(now_ms)" 15000
[ "$rc" = 0 ] || { cat "$tmp/out" "$tmp/err"; fail "case 7: exit $rc, not 0"; }
grep -q '"serial":701' "$tmp/out" || { cat "$tmp/out" "$tmp/err"; fail "case 7: the line did not go on to 701"; }

# 8. The server stays away longer than the station waits (reconnect_within): the key programmed meanwhile is
# said as what it is, with what to do with it, and the line's exit status is the one its last line gives.
"$sim" create --force --memory 32 --serial 800 >/dev/null
"$sim" latency 150 >/dev/null
"$keravon" --simulated --json provision "$tmp/station/profile.json" --records "$limited&reconnect_within=2" --loop \
    --settle 20 --yes >"$tmp/out" 2>"$tmp/err" &
station=$!
wait_for '[ "$(psql "SELECT COUNT(*) FROM issued_keys WHERE serial = 800 AND result = '"'started'"'")" = 1 ]'
"${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -m fast -w stop >/dev/null
ended_within "$(now_ms)" 20000
last=$(tail -n1 "$tmp/out")
python3 -c '
import json, sys
line = json.loads(sys.argv[1])
assert line["serial"] == 800 and line["result"] == "failed" and line["step"] == "record", line
assert line["advice"] == "put the key back to program it again", line
assert "is programmed and verified, but the record could not be completed" in line["error"], line
assert "did not come back within 2 s" in line["error"], line
assert line["exitCode"] == int(sys.argv[2]), (line["exitCode"], sys.argv[2])
' "$last" "$rc" || { cat "$tmp/out" "$tmp/err"; fail "case 8: the last line does not say what the key is, or is not the exit status $rc"; }
[ "$rc" = 18 ] || fail "case 8: exit $rc, not 18"
"${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -w start -l "$tmp/pg/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp/socket -c fsync=off" >/dev/null
"$sim" latency 0 >/dev/null

# 9. Ctrl+C (Stop) ends a wait for a server that went away at once, whatever is left of the wait.
"$sim" create --force --memory 32 --serial 900 >/dev/null
"$keravon" --simulated provision "$tmp/station/profile.json" --records "$limited" --loop --settle 20 --yes \
    >"$tmp/out" 2>"$tmp/err" &
station=$!
wait_for 'grep -q "OK  issued the key with serial 900" "$tmp/out"'
"${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -m fast -w stop >/dev/null
"$sim" create --force --memory 32 --serial 901 >/dev/null # the next key: the station waits for the record
sleep 1.5
t=$(now_ms)
kill -INT "$station"
until grep -q "STOPPED" "$tmp/out"; do
    [ $(($(now_ms) - t)) -le 1500 ] || { cat "$tmp/out" "$tmp/err"; fail "case 9: the wait did not end within 1.5 s"; }
    sleep 0.05
done
ended_within "$t" 5000
[ "$rc" = 130 ] || { cat "$tmp/out" "$tmp/err"; fail "case 9: exit $rc, not 130"; }
"${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -w start -l "$tmp/pg/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp/socket -c fsync=off" >/dev/null

# 5. The server goes away under a station with --json: standard error holds JSON objects alone, one a line,
# never Qt's own warnings about the lost connection.
"$sim" create --force --memory 32 >/dev/null
"$sim" tray --serials 500,501 --auto-swap >/dev/null
"$sim" latency 0 >/dev/null
"$keravon" --simulated --json provision "$tmp/station/profile.json" --records "$limited&reconnect_within=2" --loop \
    --settle 20 --yes >"$tmp/out" 2>"$tmp/err" &
station=$!
wait_for 'grep -q "\"serial\":500" "$tmp/out"'
"${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -m immediate stop >/dev/null
"$sim" detach >/dev/null
ended_within "$(now_ms)" 15000
[ "$rc" = 18 ] || { cat "$tmp/out" "$tmp/err"; fail "case 5: exit $rc, not 18"; }
python3 -c '
import json, sys
lines = open(sys.argv[1]).read().splitlines()
assert lines, "nothing on stderr"
for line in lines:
    json.loads(line)
' "$tmp/err" || { cat "$tmp/err"; fail "case 5: standard error is not JSON objects alone"; }
grep -q "Unable to free statement" "$tmp/err" && fail "case 5: Qt's warning reached standard error"
echo "postgres_record: no password taken from an address, libpq options passed on; a hung server never held the station; Ctrl+C ended each wait; rows completed or said; a restarted server was taken up again, also with a key in the restart; a server away too long said with the key's advice; a lost server left stderr JSON"
