#!/usr/bin/env bash
# The round trip of docs/updates.md as a new user follows it: the profile and the commands are taken from the
# page itself and run as written, the issuer's in one folder and the customer's in another that holds no key
# file and no record; "sending" a file is copying it. Then the key itself is read: it must hold what the
# update gave it, and the record's updated row must say so. Arguments: DOCS_FILE BIN_DIR SIM_DIR.
set -euo pipefail
page=$1 bin=$2 sim=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bin:$sim:$PATH" KRV_SIM_STATE="$work/key.json" LC_ALL=C.UTF-8
mkdir -p "$work/issuer" "$work/customer/home"
# The page's fenced blocks, in order: json (the profile), then the three sh blocks.
python3 - "$page" "$work" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
blocks = re.findall(r"```(\w+)\n(.*?)```", text, re.S)
json_blocks = [b for lang, b in blocks if lang == "json"]
sh_blocks = [b for lang, b in blocks if lang == "sh"]
assert len(json_blocks) >= 1 and len(sh_blocks) == 3, (len(json_blocks), len(sh_blocks))
open(sys.argv[2] + "/issuer/product-a.json", "w").write(json_blocks[0])
for i, b in enumerate(sh_blocks):
    open(f"{sys.argv[2]}/step{i}.sh", "w").write("set -euo pipefail\n" + b)
PY
# Twice: the second time as a user who has used the simulated key before (a key in its state already).
for round in new used; do
mkdir -p "$work/$round/issuer" "$work/$round/customer/home"
cp "$work/issuer/product-a.json" "$work/$round/issuer/"
(cd "$work/$round/issuer" && bash "$work"/step0.sh)
cp "$work/$round/issuer/9001-1.keravon-update" "$work/$round/customer/"
(cd "$work/$round/customer" && HOME="$work/$round/customer/home" bash "$work"/step1.sh)
if find "$work/$round/customer" -name '*.key' -o -name '*.sqlite' | grep -q .; then
    echo "the customer's folder holds a key file or a record"; exit 1
fi
cp "$work/$round/customer/9001-1.keravon-receipt" "$work/$round/issuer/"
out=$(cd "$work/$round/issuer" && bash "$work"/step2.sh)
echo "$out"
grep -q "the key holds what its last update gave it" <<<"$out"
# The key itself, from the simulator's state file: word 5 and counter 2 hold the update, the update counter
# (7) its number, and the authentication slot a key of its own, derived from the master key as
# docs/updates.md says (worked out here by Python's own HMAC), not the master key.
python3 - "$work/key.json" "$work/$round/issuer/updates.key" <<'PY'
import hashlib, hmac, json, struct, sys
key = json.load(open(sys.argv[1]))
memory = key["memory"]; counters = key["counters"]
assert memory[5] == 555 and memory[6] == 60 and counters[2] == 70 and counters[1] == 6, (memory[:8], counters)
assert counters[7] == 1, counters
master = [int(w, 16) if w.lower().startswith("0x") else int(w, 10) for line in open(sys.argv[2]) if not line.startswith("#") for w in line.split()]
own = hmac.new(struct.pack(">4I", *master), b"keravon-update-key 1" + struct.pack(">I", 9001), hashlib.sha256).digest()[:16]
assert key["key_slots"][2] == list(struct.unpack(">4I", own)), (key["key_slots"][2], master)
assert key["key_slots"][2] != master
PY
rows=$(cd "$work/$round/issuer" && keravon --json records --records issued.sqlite show 9001)
python3 - "$rows" <<'PY'
import json, sys
rows = json.loads(sys.argv[1])["records"]
assert [r["result"] for r in rows] == ["issued", "update-made", "updated"], rows
assert rows[2]["counters"] == [5, 6, 70] and rows[2]["detail"]["update"] == 1, rows[2]
PY
done
echo "update round trip: as docs/updates.md says, the key holds the update and the record its receipt, in a new and in a used state"
