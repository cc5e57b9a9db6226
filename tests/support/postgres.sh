# Sourced by the PostgreSQL tests: starts a real server (Debian's postgresql, its own data folder in a new
# temporary folder, loopback only) and stops it on exit. Sets tmp, bin, port, url and psql(); `freeze` and
# `thaw` stop and resume every process of the server, as a hung machine would. The server does not flush its
# log to the disk (fsync=off) unless KRV_PG_DURABLE=1 asks for a server as a site runs it.
fail() { echo "$(basename "$0"): $*"; exit 1; }

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -n "$bin" ] && [ -x "$bin/initdb" ] || fail "PostgreSQL is not installed (Debian: postgresql)"
tmp=$(mktemp -d)
chmod 755 "$tmp"
as=()
if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root; Debian's package brings the postgres user.
    id postgres >/dev/null 2>&1 || fail "running as root, and there is no postgres user to run the server"
    as=(runuser -u postgres --)
fi
mkdir -p "$tmp/pg" "$tmp/socket"
[ ${#as[@]} -eq 0 ] || chown postgres "$tmp/pg" "$tmp/socket"
stop_postgres() {
    thaw 2>/dev/null || true
    "${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap stop_postgres EXIT
"${as[@]}" "$bin/initdb" -D "$tmp/pg" -A trust -U keravon >"$tmp/initdb.log" 2>&1 ||
    { cat "$tmp/initdb.log"; fail "initdb failed"; }
# A port below the system's range for outgoing connections (32768 up on Linux), so that no client's socket
# holds it; another test's server may have drawn the same one, and then the next try draws again.
started=
for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 12000))
    if "${as[@]}" "$bin/pg_ctl" -D "$tmp/pg" -l "$tmp/pg/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp/socket $([ "${KRV_PG_DURABLE:-0}" = 1 ] || echo "-c fsync=off")" start >/dev/null; then
        started=1
        break
    fi
    grep -q "Address already in use" "$tmp/pg/server.log" 2>/dev/null || break
done
[ -n "$started" ] || { cat "$tmp/pg/server.log" 2>/dev/null; fail "the PostgreSQL server did not start"; }
"$bin/createdb" -h 127.0.0.1 -p "$port" -U keravon records || fail "cannot create the database"
url="postgresql://keravon@127.0.0.1:$port/records"
psql() { "$bin/psql" -h 127.0.0.1 -p "$port" -U keravon -d records -At -c "$1"; }
server_pids() {
    local main
    main=$(head -n1 "$tmp/pg/postmaster.pid")
    echo "$main" $(pgrep -P "$main")
}
freeze() { kill -STOP $(server_pids); }
thaw() { kill -CONT $(server_pids); }
