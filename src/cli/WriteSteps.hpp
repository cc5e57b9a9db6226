// The steps every writing command shares: the question (or --dry-run) before the first write, the progress
// line, and writing what differs of a whole key (blocks, counters, the product ID last) to the key held.
#pragma once

#include "cli/HeldKey.hpp"
#include "cli/Output.hpp"
#include "engine/Backup.hpp"
#include "engine/Engine.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// With --dry-run, says what would be written (`result` gets "dryRun") and returns 0; else asks (or --yes),
// and returns the exit code when the write is not to go on. Nothing when it is.
std::optional<int> dryRunOrRefused(const Output& out, nlohmann::json& result, const std::string& what,
                                   bool stdinTaken = false);

// The progress line of a long action: one update as each block or counter begins.
engine::Progress progressLine(const Output& out, const char* what);

// The chosen blocks of `b`'s memory, the counters given and `b`'s product ID (when it differs from `pid`,
// last; `pid` follows it) go to the held key. 0, or the exit code of the step that failed.
int writeDifferences(const Output& out, HeldKey& held, const backup::Backup& b, const engine::Blocks& blocks,
                     const std::vector<std::pair<uint32_t, uint32_t>>& counters, uint32_t& pid);

} // namespace cli
