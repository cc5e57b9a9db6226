#!/usr/bin/env bash
# Every command's --help ends with one example of that command and points to the manual page, and every
# example is a command line the parser takes: run as written (on the simulated key, in a folder of its own), it
# may find no key file or no record, but it is never a usage error (exit code 10).
#   help_examples.sh KERAVON SIM_LIBRARY
set -euo pipefail
keravon=$(realpath "$1") library=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KRV_SIM_STATE="$work/key.json" KRV_LIBRARY="$library" HOME="$work/home" LC_ALL=C.UTF-8
mkdir -p "$HOME"
python3 - "$keravon" <<'PY'
import re, shlex, subprocess, sys
keravon = sys.argv[1]
def help_of(path):
    return subprocess.run([keravon, *path, "--help"], capture_output=True, text=True, check=True).stdout
def commands(path):
    text = help_of(path)
    found = [path]
    block = text.split("\nSubcommands:\n", 1)
    if len(block) == 2:
        for line in block[1].splitlines():
            m = re.match(r"  ([a-z][a-z-]*)\s", line)
            if m:
                found += commands(path + [m.group(1)])
            elif line and not line.startswith(" "):
                break
    return found
seen = 0
for path in commands([]):
    text = help_of(path)
    name = " ".join(["keravon"] + path)
    assert "See keravon(1) (man keravon)" in text, f"{name} --help names no manual page"
    m = re.search(r"^Example: (keravon .*)$", text, re.M)
    assert m, f"{name} --help shows no example"
    example = m.group(1)
    words = [w for w in shlex.split(example.split(" > ")[0])[1:]]
    given = [w for w in words if not w.startswith("-") and not re.match(r"^[0-9]|.*[./=]", w)]
    assert given[:len(path)] == path, f"{name}: its example is of another command: {example}"
    r = subprocess.run([keravon, *words], capture_output=True, text=True, timeout=30)
    assert r.returncode != 10, f"{example}: a usage error: {r.stderr.strip()}"
    seen += 1
assert seen >= 30, seen
print(f"help: {seen} commands, each with an example the parser takes and the manual page named")
PY
