// Field updates on the command line. `update apply` is the customer's side: it needs the key and the update
// file, never a key file or the record. The issuer's side (`update make`, `records receipt`) is with the
// record's commands.
#pragma once

#include "cli/Output.hpp"
#include "device/KeyDevice.hpp"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

namespace cli {

// Applies the update in `file` to the attached key, and writes the key's receipt beside it.
int updateApply(KeyDevice& device, const Output& out, const std::string& file);

// keravon update apply on the command line.
struct UpdateCommands {
    CLI::App* apply = nullptr;
    std::string file;
    // The command given, run on the key: its exit code, or nothing when it was not given.
    std::optional<int> runWithKey(KeyDevice& device, const Output& out) const;
};
std::unique_ptr<UpdateCommands> addUpdateCommands(CLI::App& app);

} // namespace cli
