// The three shells' completion scripts from one walk over the command tree.
#include "cli/Completion.hpp"

#include <CLI/CLI.hpp>

#include <vector>

namespace cli {

namespace {

struct Command {
    std::string path; // "keravon", "keravon memory read"
    std::vector<std::string> subcommands;
    std::vector<std::string> options; // "--output", "-o"
};

void walk(const CLI::App& app, const std::string& path, std::vector<Command>& out)
{
    Command c;
    c.path = path;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        c.subcommands.push_back(sub->get_name());
    for (const CLI::Option* option : app.get_options([](const CLI::Option*) { return true; })) {
        for (const std::string& name : option->get_lnames())
            c.options.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            c.options.push_back("-" + name);
    }
    out.push_back(c);
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        walk(*sub, path + " " + sub->get_name(), out);
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

std::string bash(const std::vector<Command>& commands)
{
    std::string s = "# bash completion for keravon, written by `keravon completion bash`.\n"
                    "_keravon() {\n"
                    "    local -A subcommands=(\n";
    for (const Command& c : commands)
        s += "        [\"" + c.path + "\"]=\"" + joined(c.subcommands) + "\"\n";
    s += "    )\n    local -A options=(\n";
    for (const Command& c : commands)
        s += "        [\"" + c.path + "\"]=\"" + joined(c.options) + "\"\n";
    s += R"(    )
    # The command path is the words so far that name subcommands, one level after the other.
    local path=keravon word i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $word == -* ]] && continue
        if [[ " ${subcommands[$path]:-} " == *" $word "* ]]; then
            path="$path $word"
        fi
    done
    local current=${COMP_WORDS[COMP_CWORD]} words="${subcommands[$path]:-}"
    if [[ $current == -* ]]; then
        # A command's own options, and those of every level above it.
        words=""
        local prefix=""
        for word in $path; do
            prefix=${prefix:+$prefix }$word
            words+=" ${options[$prefix]:-}"
        done
    fi
    COMPREPLY=($(compgen -W "$words" -- "$current"))
}
complete -o default -F _keravon keravon
)";
    return s;
}

std::string fish(const std::vector<Command>& commands)
{
    std::string s = "# fish completion for keravon, written by `keravon completion fish`.\n"
                    "function __keravon_path\n"
                    "    set -l level keravon\n"
                    "    for word in (commandline -opc)[2..-1]\n"
                    "        string match -q -- '-*' $word; and continue\n"
                    "        if contains -- $word (__keravon_subcommands $level)\n"
                    "            set level \"$level $word\"\n"
                    "        end\n"
                    "    end\n"
                    "    echo $level\n"
                    "end\n"
                    "function __keravon_subcommands\n"
                    "    switch \"$argv[1]\"\n";
    for (const Command& c : commands) {
        if (!c.subcommands.empty())
            s += "        case '" + c.path + "'\n            string split ' ' -- '" + joined(c.subcommands) + "'\n";
    }
    s += "    end\nend\n";
    for (const Command& c : commands) {
        const std::string when = "-n 'test \"(__keravon_path)\" = \"" + c.path + "\"'";
        for (const std::string& sub : c.subcommands)
            s += "complete -c keravon -f " + when + " -a " + sub + "\n";
        for (const std::string& option : c.options) {
            const bool longName = option.rfind("--", 0) == 0;
            const std::string condition = c.path == "keravon" ? "" : " " + when;
            s += "complete -c keravon" + condition +
                 (longName ? " -l " + option.substr(2) : " -s " + option.substr(1)) + "\n";
        }
    }
    return s;
}

} // namespace

std::string completionScript(const CLI::App& app, const std::string& shell)
{
    std::vector<Command> commands;
    walk(app, "keravon", commands);
    if (shell == "fish")
        return fish(commands);
    const std::string script = bash(commands);
    if (shell == "zsh") {
        // zsh runs the bash function through its own bash-completion layer.
        return "#compdef keravon\n# zsh completion for keravon, written by `keravon completion zsh`.\n"
               "autoload -U +X bashcompinit && bashcompinit\n" +
               script;
    }
    return script;
}

} // namespace cli
