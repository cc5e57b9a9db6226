// Shell completion for keravon, written from the command definitions themselves, so that it cannot fall
// behind them: `keravon completion bash|zsh|fish` prints the script (the build installs all three).
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

namespace cli {

// keravon completion SHELL on the command line.
struct CompletionCommand {
    CLI::App* cmd = nullptr;
    std::string shell;
    // When given: prints the script of the commands under `app`, and its exit code.
    std::optional<int> run(const CLI::App& app) const;
};
std::unique_ptr<CompletionCommand> addCompletionCommand(CLI::App& app);

// The completion script for `shell` ("bash", "zsh" or "fish") of the command tree under `app`.
std::string completionScript(const CLI::App& app, const std::string& shell);

} // namespace cli
