#!/usr/bin/env bash
# examples/check.c as a Windows program, under wine: built against KrvCheck.dll's import library and run beside
# KrvCheck.dll and the simulated KrvW32.dll, on a key whose licence block Python's own Ed25519 signed (the
# Windows build has no provisioning) and whose slot and table keravon.exe made. It starts on the genuine key,
# and refuses a changed word, a licence past its end, no uses left and another slot key.
#   check_example.sh MINGW-CC SOURCE BIN IMPORT-LIBRARY-FOLDER
set -euo pipefail
cc=$1 src=$(realpath "$2") bin=$(realpath "$3") implib=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KRV_SIM_STATE="$work/key.json" WINEDEBUG=-all
fail() { echo "check_example: $*"; exit 1; }
w() { wine "$bin/$1" "${@:2}" | tr -d '\r'; }
w keravon-sim.exe create --force --serial 9001 --product-id 4661 --memory 64 --counters 8 --slots 4 >/dev/null
w keravon.exe licence keygen --out licence.key >/dev/null
w keravon.exe key generate --out genuine.key >/dev/null
cat >product.json <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Product L", "productId": 4661,
 "fields": [{"address": 0, "kind": "serial"}], "slots": [{"slot": 1, "keyFile": "genuine.key"}]}
JSON
w keravon.exe licence table --profile product.json --slot 1 --count 16 -o challenges.h >/dev/null
w keravon.exe --simulated --yes key write --key-file genuine.key --slot 1 >/dev/null
# The block, signed by Python's Ed25519 with the key keravon.exe made: serial 9001, until 2027-06-30.
words=$(python3 - <<'PY'
import datetime, struct
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
seed = bytes.fromhex([l for l in open("licence.key").read().split("\n") if l and not l.startswith("#")][0])
day = (datetime.date(2027, 6, 30) - datetime.date(1970, 1, 1)).days
head = [0x4B4C0001, 26, 9001, 4661, day, 5, 3, 2, 7, 8]
signature = Ed25519PrivateKey.from_private_bytes(seed).sign(b"keravon-licence 1\0" + struct.pack("<10I", *head))
print(" ".join(str(w) for w in head + list(struct.unpack("<16I", signature))))
PY
)
read -r -a block <<<"$words"
w keravon-sim.exe set-word 32 "${block[@]}" >/dev/null
w keravon-sim.exe set-counter 3 5 >/dev/null
w keravon.exe --simulated licence show --public-key licence.key.pub | grep -q "the licence is valid" ||
    fail "keravon.exe does not verify the block Python signed"

"$cc" -std=c99 -Wall -Wextra -Werror -I. -I"$src/src/check" "$src/examples/check.c" -L"$implib" -lKrvCheck -o check.exe
cp "$bin/KrvCheck.dll" "$bin/KrvW32.dll" .
runs() { # CODE TEXT [ARGS]: check.exe exits CODE saying TEXT
    local out code=0
    out=$(wine ./check.exe "${@:3}" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") || code=$?
    [ "$code" -eq "$1" ] || fail "check.exe exits $code, not $1: $out"
    grep -qF "$2" <<<"$out" || fail "check.exe does not say \"$2\": $out"
}
runs 0 "licensed: key 9001, features 5, seats 3, until 2027-06-30; 4 uses left"
runs 10 "the licence has expired" --at "$(date -d 2027-07-01T00:00:00Z +%s)"
w keravon-sim.exe set-word 38 30 >/dev/null
runs 7 "the licence's signature is not the issuer's"
w keravon-sim.exe set-word 38 3 >/dev/null
runs 0 "3 uses left"
w keravon-sim.exe set-counter 3 0 >/dev/null
runs 12 "no uses are left on the key"
w keravon-sim.exe set-counter 3 5 >/dev/null
w keravon.exe --simulated --yes key generate --out other.key --slot 1 >/dev/null
runs 11 "not a genuine key"
echo "check.exe under wine: starts on the genuine key; refuses a changed word, an expired licence, no uses left and another slot key"
