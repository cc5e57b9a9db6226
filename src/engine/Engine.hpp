// The key actions over the device seam, free of any toolkit: looking the key up, reading its properties,
// memory and counters, writing them, writing a key into a slot, the cipher, and reading back what was
// written. Each returns what happened (the device code, what was read or written, where it stopped) and
// reports each block or counter through a callback; none shows, formats or prints anything. The window and
// the command line are both built on these.
#pragma once

#include "device/KeyDevice.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/ProcessGuard.hpp"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

inline constexpr uint32_t kBlocks = keylogic::kMaxWords / keylogic::kBlockWords;
using Blocks = std::bitset<kBlocks>;
using Key = std::array<uint32_t, 4>;
// Key words that travel together (a profile's slot keys) live in storage that is wiped when it is given back.
using KeyList = processguard::WipedVector<Key>;

// One block or counter of a long action: reported before the device call (done false) and after it (done
// true, with the device's code).
struct Step {
    uint32_t index = 0;
    uint32_t total = 0;
    bool done = false;
    int32_t code = 0;
};
using Progress = std::function<void(const Step&)>;

// The lookup, then the configuration (selector 0). `code` is the first non-zero answer; `lookedUp` tells
// whether it came from the configuration call (the lookup succeeded) or from the lookup.
struct Properties {
    int32_t code = 0;
    bool lookedUp = false;
    uint32_t productId = 0;
    KeyConfig config{};
    bool ok() const { return code == KeyStatus::Ok; }
};
int32_t lookUp(KeyDevice& device, uint32_t& productId);
Properties readProperties(KeyDevice& device);

// Memory and counters exist on models 2 to 4; model 1 has none and says so; other models have none.
enum class Storage { Present, NotSupported, Absent };
Storage storage(uint32_t typeCode);

// What a read or a write of blocks or counters did. For blocks, `moved` holds the blocks read or written;
// for counters, `count` how many leading counters were. `code` is the first failure's code (0 if none) and
// `failedAt` the block or counter it came from (-1 if none).
struct Transfer {
    int32_t code = 0;
    int32_t failedAt = -1;
    Blocks moved;
    uint32_t count = 0;
    bool ok() const { return code == KeyStatus::Ok; }
};

// Reads the whole 16-word blocks of the first `words` words (bounded to the image) into `image`; a block
// that fails is reported and the read goes on with the next.
Transfer readMemory(KeyDevice& device, uint32_t productId, uint32_t words, uint32_t* image,
                    const Progress& progress = {});
// Reads `count` counters (bounded to the image) into `image`; stops at the first failure.
Transfer readCounters(KeyDevice& device, uint32_t productId, uint32_t count, uint32_t* image,
                      const Progress& progress = {});

// The blocks of `words` (whole blocks only) a memory write must send: every block with `all`, else each block
// that `held` does not hold (not in `heldBlocks`) or that differs from it.
Blocks blocksToWrite(const std::vector<uint32_t>& words, const uint32_t* held, const Blocks& heldBlocks, bool all);
// Writes the chosen blocks of `words`, in address order; stops at the first failure.
Transfer writeMemory(KeyDevice& device, uint32_t productId, const std::vector<uint32_t>& words, const Blocks& blocks,
                     const Progress& progress = {});
// Writes every value to the counter of its index; stops at the first failure.
Transfer writeCounters(KeyDevice& device, uint32_t productId, const std::vector<uint32_t>& values,
                       const Progress& progress = {});
// Writes the chosen counters only (index, value), in the order given; stops at the first failure. Steps
// count places in the list.
Transfer writeCounterList(KeyDevice& device, uint32_t productId,
                          const std::vector<std::pair<uint32_t, uint32_t>>& counters, const Progress& progress = {});

int32_t writeProductId(KeyDevice& device, uint32_t productId, uint32_t newProductId);
int32_t writeKey(KeyDevice& device, uint32_t productId, int32_t slot, const Key& key);
// Lets the key encrypt (direction 0) or decrypt (1) one 64-bit block in place with the key in `slot`.
int32_t crypt(KeyDevice& device, uint32_t productId, int32_t slot, int32_t direction, std::array<uint32_t, 2>& block);

// A value that identifies the key in a slot without revealing it: the high 24 bits of word 0 of the key's
// encryption of the zero block.
struct CheckValue {
    int32_t code = 0;
    uint32_t value = 0;
};
CheckValue checkValue(KeyDevice& device, uint32_t productId, int32_t slot);
// The check value a slot holding `key` must give, worked out by the tool itself: a key that answers another
// one does not hold the key written into it.
uint32_t checkValueOf(const Key& key);

// The key attached now, for a look between the steps of a write: one configuration call with the product ID
// the key is known by (its serial says whether it is the same key), and only when that fails a new lookup.
Properties attachedNow(KeyDevice& device, uint32_t productId);

// Reading back what was written. `code` is a failed read's code; `mismatches` the addresses or counter numbers
// whose value read back differs. A key slot cannot be read back (its check value identifies it instead).
struct Verification {
    int32_t code = 0;
    std::vector<uint32_t> mismatches;
    bool ok() const { return code == KeyStatus::Ok && mismatches.empty(); }
};
Verification verifyMemory(KeyDevice& device, uint32_t productId, const std::vector<uint32_t>& words,
                          const Blocks& blocks);
Verification verifyCounters(KeyDevice& device, uint32_t productId,
                            const std::vector<std::pair<uint32_t, uint32_t>>& counters);
// The key must now answer the lookup with the new ID.
Verification verifyProductId(KeyDevice& device, uint32_t newProductId);

} // namespace engine
