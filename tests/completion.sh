#!/usr/bin/env bash
# keravon's shell completion: every subcommand and option that keravon's own help lists is in each of the
# three scripts, and each script, run by its own shell (bash, zsh, fish), completes commands, subcommands,
# options (a command's own and those of the levels above it, each once) and their values as a person typing
# would meet them: what a check allows, files for a file, the attached key's slots for --slot.
set -euo pipefail
keravon=$1
sim=$2
fail() { echo "completion: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for shell in bash zsh fish; do "$keravon" completion "$shell" >"$tmp/$shell"; done
# The scripts call keravon by name (for the key's slots), as an installed one is found; a simulated key with
# 4 slots is attached.
mkdir "$tmp/bin" && ln -s "$(realpath "$keravon")" "$tmp/bin/keravon"
export PATH="$tmp/bin:$PATH" KRV_SIM_STATE="$tmp/key.json"
"$sim" create --slots 4 >/dev/null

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
        grep -qE -- "-l ${option#--}( |$)" "$tmp/fish" || fail "fish lacks $option of '$p'"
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
# The same line typed in each shell → what it offers, sorted, one line.
zsh_offers() { # zsh through its bash-completion layer, as compinit runs it; compadd prints what it is given
    zsh -f -c 'autoload -U compinit && compinit -u -D; source "$1"; shift
        compadd() { local -a c; c=("${@[${@[(i)-]}+1,-1]}"); (( ${#c} )) && print -rl -- "${c[@]}"; return 0 }
        words=("$@"); CURRENT=$#; PREFIX=${words[CURRENT]}; IPREFIX= QIPREFIX=
        _bash_complete -F _keravon' zsh "$tmp/zsh" "$@" | grep -- "^${@: -1}" | sort | tr '\n' ' ' | sed 's/ $//'
}
fish_offers() { # fish's own completion of the line
    local line="$*"
    fish -c 'source $argv[1]; complete -C $argv[2]' "$tmp/fish" "$line" | cut -f1 | sort | tr '\n' ' ' | sed 's/ $//'
}
bash_offers() { offers "$@" | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//'; }
expect() { # SHELLS, what it must offer, then the words typed (the last one being completed, "" for none)
    local shells=$1 want=$2 got
    shift 2
    for shell in $shells; do
        got=$("${shell}_offers" "$@" || true)
        [ "$got" = "$want" ] || fail "$shell: '$*' offers '$got', not '$want'"
    done
}
all="bash zsh fish"
expect "$all" memory keravon mem
expect "$all" read keravon memory r
expect "$all" --output keravon memory read --ou
expect "$all" --expect-serial keravon memory write x.json --expect
expect "$all" check keravon records --records r.sqlite ch
# After a misspelt command nothing is offered: not the commands again, not another command's options.
expect "$all" "" keravon memroy ""
expect "$all" "" keravon memroy r
expect "$all" "" keravon records lsit ""
expect "$all" "" keravon --json memroy --ou
expect "$all" "csv hex json" keravon memory read --format ""
expect "$all" "de en" keravon --lang ""
expect "$all" "bash fish zsh" keravon completion ""
expect "$all" "0 1 2 3" keravon --simulated key write --slot ""
expect "bash zsh" "" keravon --simulated key write --slot 1 --expect-serial ""
mkdir "$tmp/images" && touch "$tmp/images/a.json" "$tmp/images/b.csv"
expect "$all" "$tmp/images/a.json $tmp/images/b.csv" keravon memory write "$tmp/images/"
expect "$all" "$tmp/images/a.json" keravon memory read --output "$tmp/images/a"
listed=" $(offers keravon records list --) "
[[ $listed == *" --csv "* && $listed == *" --records "* ]] ||
    fail "records list -- does not offer its own and its parent's options: $listed"
[ "$(offers keravon memory read -- | tr ' ' '\n' | grep -c -- '^--help$')" = 1 ] || fail "bash offers --help more than once"
bash -n "$tmp/bash" || fail "the bash script does not parse"
echo "completion: ${#paths[@]} command paths, every option in bash, zsh and fish; each shell completes as typed"
