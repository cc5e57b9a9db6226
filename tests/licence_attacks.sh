#!/usr/bin/env bash
# Licences as the holder of another key of the product meets them, with nothing but keravon and that key: a
# key issued with a licence holds a block that `keravon licence show` verifies, and that Python's own Ed25519
# (python3-cryptography, not this project's code) verifies over the words the simulated key holds; a word of
# it changed with `keravon memory write`, the block copied onto another key, a block signed with another
# signing key, and a key without one are each refused for what they are.
#   licence_attacks.sh KERAVON KERAVON_SIM
set -euo pipefail
keravon=$(realpath "$1") sim=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KRV_SIM_STATE="$work/key.json" LC_ALL=C.UTF-8
fail() { echo "licence_attacks: $*"; exit 1; }
k() { "$keravon" --simulated "$@"; }
"$keravon" licence keygen --out licence.key >/dev/null
"$keravon" licence keygen --out stranger.key >/dev/null
[ "$(stat -c %a licence.key)" = 600 ] || fail "the signing key is not 0600"
profile() { # NAME SIGNING-KEY
    cat >"$1.json" <<JSON
{"format": "keravon-profile", "version": 1, "name": "Product L", "productId": 4661,
 "fields": [{"address": 0, "kind": "serial"}],
 "licence": {"address": 32, "signingKey": "$2", "expires": "2099-12-31", "features": 5, "seats": 3, "words": [7, 8]}}
JSON
}
profile product licence.key
profile forged stranger.key
k records --records issued.sqlite init >/dev/null
issue() { # SERIAL PROFILE
    "$sim" create --force --serial "$1" --memory 64 >/dev/null
    k --yes provision "$2.json" --records issued.sqlite --station "$2" >/dev/null || fail "key $1 was not issued"
}
shows() { # VERDICT EXIT: licence show says the verdict, with the exit code
    local out code=0
    out=$(k --json licence show --public-key licence.key.pub 2>&1) || code=$?
    [ "$code" -eq "$2" ] || fail "licence show exits $code, not $2: $out"
    grep -q "\"verdict\":\"$1\"" <<<"$out" || fail "licence show does not say $1: $out"
}
# Verified independently: the words at 32 the simulated key holds, by Python's own Ed25519.
independently() { # SERIAL [EXPIRES FEATURES SEATS]
    python3 - "$KRV_SIM_STATE" licence.key.pub "$1" "${2:-2099-12-31}" "${3:-5}" "${4:-3}" <<'PY'
import datetime, json, struct, sys
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
memory = json.load(open(sys.argv[1]))["memory"]
key = Ed25519PublicKey.from_public_bytes(bytes.fromhex(open(sys.argv[2]).read().strip()))
block = memory[32:32 + 8 + 2 + 16]
assert block[0] == 0x4B4C0001 and block[1] == 26 and block[2] == int(sys.argv[3]) and block[3] == 4661, block[:8]
day = (datetime.date.fromisoformat(sys.argv[4]) - datetime.date(1970, 1, 1)).days
assert block[4:10] == [day, int(sys.argv[5]), int(sys.argv[6]), 2, 7, 8], block[4:10]
message = b"keravon-licence 1\0" + struct.pack("<10I", *block[:10])
key.verify(struct.pack("<16I", *block[10:]), message)  # raises when it does not verify
PY
}
issue 501 product
shows valid 0
independently 501 || fail "Python's Ed25519 does not verify the block key 501 holds"
# The record keeps the licence's fields, and nothing of the signing key.
k --json records --records issued.sqlite show 501 | python3 -c '
import json, sys
row = json.load(sys.stdin)["records"][-1]
assert row["detail"]["licence"] == {"address": 32, "expires": "2099-12-31", "features": 5, "seats": 3,
                                    "words": [7, 8]}, row["detail"]' || fail "the record does not keep the licence"
secret=$(grep -v '^#' licence.key)
! grep -qa "$secret" issued.sqlite* || fail "the record holds the signing key"
k memory read -o issued.json >/dev/null
# A word of the licence changed (the seats: 3 → 300) with the tool itself.
python3 -c '
import json; m = json.load(open("issued.json")); m["words"][38] = 300; json.dump(m, open("changed.json", "w"))'
k --yes memory write changed.json >/dev/null
shows signature 13
# The block copied onto another key of the product: its memory image written whole to key 502.
issue 502 product
k --yes memory write issued.json --any-key >/dev/null
shows "other serial" 13
# A block signed with another signing key: it verifies with that key alone.
issue 503 forged
shows signature 13
# A key without a licence.
"$sim" create --force --serial 504 --memory 64 >/dev/null
shows "no licence" 13
# The issuer's key file readable by others is refused before anything is written.
chmod 644 licence.key
issue_out=$( ("$sim" create --force --serial 505 --memory 64 >/dev/null; k --yes provision product.json \
    --records issued.sqlite) 2>&1) && fail "a signing key readable by others was used"
grep -q "may be read or changed by group or others" <<<"$issue_out" || fail "the refusal does not say why: $issue_out"
chmod 600 licence.key
# The genuine-key table: the answers it holds are the ones the key itself gives (its own cipher, through
# keravon encrypt), and a key whose slot holds another key answers otherwise, whatever memory it holds.
keravon_key() { "$keravon" key generate --out "$1" >/dev/null; }
keravon_key genuine.key
cat >genuine.json <<JSON
{"format": "keravon-profile", "version": 1, "name": "Product G", "productId": 4662,
 "fields": [{"address": 0, "kind": "serial"}], "slots": [{"slot": 1, "keyFile": "genuine.key"}]}
JSON
"$keravon" licence table --profile genuine.json --slot 1 --count 3 -o challenges.json >/dev/null
"$keravon" licence table --profile genuine.json --slot 1 --count 3 -o challenges.h >/dev/null
[ "$(stat -c %a challenges.json)" = 600 ] || fail "the table is not 0600"
grep -q "keravon_challenges\[3\]\[4\]" challenges.h || fail "the C header has no table of 3"
issue 601 genuine
answers() { # the key's answers to the table's challenges, one line each, and the table's own
    python3 -c '
import json, subprocess, sys
for c0, c1, r0, r1 in json.load(open("challenges.json"))["pairs"]:
    out = json.loads(subprocess.run(sys.argv[1:] + [str(c0), str(c1)], capture_output=True, check=True, text=True).stdout)
    print(out["words"] == [r0, r1])' "$keravon" --simulated --json encrypt --slot 1
}
[ "$(answers | sort -u)" = True ] || fail "the key does not give the table's answers"
k --yes memory read -o genuine-memory.json >/dev/null
"$sim" create --force --serial 601 --memory 64 >/dev/null   # a blank key of the same serial, the memory copied
k --yes memory write genuine-memory.json >/dev/null
k --yes key generate --out other.key --slot 1 >/dev/null
[ "$(answers | sort -u)" = False ] || fail "a key with another slot key gives the genuine answers"

# A licence changed in the field: the issuer's update signs the new block (its words verify by Python's
# Ed25519 on the key), the key's row of the update keeps it, and words of the block are not --set-word's.
(echo address,value; for i in $(seq 0 63); do echo "$i,$i"; done) >image.csv
"$keravon" key generate --out updates.key >/dev/null
cat >field.json <<JSON
{"format": "keravon-profile", "version": 1, "name": "Product F", "productId": 4661,
 "memory": {"image": "image.csv"}, "fields": [{"address": 0, "kind": "serial"}],
 "slots": [{"slot": 2, "keyFile": "updates.key"}], "authSlot": 2, "updateCounter": 7,
 "licence": {"address": 32, "signingKey": "licence.key", "expires": "2026-12-31", "features": 5, "seats": 3, "words": [7, 8]}}
JSON
"$sim" create --force --serial 701 --memory 64 --counters 8 --slots 4 >/dev/null
k --yes provision field.json --records issued.sqlite >/dev/null || fail "key 701 was not issued"
shows expired 13
k update make 701 --profile field.json --records issued.sqlite --licence-features 7 --set-word 40=1 2>/dev/null &&
    fail "--set-word changed a word of the licence"
k update make 701 --profile field.json --records issued.sqlite --licence-expires 2098-01-31 --licence-seats 4 \
    >/dev/null || fail "the licence update was not made"
k --yes update apply 701-1.keravon-update >/dev/null || fail "the licence update was not applied"
shows valid 0
independently 701 2098-01-31 5 4 || fail "Python's Ed25519 does not verify the updated block of key 701"
k records --records issued.sqlite receipt --profile field.json 701-1.keravon-receipt >/dev/null
k --json records --records issued.sqlite show 701 | python3 -c '
import json, sys
rows = {r["result"]: r for r in json.load(sys.stdin)["records"]}
want = {"address": 32, "expires": "2098-01-31", "features": 5, "seats": 4, "words": [7, 8]}
assert rows["update-made"]["detail"]["licence"] == want and rows["updated"]["detail"]["licence"] == want, rows' ||
    fail "the record does not keep the updated licence"
# The update of another profile's licence, or of a key whose licence the record cannot tell, is refused.
k update make 501 --profile product.json --records issued.sqlite --licence-seats 9 2>/dev/null &&
    fail "an update of a key the profile cannot update was made"

# The report counts the keys by the licence they were issued with.
k --json records --records issued.sqlite report --format json | python3 -c '
import json, sys
licences = json.load(sys.stdin)["licences"]
assert licences == [{"name": "", "keys": 1, "issued": 1},  # key 601, of a profile without a licence
                    {"name": "until 2026-12-31, features 5, seats 3", "keys": 1, "issued": 1},
                    {"name": "until 2099-12-31, features 5, seats 3", "keys": 3, "issued": 3}], licences' ||
    fail "the report does not count the keys by licence"
echo "licence: issued and verified (also by Python's Ed25519); a changed word, a copied block, another signer and no block are refused; the genuine-key table holds the key's own answers, and a copy with another slot key fails it; the issuer's update extends a licence"
