#!/usr/bin/env bash
# The record's report in a real browser. A test record is made by keravon provision on the simulated key:
# two stations, failures at two steps, a key interrupted by Ctrl+C. Its report (`records report`) is opened
# in headless Chromium with no network: it must load with no console message and no request leaving the
# file, every chart must be drawn (pixels painted) from the numbers of `--format json`, and every figure in
# its tables must be the JSON's. The English and the German page are checked by tools nobody here wrote:
# html-validate (its recommended rules) on the file, axe-core in the same Chromium; either finding anything
# fails the test. A screenshot is left in SHOT_DIR. Arguments: BIN_DIR SIM_DIR SHOT_DIR.
set -euo pipefail
bin=$(realpath "$1") sim=$(realpath "$2") shots=$(realpath -m "$3")
tools=$(realpath "$(dirname "$0")/tools/node_modules")
for tool in axe-core/axe.min.js html-validate/bin/html-validate.mjs; do
    [ -f "$tools/$tool" ] || { echo "$tools/$tool is missing: scripts/deps.sh --test-tools installs it"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$bin:$sim:$PATH" KRV_SIM_STATE="$work/key.json" LC_ALL=C.UTF-8
cd "$work"
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed (Debian's chromium)"; exit 1; }

(echo address,value; for i in $(seq 0 31); do echo "$i,$i"; done) > a.csv
keravon key generate --out a.key >/dev/null
cat > a.json <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Product A", "productId": 4661,
 "memory": {"image": "a.csv"},
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1000}],
 "counters": [5, 6, 7], "slots": [{"slot": 1, "keyFile": "a.key"}]}
JSON
keravon records --records r.sqlite init >/dev/null
key() { keravon-sim create --force --serial "$1" --memory 32 --counters 8 --slots 4 >/dev/null; }
issue() { keravon --simulated --yes provision a.json --records r.sqlite --station "$1" --lot "L-${1: -1}" --operator "Op ${1: -1}" >/dev/null 2>&1 || true; }
for s in 101 102 103 104 105; do key $s; issue "Station A"; done
for s in 201 202 203; do key $s; issue "Station B"; done
key 301; keravon-sim fault add KrvWriteCounter 3 >/dev/null; issue "Station B"   # fails writing counters
key 302; keravon-sim fault add KrvReadData 8 >/dev/null; issue "Station A"       # fails verifying memory
key 303; keravon-sim fault add KrvReadData 8 >/dev/null; issue "Station A"
key 401; keravon-sim latency 150 >/dev/null
keravon --simulated --yes provision a.json --records r.sqlite --station "Station B" >/dev/null 2>&1 &
sleep 1.5; kill -INT $! ; wait $! || true                                          # interrupted by Ctrl+C

keravon records --records r.sqlite report --format json -o figures.json >/dev/null
keravon records --records r.sqlite report -o report.html >/dev/null
keravon --lang de records --records r.sqlite report -o bericht.html >/dev/null
grep -q '<html lang="de">' bericht.html || { echo "keravon --lang de wrote a page that is not German"; exit 1; }

# html-validate's recommended rules, on both pages as written.
node "$tools/html-validate/bin/html-validate.mjs" report.html bericht.html

# axe-core in Chromium: a copy of each page runs it once the page has loaded, and writes what it found into
# an element of its own that the dumped page is read for.
axe() {
    python3 - "$1" "$tools/axe-core/axe.min.js" "$2" <<'PY'
import sys
page, axe, out = sys.argv[1:4]
html = open(page, encoding="utf-8").read()
runner = ("<script>" + open(axe, encoding="utf-8").read() + "</script><script>"
          "window.addEventListener('load', function () { axe.run(document).then(function (r) {"
          " var p = document.createElement('pre'); p.id = 'axe-result';"
          " p.textContent = JSON.stringify(r.violations.map(function (v) {"
          "  return {id: v.id, nodes: v.nodes.map(function (n) { return n.target.join(' '); })}; }));"
          " document.documentElement.appendChild(p); }); });</script>")
assert html.count("</body>") == 1
open(out, "w", encoding="utf-8").write(html.replace("</body>", runner + "</body>"))
PY
}

flags=(--headless=new --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --disable-quic --disable-extensions --user-data-dir="$work/profile" --enable-logging=stderr
       --v=0 --virtual-time-budget=5000 --window-size=1100,2600)
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
"$browser" "${flags[@]}" --log-net-log="$work/netlog.json" --dump-dom "file://$work/report.html" \
    >"$work/dom.html" 2>"$work/console.log"
"$browser" "${flags[@]}" --screenshot="$work/report.png" "file://$work/report.html" >/dev/null 2>&1
for page in report bericht; do
    axe "$page.html" "$page-axe.html"
    "$browser" "${flags[@]}" --virtual-time-budget=20000 --dump-dom "file://$work/$page-axe.html" \
        >"$work/$page-axe-dom.html" 2>/dev/null
    found=$(python3 -c 'import re, sys, html; m = re.search(r"<pre id=\"axe-result\">(.*?)</pre>", open(sys.argv[1]).read(), re.S)
print(html.unescape(m.group(1)) if m else "axe-core did not run")' "$work/$page-axe-dom.html")
    [ "$found" = "[]" ] || { echo "axe-core on $page.html: $found"; exit 1; }
done
mkdir -p "$shots" && cp "$work/report.png" "$shots/report.png"

python3 - "$work" <<'PY'
import json, re, sys
from html.parser import HTMLParser
work = sys.argv[1]
figures = json.load(open(f"{work}/figures.json"))
# The record is what the script made: two stations, failures at two steps, one interrupted key.
assert figures["results"] == {"issued": 8, "failed": 3, "interrupted": 1}, figures["results"]
steps = {f["step"]: f["keys"] for f in figures["failuresByStep"]}
assert steps.get("write counters") == 1 and steps.get("verify memory") == 2, steps
# Each key not issued is counted under what the station advised for it; the interrupted one goes back in.
advice = {f["advice"]: f["keys"] for f in figures["failuresByAdvice"]}
assert sum(advice.values()) == 4 and advice.get("put back", 0) >= 1 and "-" not in advice, advice
assert figures["stations"] == ["Station A", "Station B"], figures["stations"]
# Each key's lot is recorded: the keys of each lot and those issued (the interrupted key ran without a lot).
lots = {l["name"]: (l["keys"], l["issued"]) for l in figures["lots"]}
assert lots == {"": (1, 0), "L-A": (7, 5), "L-B": (4, 3)}, lots
console = [l for l in open(f"{work}/console.log") if "CONSOLE" in l]
assert not console, "console messages: " + "".join(console)
# No request left the file: every request the page made (Chromium's own carry "not an origin") is the page.
log = json.load(open(f"{work}/netlog.json"))
start = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
made = [e["params"] for e in log["events"] if e["type"] == start and "url" in e.get("params", {})]
page = [p["url"] for p in made if p.get("initiator") != "not an origin"]
assert made, "the network log saw no request at all: it cannot tell"
outside = [u for u in page if u != f"file://{work}/report.html"]
assert not outside, "requests: %s" % outside

class Dom(HTMLParser):
    def __init__(self):
        super().__init__(); self.canvases = {}; self.cells = {}; self.body = {}; self.figure = None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "canvas": self.canvases[a["id"]] = a
        if tag == "body": self.body = a
        if "data-figure" in a: self.figure = a["data-figure"]; self.cells[self.figure] = ""
    def handle_data(self, data):
        if self.figure: self.cells[self.figure] += data
    def handle_endtag(self, tag):
        if tag in ("td", "span"): self.figure = None
dom = Dom(); dom.feed(open(f"{work}/dom.html").read())
assert dom.body.get("data-charts") == "drawn", "the charts' script did not end"
sums = {
    "per-period": sum(sum(v) for v in figures["issuedPerPeriod"].values()),
    "by-step": sum(f["keys"] for f in figures["failuresByStep"]),
    "by-advice": sum(f["keys"] for f in figures["failuresByAdvice"]),
    "by-code": sum(f["keys"] for f in figures["failuresByCode"]),
    "time-per-key": sum(b["keys"] for b in figures["timePerKey"]["bins"]),
}
assert sums["per-period"] == 8 and sums["time-per-key"] == 8 and sums["by-step"] == 4 and sums["by-code"] == 3, sums
assert sums["by-advice"] == 4, sums
for chart, total in sums.items():
    c = dom.canvases[chart]
    assert int(c["data-values"]) == total, (chart, c["data-values"], total)
    assert int(c["data-painted"]) > 2000, (chart, "not drawn", c["data-painted"])
def figure(path):
    value = figures
    for part in path.split("."):
        if isinstance(value, list):
            value = next(v for v in value
                         if v.get("step", v.get("advice", v.get("name", str(v.get("code"))))) == part)
            if part == path.split(".")[-1]:
                value = value.get("keys", value)
        else:
            value = value[part] if part in value else value[int(part)]
    return value
checked = 0
for path, text in dom.cells.items():
    shown = text.strip()
    if path in ("yield", "firstPassYield"):
        assert shown == "%.1f %%" % (figures[path] * 100), (path, shown)
    elif path == "timePerKey.medianSeconds":
        assert abs(float(shown) - figures["timePerKey"]["medianSeconds"]) < 0.01, (path, shown)
    elif path.startswith("results."):
        assert int(shown) == figures["results"].get(path.split(".")[1], 0), (path, shown)
    else:
        assert int(shown) == figure(path), (path, shown, figure(path))
    checked += 1
assert checked >= 15, checked
# The German page is German: the steps and results in German, numbers with a decimal comma, the period in
# words, and no English step left.
german = open(f"{work}/bericht.html", encoding="utf-8").read()
for word in ("Speicher prüfen", "Zähler schreiben", "fehlgeschlagen", "Ortszeit", "Laufzeit", "Bediener"):
    assert word in german, word
assert re.search(r'data-figure="yield">\d+,\d %<', german), "the German yield"
for english in (">verify memory<", ">write counters<", ">failed<"):
    assert english not in german, english
# The figures a line manager asks for: rates over running time, by operator, first-pass yield, what to set
# aside, codes with their meaning.
assert figures["firstPassKeys"] <= figures["issuedKeys"] <= figures["programmedKeys"], figures
assert all(r["runningSeconds"] > 0 for r in figures["running"]), figures["running"]
assert {o["name"] for o in figures["operators"]} >= {"Op A", "Op B"}, figures["operators"]
assert figures["setAside"], figures["setAside"]
assert all(c["code"] != 0 and c["meaning"] for c in figures["failuresByCode"]), figures["failuresByCode"]
print("report: %d figures in the page equal --format json; %d charts drawn; no console message, no request; "
      "html-validate and axe-core find nothing on the English and German pages" % (checked, len(sums)))
PY
