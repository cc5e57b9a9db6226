// keravon info and keravon conformance on the command line.
#pragma once

#include "cli/Conformance.hpp"
#include "cli/Output.hpp"
#include "device/DeviceLibrary.hpp"
#include "device/KeyDevice.hpp"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>

namespace cli {

struct DeviceCommands {
    CLI::App* info = nullptr;
    CLI::App* conformance = nullptr;
    conformance::Options checks;
    int slot = -1;
    CLI::Option* slotOption = nullptr;
    // The options as given: 0, or the exit code of a refusal said (--slot without --destructive).
    int takeOptions(const Output& out);
    // The command given, run on the key: its exit code, or nothing when neither was given.
    std::optional<int> runWithKey(KeyDevice& device, const DeviceLibrary& library, const Output& out) const;
};
std::unique_ptr<DeviceCommands> addDeviceCommands(CLI::App& app);

} // namespace cli
