// Shell completion for keravon, written from the command definitions themselves, so that it cannot fall
// behind them: `keravon completion bash|zsh|fish` prints the script (the build installs all three).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace cli {

// The completion script for `shell` ("bash", "zsh" or "fish") of the command tree under `app`.
std::string completionScript(const CLI::App& app, const std::string& shell);

} // namespace cli
