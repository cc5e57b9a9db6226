// The three shells' completion scripts from one walk over the command tree: subcommands, options (a level's
// own and those of the levels above it), and what follows an option or a command: the values its check
// allows ("json hex csv"), files for a FILE, PATH or WHERE, the attached key's slots for --slot, else nothing.
#include "cli/Completion.hpp"

#include "engine/ExitCodes.hpp"
#include "text/Speech.hpp"

#include <CLI/CLI.hpp>

#include <iostream>

#include <algorithm>
#include <vector>

namespace cli {

using text::say;

namespace {

// What may follow an option or take a command's positional place.
struct Values {
    // Decides how the rest is read: words is filled for Words alone and stays empty for the other
    // kinds.
    enum class Kind { None, Words, Files, Slots } kind = Kind::None;
    std::vector<std::string> words;
};

struct Option {
    // With their dashes on, since the scripts compare these names with the words as typed.
    std::vector<std::string> names; // "--output", "-o"
    bool takesValue = false;
    Values values;
};

// One level of the command tree, flattened so that the script writers can loop over a plain list
// instead of recursing.
struct Command {
    // The key of this level in each script's tables. The scripts rebuild the same string from the
    // typed words, joined by single spaces, so both sides must spell it alike.
    std::string path; // "keravon", "keravon memory read"
    std::vector<std::string> subcommands;
    std::vector<Option> options;
    Values positional; // what its first positional takes, if it has one
};

// The values a check allows, from its description ("TEXT:{en,de}"); files for a file's type; slots for --slot.
Values valuesOf(const CLI::Option& option)
{
    // Starts as None, which is what an option gets when none of the tests below match.
    Values v;
    const std::string type = option.get_type_name();
    const size_t open = type.find('{');
    // Without an opening brace, open is npos and this search finds nothing either, so a type
    // without a list falls through to the other tests.
    const size_t close = type.find('}', open);
    if (open != std::string::npos && close != std::string::npos) {
        v.kind = Values::Kind::Words;
        std::string list = type.substr(open + 1, close - open - 1);
        // The min turns "no more commas" into the end of the list, so the last word needs no case
        // of its own. For "en,de" (size 5) the first comma is at 2 and gives "en"; from 3 none is
        // found, so 5 is used and gives "de"; then at is 6 and the loop ends.
        for (size_t at = 0; at <= list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            v.words.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
    } else if (option.get_lnames() == std::vector<std::string>{"slot"}) {
        // The long names must be exactly this one; short names play no part in the test.
        v.kind = Values::Kind::Slots;
    } else if (type.rfind("FILE", 0) == 0 || type.rfind("PATH", 0) == 0 || type.rfind("WHERE", 0) == 0 ||
               option.get_name() == "FILE" || option.get_name() == "PROFILE") {
        // Tested after the braces, so a type that lists its values offers those even if it begins
        // with one of these words.
        v.kind = Values::Kind::Files;
    }
    return v;
}

// Appends this level and then, depth first, those below it. The path grows by one name per call:
// "keravon", "keravon memory", "keravon memory read".
void walk(const CLI::App& app, const std::string& path, std::vector<Command>& out)
{
    Command c;
    c.path = path;
    // The filter makes CLI11 list what is defined; get_subcommands without an argument returns
    // only the subcommands parsed on the current command line. The parameter is auto so that one
    // lambda serves both subcommands and options.
    const auto all = [](const auto*) { return true; };
    for (const CLI::App* sub : app.get_subcommands(all))
        c.subcommands.push_back(sub->get_name());
    for (const CLI::Option* option : app.get_options(all)) {
        if (option->get_positional()) {
            // A later positional is looked at only while the earlier ones had nothing to offer;
            // the first with a kind other than None stays.
            if (c.positional.kind == Values::Kind::None)
                c.positional = valuesOf(*option);
            continue;
        }
        Option o;
        for (const std::string& name : option->get_lnames())
            o.names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            o.names.push_back("-" + name);
        // A flag expects no items, so its maximum is 0 and the word after it is read as a normal
        // word.
        o.takesValue = option->get_items_expected_max() > 0;
        if (o.takesValue)
            o.values = valuesOf(*option);
        c.options.push_back(o);
    }
    out.push_back(c);
    for (const CLI::App* sub : app.get_subcommands(all))
        walk(*sub, path + " " + sub->get_name(), out);
}

// The scripts split this text at spaces again, so no word may contain one. An empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

// How a script names what follows: the words themselves, or <files>, <slots>, <none>.
std::string valuesWord(const Values& v)
{
    // The markers must match the patterns of the case at the end of the bash script. None also
    // gets a visible marker, because that script recognises an option that takes a value by its
    // entry being non-empty.
    switch (v.kind) {
    case Values::Kind::Words:
        return joined(v.words);
    case Values::Kind::Files:
        return "<files>";
    case Values::Kind::Slots:
        return "<slots>";
    case Values::Kind::None:
        break;
    }
    return "<none>";
}

std::string bash(const std::vector<Command>& commands)
{
    std::string s = "# bash completion for keravon, written by `keravon completion bash`.\n"
                    "_keravon() {\n"
                    "    local -A subcommands=(\n";
    for (const Command& c : commands)
        s += "        [\"" + c.path + "\"]=\"" + joined(c.subcommands) + "\"\n";
    s += "    )\n    local -A options=(\n";
    for (const Command& c : commands) {
        std::vector<std::string> names;
        for (const Option& o : c.options)
            names.insert(names.end(), o.names.begin(), o.names.end());
        s += "        [\"" + c.path + "\"]=\"" + joined(names) + "\"\n";
    }
    s += "    )\n    local -A values=(\n";
    for (const Command& c : commands) {
        for (const Option& o : c.options) {
            for (const std::string& name : o.names) {
                if (o.takesValue)
                    s += "        [\"" + c.path + " " + name + "\"]=\"" + valuesWord(o.values) + "\"\n";
            }
        }
        if (c.positional.kind != Values::Kind::None)
            s += "        [\"" + c.path + "\"]=\"" + valuesWord(c.positional) + "\"\n";
    }
    s += R"SH(    )
    # The command's level is the words so far that name subcommands, one level after the other; an option's
    # value is no subcommand. (zsh runs this too: no "path", which is zsh's own, and keys given by a name.)
    local level=keravon word= i prefix= k= taking= key=() levels=(keravon)
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $taking ]]; then
            taking=
            continue
        fi
        if [[ $word == -* ]]; then
            for prefix in "${levels[@]}"; do
                k="$prefix $word"
                [[ -n ${values[$k]:-} ]] && taking=1
            done
            [[ $word == --simulated || $word == --library ]] && key+=("$word")
            [[ $word == --library ]] && key+=("${COMP_WORDS[i + 1]}")
            continue
        fi
        k=$level
        if [[ " ${subcommands[$k]:-} " == *" $word "* ]]; then
            level="$level $word"
            levels+=("$level")
        elif [[ -n ${subcommands[$k]:-} ]]; then
            # A word where a command was to come that names none (misspelt): nothing fits after it.
            COMPREPLY=()
            return
        fi
    done
    local current=${COMP_WORDS[COMP_CWORD]} before=${COMP_WORDS[COMP_CWORD - 1]} what= words=
    k=$level
    if [[ -n $taking ]]; then
        # What follows the option: the values of the level that defines it.
        for prefix in "${levels[@]}"; do
            k="$prefix $before"
            what=${values[$k]:-$what}
        done
    elif [[ $current == -* ]]; then
        # A command's own options, and those of every level above it, each once.
        for prefix in "${levels[@]}"; do
            for word in $(echo ${options[$prefix]:-}); do
                [[ " $words " == *" $word "* ]] || words+=" $word"
            done
        done
        COMPREPLY=($(compgen -W "$words" -- "$current"))
        return
    elif [[ -n ${subcommands[$k]:-} ]]; then
        COMPREPLY=($(compgen -W "${subcommands[$k]}" -- "$current"))
        return
    else
        what=${values[$k]:-<none>}
    fi
    case $what in
    "<files>") compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$current")) ;;
    "<slots>")
        local count
        count=$(keravon "${key[@]}" --json info 2>/dev/null | grep -o '"keySlotCount":[0-9]*' | grep -o '[0-9]*$')
        [[ -n $count && $count -gt 0 ]] && COMPREPLY=($(compgen -W "$(seq 0 $((count - 1)))" -- "$current")) ;;
    "<none>" | "") COMPREPLY=() ;;
    *) COMPREPLY=($(compgen -W "$what" -- "$current")) ;;
    esac
}
complete -F _keravon keravon
)SH";
    return s;
}

// The names of a level's options that take a value.
std::vector<std::string> takingValues(const Command& c)
{
    // Long and short names both go in, since either may be the word typed before the value.
    std::vector<std::string> taking;
    for (const Option& o : c.options) {
        if (o.takesValue)
            taking.insert(taking.end(), o.names.begin(), o.names.end());
    }
    return taking;
}

// What fish offers after an option or in a command's positional place.
std::string fishFollows(const Values& v)
{
    // In fish, -x means a value is required and files are not offered; -r only requires the value,
    // and -F brings files back despite the general -f that fish() writes. The single quotes around
    // __keravon_slots delay the call until completion is asked for.
    switch (v.kind) {
    case Values::Kind::Words:
        return " -x -a '" + joined(v.words) + "'";
    case Values::Kind::Files:
        return " -r -F";
    case Values::Kind::Slots:
        return " -x -a '(__keravon_slots)'";
    case Values::Kind::None:
        break;
    }
    return " -x";
}

// One level's complete lines: its subcommands, its positional's values, its options (for it and below).
std::string fishLines(const Command& c)
{
    std::string s;
    // The path sits in double quotes inside the single-quoted condition, so that its spaces do not
    // split it into several arguments.
    const std::string is = " -n '__keravon_is \"" + c.path + "\"'";
    // The top level needs no condition, as each path begins with it.
    const std::string in = c.path == "keravon" ? "" : " -n '__keravon_in \"" + c.path + "\"'";
    if (!c.subcommands.empty())
        s += "complete -c keravon" + is + " -a '" + joined(c.subcommands) + "'\n";
    // Where a level has subcommands, they are offered instead of the positional's values, the same
    // preference as in the bash script.
    if (c.positional.kind != Values::Kind::None && c.subcommands.empty())
        s += "complete -c keravon" + is + fishFollows(c.positional) + "\n";
    for (const Option& o : c.options) {
        std::string names;
        // fish takes names without dashes: "--output" becomes " -l output" and "-o" becomes " -s
        // o".
        for (const std::string& name : o.names)
            names += name.rfind("--", 0) == 0 ? " -l " + name.substr(2) : " -s " + name.substr(1);
        // Uses the wider condition, so an option is still offered once a subcommand below its
        // level has been typed.
        s += "complete -c keravon" + in + names + (o.takesValue ? fishFollows(o.values) : "") + "\n";
    }
    return s;
}

std::string fish(const std::vector<Command>& commands)
{
    // fish expands a command substitution only outside quotes: the conditions are functions of their own.
    std::string s =
        "# fish completion for keravon, written by `keravon completion fish`.\n"
        "function __keravon_path\n"
        "    set -l level keravon\n"
        "    set -l taking\n"
        "    for word in (commandline -opc)[2..-1]\n"
        "        if set -q taking[1]\n"
        "            set -e taking\n"
        "            continue\n"
        "        end\n"
        "        if string match -q -- '-*' $word\n"
        "            contains -- $word (__keravon_taking $level); and set taking 1\n"
        "            continue\n"
        "        end\n"
        "        set -l subcommands (__keravon_subcommands $level)\n"
        "        if contains -- $word $subcommands\n"
        "            set level \"$level $word\"\n"
        "        else if set -q subcommands[1]\n"
        "            # A word where a command was to come that names none (misspelt): no command's path.\n"
        "            echo '?'\n"
        "            return\n"
        "        end\n"
        "    end\n"
        "    echo $level\n"
        "end\n"
        "# The command path is exactly this one.\n"
        "function __keravon_is\n"
        "    test (__keravon_path) = \"$argv[1]\"\n"
        "end\n"
        "# The command path is this one or one below it: an option of a level holds below it too.\n"
        "function __keravon_in\n"
        "    set -l p (__keravon_path)\n"
        "    test \"$p\" = \"$argv[1]\"; or string match -q -- \"$argv[1] *\" \"$p\"\n"
        "end\n"
        "# The attached key's slots.\n"
        "function __keravon_slots\n"
        "    command -q keravon; or return\n"
        "    set -l words (commandline -opc)\n"
        "    set -l key\n"
        "    contains -- --simulated $words; and set key --simulated\n"
        "    set -l at (contains -i -- --library $words); and set key $key --library $words[(math $at + 1)]\n"
        "    set -l n (keravon $key --json info 2>/dev/null | string match -r '\"keySlotCount\":([0-9]+)')[2]\n"
        "    test -n \"$n\"; and test $n -gt 0; and seq 0 (math $n - 1)\n"
        "end\n"
        "function __keravon_subcommands\n"
        "    switch \"$argv[1]\"\n";
    for (const Command& c : commands) {
        if (!c.subcommands.empty())
            s += "        case '" + c.path + "'\n            string split ' ' -- '" + joined(c.subcommands) + "'\n";
    }
    s += "    end\nend\n"
         "# The options that take a value, of the levels down to this one.\n"
         "function __keravon_taking\n"
         "    set -l level\n"
         "    for part in (string split ' ' -- $argv[1])\n"
         "        set level (string trim -- \"$level $part\")\n"
         "        switch \"$level\"\n";
    for (const Command& c : commands) {
        if (const std::vector<std::string> taking = takingValues(c); !taking.empty())
            s += "            case '" + c.path + "'\n                string split ' ' -- '" + joined(taking) + "'\n";
    }
    s += "        end\n    end\nend\n"
         "complete -c keravon -f\n";
    for (const Command& c : commands)
        s += fishLines(c);
    return s;
}

} // namespace

std::string completionScript(const CLI::App& app, const std::string& shell)
{
    std::vector<Command> commands;
    // The starting path must be the word that the scripts start their own level with, and that
    // fishLines compares against.
    walk(app, "keravon", commands);
    if (shell == "fish")
        return fish(commands);
    // Shared by bash and zsh; a shell name other than "fish" or "zsh" gets this script unchanged.
    const std::string script = bash(commands);
    // The #compdef tag has to be the first line for zsh's completion system to see it, and
    // bashcompinit has to run before the script's last line, because it provides the complete
    // command used there.
    if (shell == "zsh") {
        // zsh runs the bash function through its own bash-completion layer.
        return "#compdef keravon\n# zsh completion for keravon, written by `keravon completion zsh`.\n"
               "autoload -U +X bashcompinit && bashcompinit\n" +
               script;
    }
    return script;
}

std::unique_ptr<CompletionCommand> addCompletionCommand(CLI::App& app)
{
    auto c = std::make_unique<CompletionCommand>();
    c->cmd = app.add_subcommand("completion",
                                say(KRV_TEXT("keravon", "Print the shell completion script for bash, zsh or fish")));
    c->cmd->add_option("SHELL", c->shell, say(KRV_TEXT("keravon", "bash, zsh or fish")))
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    return c;
}

std::optional<int> CompletionCommand::run(const CLI::App& app) const
{
    if (!*cmd)
        return std::nullopt;
    std::cout << completionScript(app, shell) << std::flush;
    return std::cout ? exitcode::kSuccess : exitcode::kOutputFailed;
}

} // namespace cli
