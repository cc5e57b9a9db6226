#!/usr/bin/env bash
# Every name in every JSON object keravon prints or writes is in the vocabulary table of docs/cli.md. A
# session on the simulated key runs each command that prints JSON (info, the memory, counters and key
# commands, backup and restore, conformance, a provisioned key with its log, the record's list, check and
# report, a field update's make, apply and receipt, a trace, a dry run and errors) and keeps each file it
# writes in JSON (an image, counters, a backup, an update, a receipt, a report); then every member name is
# looked up in the table. An object the table calls "an object from ..." is keyed by data (sequence names,
# slot numbers): its keys are not names. Run with KRV_KEEP=FOLDER to keep what the session wrote. Arguments: CLI_DOC BIN_DIR SIM_DIR.
set -euo pipefail
doc=$(realpath "$1") bin=$(realpath "$2") sim=$(realpath "$3")
work=$(mktemp -d)
trap '[ -n "${KRV_KEEP:-}" ] && cp -r "$work" "$KRV_KEEP"; rm -rf "$work"' EXIT
chmod 700 "$work"
export PATH="$bin:$sim:$PATH" KRV_SIM_STATE="$work/key.json" LC_ALL=C.UTF-8 HOME="$work/home"
mkdir -p "$work/home" "$work/out"
cd "$work"

n=0
# json COMMAND...: the command's standard output (and its standard error, when it fails) kept as JSON.
json() {
    n=$((n + 1))
    if ! keravon --simulated --json "$@" >"out/$n.stdout.json" 2>"out/$n.stderr.json"; then
        [ -s "out/$n.stderr.json" ] || { echo "keravon $*: failed without a JSON error"; exit 1; }
    fi
    echo "keravon --json $*" >"out/$n.command"
}

keravon-sim create --serial 9001 --memory 32 --counters 8 --slots 4 >/dev/null
(echo address,value; for i in $(seq 0 31); do echo "$i,$((i * 10))"; done) > product-a.csv
keravon key generate --out product-a.key >/dev/null
keravon key generate --out updates.key >/dev/null
cat > product-a.json <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Product A", "productId": 4661,
 "memory": {"image": "product-a.csv"},
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 7}],
 "counters": [5, 6, 7], "slots": [{"slot": 1, "keyFile": "product-a.key"}, {"slot": 2, "keyFile": "updates.key"}],
 "authSlot": 2}
JSON

json info
json memory read
json memory read -o image.json
json --dry-run memory write image.json
json --yes memory write image.json
json counters read
json counters read -o counters.json
json --yes counters write counters.json
json --yes product-id set 4660
json --yes key write --slot 3 --key-file product-a.key
json check-value --slot 3
json encrypt --slot 3 1 2
json decrypt --slot 3 1 2
json backup -o backup.json
json --yes restore backup.json
json conformance
json --trace trace.jsonl info
json --trace trace.jsonl memory read
json --trace trace.jsonl counters read
json --trace trace.jsonl --yes key write --slot 3 --key-file product-a.key
json --trace trace.jsonl encrypt --slot 3 1 2
json --trace trace.jsonl --yes counters write counters.json
json --trace trace.jsonl --yes product-id set 4660
json records --records issued.sqlite init
json --yes provision product-a.json --records issued.sqlite --log provision.jsonl --operator "Anna Berg"
json records --records issued.sqlite list
json records --records issued.sqlite show 9001
json records --records issued.sqlite check
json records --records issued.sqlite report --format json -o report.json
json update make 9001 --profile product-a.json --records issued.sqlite --set-counter 2=70 --set-word 5=555
json --yes update apply 9001-1.keravon-update
json records --records issued.sqlite receipt --profile product-a.json 9001-1.keravon-receipt
json --yes provision product-a.json --records issued.sqlite   # refused: issued already
json --dry-run --reissue provision product-a.json --records issued.sqlite
json --dry-run conformance --destructive
json --expect-serial 5 memory read                           # another key attached
keravon-sim detach >/dev/null
json memory read                                              # no key

python3 - "$doc" "$work" <<'PY'
import glob, json, os, re, sys
doc, work = sys.argv[1], sys.argv[2]
text = open(doc, encoding="utf-8").read()
table = text.split("## One vocabulary for every output", 1)[1].split("\n## ", 1)[0]
names, maps = set(), set()
for line in table.splitlines():
    cells = line.split("|")
    if len(cells) < 3 or not cells[1].strip().startswith("`"):
        continue
    row = re.findall(r"`([^`]+)`", cells[1])
    names.update(row)
    meaning = cells[2].strip()
    for name in row:
        if meaning.startswith("an object from") or f"`{name}` is an object from" in meaning:
            maps.add(name)

def documents(path):
    content = open(path, encoding="utf-8").read()
    if not content.strip():
        return []
    try:
        return [json.loads(content)]
    except ValueError:
        return [json.loads(line) for line in content.splitlines() if line.strip()]

seen = {}
def walk(value, where):
    if isinstance(value, dict):
        for key, member in value.items():
            seen.setdefault(key, where)
            if key in maps and isinstance(member, dict):
                for inner in member.values():
                    walk(inner, where)
            else:
                walk(member, where)
    elif isinstance(value, list):
        for item in value:
            walk(item, where)

outputs = sorted(glob.glob(f"{work}/out/*.json"))
files = ["image.json", "counters.json", "backup.json", "report.json", "provision.jsonl", "trace.jsonl",
         "9001-1.keravon-update", "9001-1.keravon-receipt"]
walked = 0
for path in outputs + [f"{work}/{f}" for f in files]:
    where = os.path.basename(path)
    if path.startswith(f"{work}/out/"):
        where = open(path.split(".std")[0] + ".command").read().strip()
    for d in documents(path):
        walk(d, where)
        walked += 1
missing = sorted(k for k in seen if k not in names)
for k in missing:
    print(f"'{k}' (in {seen[k]}) is not in the vocabulary table of docs/cli.md")
assert walked >= 35, walked
if missing:
    sys.exit(1)
print(f"json vocabulary: {len(seen)} names in {walked} outputs and files, every one in the table")
PY
