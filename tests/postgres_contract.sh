#!/usr/bin/env bash
# The records' contract (tst_records) on a real PostgreSQL server of its own: the same cases as for the
# in-memory record and an SQLite file, run against the server's database.
set -euo pipefail
keravon=$1
contract=$2
source "$(dirname "$0")/support/postgres.sh"
"$keravon" records --records "$url" init >/dev/null || fail "records init failed"
KRV_TEST_RECORD_URL=$url "$contract" || fail "the record on the server breaks the contract"
KRV_TEST_RECORD_URL=$url "$contract" -datatags | grep -q postgresql || fail "the server's cases did not run"
echo "postgres_contract: the record on the server keeps the contract"
