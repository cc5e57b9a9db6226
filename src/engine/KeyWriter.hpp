// Every write to a key goes through its writer: the writer holds the key by its serial and sends nothing to it
// unless it has seen that key since its last write (a look: the attached key's serial read again). A key
// swapped or pulled out between two writes gets nothing of the second, and the writer keeps what went out
// before each look, so that the one who writes can say exactly what each key may hold. How often it looks is
// the writer's pace: before every device call that writes (every block, counter and slot), or before each
// write as a whole (all the blocks of a memory write, say). The read-back is the caller's, followed by one
// more look(): what was read back from another key is never taken as this key's.
#pragma once

#include "device/KeyDevice.hpp"
#include "engine/Engine.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

// A part of a write that went out to the key.
struct Sent {
    enum class Kind { MemoryBlocks, Counters, KeySlots, ProductId };
    Kind kind = Kind::MemoryBlocks;
    std::vector<uint32_t> which; // the block numbers, the counter numbers, the slots, or the new product ID
};

// How a write through the writer ended. When the look before one of its calls did not find the key held,
// `away` is what it found (another key, or a failed look and its code): nothing more was sent then, and
// `next` is the block, counter or slot the write stopped before.
struct Written {
    Transfer transfer;
    std::optional<Properties> away;
    uint32_t next = 0;
    bool ok() const { return !away && transfer.ok(); }
};

class KeyWriter {
public:
    enum class Pace {
        EachCall,  // a look before every device call that writes
        EachWrite, // a look before each write (memory, counters, slots, product ID) as a whole
    };

    // The key with `serial`, answering to `productId`: its first write looks at it first.
    KeyWriter(KeyDevice& device, uint32_t serial, uint32_t productId, Pace pace);
    // The key `seen` was read from this moment, nothing sent since: its first write needs no look of its own.
    KeyWriter(KeyDevice& device, const Properties& seen, Pace pace);

    uint32_t serial() const { return m_serial; }
    uint32_t productId() const { return m_productId; }

    // Looks at the attached key: nothing when it is the one held (what went out before reached it), else what
    // is attached instead. One device call while the key is there.
    std::optional<Properties> look();

    // The chosen blocks of `words`, in address order.
    Written memory(const std::vector<uint32_t>& words, const Blocks& blocks, const Progress& progress = {});
    // The counters (number, value), in the order given; the progress counts places in the list.
    Written counters(const std::vector<std::pair<uint32_t, uint32_t>>& counters, const Progress& progress = {});
    // A key into each slot; `keyOf(i)` gives the key of `slots[i]` at the moment it is sent, and the writer
    // wipes it after.
    Written keySlots(const std::vector<int32_t>& slots, const std::function<Key(size_t)>& keyOf);
    // The new product ID; the writer follows the key to it.
    Written productId(uint32_t newProductId);

    // What went out and was seen to reach the key held (a look found it after), and what went out since the
    // key was last seen.
    const std::vector<Sent>& seen() const { return m_seen; }
    const std::vector<Sent>& unseen() const { return m_unseen; }

private:
    // Before a device call that writes: the key held was seen since the last write, or is seen now.
    std::optional<Properties> ready();
    void sent(Sent::Kind kind, std::vector<uint32_t> which);

    KeyDevice& m_device;
    uint32_t m_serial;
    uint32_t m_productId;
    Pace m_pace;
    bool m_seenSinceWrite;
    std::vector<Sent> m_seen;
    std::vector<Sent> m_unseen;
};

} // namespace engine
