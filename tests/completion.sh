#!/usr/bin/env bash
# keravon's shell completion: every subcommand and option that keravon's own help lists is in each of the
# three scripts, and the bash script completes commands, subcommands and options (a command's own and those
# of the levels above it) as a person typing would meet them.
set -euo pipefail
keravon=$1
fail() { echo "completion: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for shell in bash zsh fish; do "$keravon" completion "$shell" >"$tmp/$shell"; done

# Every command path, from the help's own SUBCOMMANDS lists, and every option of each.
paths=("")
for ((i = 0; i < ${#paths[@]}; i++)); do
    p=${paths[i]}
    help=$("$keravon" $p --help)
    for sub in $(printf '%s\n' "$help" | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}'); do
        paths+=("${p:+$p }$sub")
    done
    for option in $(printf '%s\n' "$help" | grep -oE '^ +(-[a-zA-Z],)?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
        for shell in bash zsh; do grep -q -- " $option\| \"$option\|\"$option" "$tmp/$shell" ||
            grep -q -- "$option" "$tmp/$shell" || fail "$shell lacks $option of '$p'"; done
        grep -q -- "-l ${option#--}\$" "$tmp/fish" || fail "fish lacks $option of '$p'"
    done
done
for p in "${paths[@]:1}"; do
    last=${p##* }
    for shell in bash zsh fish; do grep -qw -- "$last" "$tmp/$shell" || fail "$shell lacks the command '$p'"; done
done
[ ${#paths[@]} -gt 15 ] || fail "only ${#paths[@]} command paths were found in the help"

# The bash script at work: what it offers after each line typed so far.
source "$tmp/bash"
offers() { # the words typed (the last one being completed) → the offers, one line
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _keravon
    echo "${COMPREPLY[*]}"
}
[ "$(offers keravon mem)" = memory ] || fail "keravon mem -> '$(offers keravon mem)'"
[ "$(offers keravon memory r)" = read ] || fail "keravon memory r -> '$(offers keravon memory r)'"
[ "$(offers keravon memory read --ou)" = --output ] || fail "memory read --ou -> '$(offers keravon memory read --ou)'"
[ "$(offers keravon memory write x.json --expect)" = --expect-serial ] || fail "a global option is not offered"
[ "$(offers keravon records --records r.sqlite ch)" = check ] || fail "records ... ch -> '$(offers keravon records --records r.sqlite ch)'"
case " $(offers keravon records list --) " in *" --csv "*" --records "*|*" --records "*" --csv "*) ;;
    *) fail "records list -- does not offer its own and its parent's options" ;; esac
bash -n "$tmp/bash" || fail "the bash script does not parse"
echo "completion: ${#paths[@]} command paths, every option in bash, zsh and fish; bash completes as typed"
