// Checks that a device library behaves as the tool relies on: the codes for no key and a foreign product ID,
// the model and range checks of every operation, that writes are read back, that a product-ID change moves
// the key, that the cipher round-trips and honours its block count. Read-only unless asked; what a
// destructive run changes it saves first and puts back at the end.
#pragma once

#include "device/KeyDevice.hpp"

#include <optional>
#include <string>
#include <vector>

namespace conformance {

enum class Verdict { Passed, Failed, Skipped };

struct Check {
    std::string name; // stable, for diffing a run against a reference: "read-data-range-address-past-end"
    Verdict verdict = Verdict::Passed;
    std::string detail; // what was seen (failed) or why not run (skipped); empty when passed
};

struct Options {
    bool destructive = false;    // may write memory, counters and the product ID (restored at the end)
    std::optional<int32_t> slot; // may overwrite this key slot (only with destructive)
    // The key a destructive run may write (by default the one it finds first). Before each group of writes,
    // before putting back and at the end the run looks that it is still attached; when it is not, the check
    // "same-key" fails with what was changed, and nothing more is written.
    std::optional<uint32_t> serial;
};

// The name of the check that fails when the key written is not the one attached any more.
inline constexpr const char* kSameKey = "same-key";

std::vector<Check> run(KeyDevice& device, const Options& options);

const char* verdictName(Verdict verdict);

} // namespace conformance
