#!/usr/bin/env bash
# The files the tool once wrote still read as they did: tests/data/formats/N holds, for each version of the
# update file, what a round trip made then (made once, by the tool of that time, and never made again): the
# profile and its key files, the record, the key's state before the update, the update, the key's receipt and a
# backup of the key after it. Version 1 was made by the tool before every key had a key of its own (its key
# holds the shared master key), version 2 with an update counter and the key's own slot key. Today's tool must
# apply each update to its key, write byte for byte the receipt the key wrote then, record that receipt, find
# the key equal to its record and to the backup, and read the old profile.
#   pinned_formats.sh KERAVON DATA_FOLDER KERAVON_SIM
set -euo pipefail
keravon=$1
data=$2
sim=$3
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
# Challenge tables of version 1 (challenges-1: the slot's key file, its profile, a table as JSON and as a C
# header): each pair is still the key's own answer, through keravon encrypt, and today's table has the same form.
work=$tmp/challenges-1
mkdir -p "$work"
cp "$data/challenges-1"/* "$work/"
chmod 600 "$work/genuine.key"
export KRV_SIM_STATE=$work/key.json
(cd "$work" && "$sim" create --force --serial 701 --slots 4 >/dev/null &&
    "$keravon" --simulated --yes key write --slot 1 --key-file genuine.key >/dev/null &&
    "$keravon" licence table --profile product-g.json --slot 1 --count 2 -o today.json >/dev/null) ||
    fail "challenges 1: the key or today's table cannot be made"
python3 - "$work" "$keravon" <<'PY' || fail "challenges 1: a pinned pair is not the key's answer, or today's table has another form"
import json, re, subprocess, sys
work, keravon = sys.argv[1:]
table = json.load(open(f"{work}/challenges.json"))
header = open(f"{work}/challenges.h").read()
assert re.search(r"#define KERAVON_CHALLENGE_SLOT 1\b", header) and re.search(r"#define KERAVON_CHALLENGE_COUNT 4\b", header)
rows = table["pairs"] + [[int(w, 16) for w in r] for r in re.findall(r"\{0x(\w+)u, 0x(\w+)u, 0x(\w+)u, 0x(\w+)u\}", header)]
assert len(rows) == 8, rows
for c0, c1, r0, r1 in rows:
    out = subprocess.run([keravon, "--simulated", "--json", "encrypt", "--slot", "1", str(c0), str(c1)],
                         capture_output=True, check=True, text=True, cwd=work).stdout
    assert json.loads(out)["words"] == [r0, r1], (c0, c1, out)
today = json.load(open(f"{work}/today.json"))
assert today.keys() == table.keys() and {k: today[k] for k in today if k != "pairs"} == \
    {k: table[k] for k in table if k != "pairs"}, (today, table)
PY
echo "pinned_formats.sh: updates of versions 1 and 2 apply, their receipts are written byte for byte and recorded, old profiles, records and backups read; a licence of version 1 verifies and is signed alike today; a challenge table of version 1 holds the key's answers"
