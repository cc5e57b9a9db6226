// The commands that keep a record of issued keys (provision, records). They go through Qt SQL; a build
// without it (the Windows cross build) leaves them out, and --help does not list them.
#pragma once

#include "cli/Output.hpp"
#include "device/KeyDevice.hpp"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>

namespace cli {

class RecordCommands {
public:
    virtual ~RecordCommands() = default;
    // The commands that need no key (records init, list, export, show): their exit code, else nothing.
    virtual std::optional<int> runWithoutKey(const Output& out, bool json) = 0;
    // The ones that work on the attached key (provision, records check).
    virtual std::optional<int> runWithKey(KeyDevice& device, const Output& out) = 0;
    // Whether the command given programs key after key (provision --loop).
    virtual bool takesManyKeys() const = 0;
};

// Adds provision and records to `app`; in a build without the record, nothing, and nullptr.
std::unique_ptr<RecordCommands> addRecordCommands(CLI::App& app);

} // namespace cli
