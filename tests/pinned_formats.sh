#!/usr/bin/env bash
# The files the tool once wrote still read as they did: tests/data/formats/N holds, for each version of the
# update file, what a round trip made then (made once, by the tool of that time, and never made again): the
# profile and its key files, the record, the key's state before the update, the update, the key's receipt and a
# backup of the key after it. Version 1 was made by the tool before every key had a key of its own (its key
# holds the shared master key), version 2 with an update counter and the key's own slot key. Today's tool must
# apply each update to its key, write byte for byte the receipt the key wrote then, record that receipt, find
# the key equal to its record and to the backup, and read the old profile.
#   pinned_formats.sh KERAVON DATA_FOLDER
set -euo pipefail
keravon=$1
data=$2
fail() { echo "pinned_formats.sh: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for version in 1 2; do
    work=$tmp/$version
    mkdir -p "$work/customer"
    cp "$data/$version"/* "$work/"
    chmod 600 "$work"/*.key # as the issuer keeps them; the repository keeps no modes
    export KRV_SIM_STATE=$work/key.json
    cp "$work/key-before.json" "$KRV_SIM_STATE"
    chmod 600 "$KRV_SIM_STATE"
    cp "$work/9001-1.keravon-update" "$work/customer/"
    # The old profile reads, and names what it did.
    (cd "$work" && "$keravon" --simulated --dry-run provision product-a.json --records issued.sqlite --reissue --yes \
        >/dev/null 2>&1) || fail "version $version: the profile does not read"
    (cd "$work/customer" && "$keravon" --simulated update apply 9001-1.keravon-update --yes >/dev/null) ||
        fail "version $version: the update does not apply"
    cmp "$work/customer/9001-1.keravon-receipt" "$data/$version/9001-1.keravon-receipt" ||
        fail "version $version: the receipt written today differs from the one written then"
    out=$(cd "$work" && "$keravon" --json records --records issued.sqlite receipt --profile product-a.json \
        "$data/$version/9001-1.keravon-receipt") || fail "version $version: the receipt is not recorded: $out"
    grep -q '"written":true' <<<"$out" || fail "version $version: the receipt was not recorded: $out"
    (cd "$work" && "$keravon" --simulated records --records issued.sqlite check >/dev/null) ||
        fail "version $version: the key differs from its record"
    (cd "$work" && "$keravon" --simulated --json restore backup.json --yes >"$tmp/restore") ||
        fail "version $version: the backup does not restore"
    grep -q '"blocks":\[\],"counters":\[\],"productId":false' "$tmp/restore" ||
        fail "version $version: the key is not what the backup holds: $(cat "$tmp/restore")"
done
# A key issued with a licence of version 1 (licence-1: its key's state, the profile, the signing key and its
# public key): its licence still verifies, and today's tool signs the same block, word for word, for that key
# (Ed25519 signs the same words alike).
work=$tmp/licence-1
mkdir -p "$work"
cp "$data/licence-1"/* "$work/"
chmod 600 "$work/licence.key" "$work/key.json"
export KRV_SIM_STATE=$work/key.json
(cd "$work" && "$keravon" --simulated licence show --public-key licence.key.pub >/dev/null) ||
    fail "licence 1: the licence a key holds does not verify"
cp "$work/key.json" "$work/pinned.json"
(cd "$work" && "$keravon" --simulated records --records issued.sqlite init >/dev/null &&
    "$keravon" --simulated --yes provision product-l.json --records issued.sqlite >/dev/null 2>&1) ||
    fail "licence 1: the profile does not issue"
python3 - "$work/pinned.json" "$work/key.json" <<'PY' || fail "licence 1: the block signed today differs from the pinned one"
import json, sys
then, now = (json.load(open(p))["memory"][32:58] for p in sys.argv[1:])
assert then == now and then[0] == 0x4B4C0001, (then[:4], now[:4])
PY
echo "pinned_formats.sh: updates of versions 1 and 2 apply, their receipts are written byte for byte and recorded, old profiles, records and backups read; a licence of version 1 verifies and is signed alike today"
