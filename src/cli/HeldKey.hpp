// The key a writing command is for, held to from its first look to its last read-back. The attached key's
// serial is read again before every write (each block, each counter) and once more after the read-back: a key
// swapped at any moment (while the question waits, between two blocks) stops the command before its next write, and the
// error names both keys, what was written to which, and what each may now hold. A read-back is never taken as the
// verification of a key other than the one written.
#pragma once

#include "cli/Output.hpp"
#include "device/KeyDevice.hpp"
#include "engine/Engine.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cli {

class HeldKey {
public:
    // Memory blocks and counters are written one at a time, with a look at the key before each: a key swapped
    // before any write gets nothing of it.
    static constexpr uint32_t kBlocksPerLook = 1;
    static constexpr uint32_t kCountersPerLook = 1;

    HeldKey(KeyDevice& device, const Output& out, uint32_t serial, uint32_t productId);

    uint32_t serial() const { return m_serial; }
    uint32_t productId() const { return m_productId; }

    // Before a write step (`next`, as "writing the block at address 64"): 0 when the key is still attached,
    // else the exit code with the error said; nothing more may be written then.
    int before(const std::string& next);
    // A write step's calls are done: `what` ("the blocks at 0, 16") was sent to the key.
    void wrote(const std::string& what);
    // The key now answers to another product ID (after a product-ID write).
    void movedTo(uint32_t productId) { m_productId = productId; }
    // After the last write and its read-back: 0 when the key is still the one written (what was read back was
    // read from it).
    int afterWrites();

    // The chosen blocks of `words`, written in groups with a look before each; 0, or the exit code said.
    int writeMemory(const std::vector<uint32_t>& words, const engine::Blocks& blocks, const engine::Progress& progress);
    // The counters (number, value), in groups with a look before each; 0, or the exit code said.
    int writeCounters(const std::vector<std::pair<uint32_t, uint32_t>>& counters, const engine::Progress& progress);

private:
    int changed(const engine::Properties& now, const std::string& next);

    KeyDevice& m_device;
    const Output& m_out;
    uint32_t m_serial;
    uint32_t m_productId;
    std::vector<std::string> m_seenAfter; // written, and the key was seen to be the same after it
    std::vector<std::string> m_unseen;    // written since the key was last seen
};

} // namespace cli
