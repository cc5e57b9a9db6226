// The key a writing command is for, held to from its first look to its last read-back: the command's words
// around the key's writer, which looks at the key before every write (each block, each counter) and once more
// after the read-back. A key swapped at any moment (while the question waits, between two blocks) stops the
// command before its next write, and the error names both keys, what was written to which, and what each may
// now hold. A read-back is never taken as the verification of a key other than the one written.
#pragma once

#include "cli/Output.hpp"
#include "device/KeyDevice.hpp"
#include "engine/Engine.hpp"
#include "engine/KeyWriter.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cli {

class HeldKey {
public:
    HeldKey(KeyDevice& device, const Output& out, uint32_t serial, uint32_t productId);

    uint32_t serial() const { return m_writer.serial(); }
    uint32_t productId() const { return m_writer.productId(); }

    // After the last write and its read-back: 0 when the key is still the one written (what was read back was
    // read from it), else the exit code with the error said.
    int afterWrites();

    // Each write: 0, or the exit code with the error said (a swap, or the device's code). A key swapped before
    // any of its calls gets nothing of it.
    // The chosen blocks of `words`.
    int writeMemory(const std::vector<uint32_t>& words, const engine::Blocks& blocks, const engine::Progress& progress);
    // The counters (number, value).
    int writeCounters(const std::vector<std::pair<uint32_t, uint32_t>>& counters, const engine::Progress& progress);
    // A key into `slot`.
    int writeKey(int32_t slot, const engine::Key& key);
    // The product ID; the key answers to it after.
    int writeProductId(uint32_t productId);

private:
    int changed(const engine::Properties& now, const std::string& next);
    // A write's end: 0, or said: a key found away before `next`, or the call that failed (`failedAt`).
    int ended(const engine::Written& w, const std::string& next, const std::string& failedAt);
    std::string said(const engine::Sent& sent) const;

    const Output& m_out;
    engine::KeyWriter m_writer;
};

} // namespace cli
