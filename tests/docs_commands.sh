#!/usr/bin/env bash
# The commands of every page as a newcomer meets them: each page's shell blocks run as written, in order, in a
# folder of their own, first in a new HOME, then again in the HOME they used (a simulated key, a record, a
# station's settings left from the first time). A block marked `<!-- not run here: WHY -->` on the line before
# it is left out, with its reason (it builds or installs the project, needs the key maker's library, or runs
# until Ctrl+C). `build/` in a block is the build tree, `examples/` the source tree's; `keravon`, `keravon-sim` and `keravon-station` are the
# built programs, and the attached key is the simulated one. Arguments: SOURCE_DIR BUILD_DIR.
set -euo pipefail
source_dir=$(realpath "$1") build_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
for program in src/keravon keysim/keravon-sim src/keravon-station; do ln -s "$build_dir/$program" "$work/bin/"; done
# shellcheck source=support/check_runtime.sh
. "$(dirname "$0")/support/check_runtime.sh"
check_runtime_shims "$work/bin"
python3 - "$source_dir" "$work" <<'PY'
import os, re, sys
source, work = sys.argv[1], sys.argv[2]
pages = ["README.md", "docs/cli.md", "docs/provisioning.md", "docs/simulated-key.md", "docs/device-library.md",
         "docs/updates.md", "docs/licences.md", "docs/benchmarks.md"]
for page in pages:
    text = open(os.path.join(source, page)).read()
    blocks, skipped = [], []
    for m in re.finditer(r"(?:<!-- not run here: ([^>]*) -->\n)?```(\w*)\n(.*?)```", text, re.S):
        why, lang, body = m.groups()
        if lang != "sh":
            continue
        (skipped if why else blocks).append((why, body))
    name = page.replace("/", "_")
    # One shell for the page, as a person types its blocks into one terminal: each block said before it runs.
    script = "set -euo pipefail\n"
    for i, (_, body) in enumerate(blocks):
        script += f"echo '### block {i + 1} of {page}' >&2\n" + body
    open(f"{work}/{name}.sh", "w").write(script)
    # The JSON a page shows is the file its commands use, named (`name.json`) in the sentence before it.
    for m in re.finditer(r"```json\n(.*?)```", text, re.S):
        named = re.findall(r"`([\w.-]+\.json)`", text[max(0, m.start() - 400):m.start()])
        if named:
            open(f"{work}/{name}.files", "a").write(named[-1] + "\n")
            open(f"{work}/{name}.{named[-1]}", "w").write(m.group(1))
    print(f"{page}: {len(blocks)} blocks run, {len(skipped)} not run here: " + "; ".join(w for w, _ in skipped))
PY
run_pages() { # HOME-KIND
    for page in "${pages[@]}"; do
        dir="$work/$1/$page"
        mkdir -p "$dir"
        ln -s "$build_dir" "$dir/build"
        ln -s "$source_dir/examples" "$dir/examples"
        if [ -f "$work/$page.files" ]; then
            while read -r file; do cp "$work/$page.$file" "$dir/$file"; done <"$work/$page.files"
        fi
        if ! out=$(cd "$dir" && bash "$work/$page.sh" 2>&1); then
            echo "docs: in a $1 HOME, $page failed:"
            echo "$out" | tail -n 30
            exit 1
        fi
    done
}
pages=(README.md docs_cli.md docs_provisioning.md docs_simulated-key.md docs_device-library.md docs_updates.md
       docs_licences.md docs_benchmarks.md)
export HOME="$work/home" PATH="$work/bin:$PATH" LC_ALL=C.UTF-8
# The key attached is the simulated one, as a key maker's library on the system's path would be.
export KRV_LIBRARY="$build_dir/keysim/libKrvW32.so.1"
unset KRV_SIM_STATE XDG_DATA_HOME XDG_STATE_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
run_pages new
run_pages used
echo "docs: every page's commands ran as written, in a new HOME and in a used one"
