// A returned key against its record: what the key holds now, item by item, beside what its last row says it
// holds (issued, or updated by a field update's receipt) (the product ID, the memory's digest, the counters written,
// each slot's check value). Never a key word: slots are compared by their check values.
#pragma once

#include "device/KeyDevice.hpp"
#include "provision/Record.hpp"

#include <functional>
#include <string>
#include <vector>

namespace provision {

struct CheckItem {
    std::string item; // "product ID", "memory", "counter 3", "key slot 1"
    std::string recorded;
    std::string held;
    bool equal() const { return recorded == held; }
};

struct KeyCheck {
    int32_t code = 0; // a device call that failed, and where
    std::string during;
    std::vector<CheckItem> items;
};

// `number` writes product IDs and counter values as the caller shows numbers.
KeyCheck checkAgainstRow(KeyDevice& device, const provision::Row& row,
                         const std::function<std::string(uint64_t)>& number);

// The last row of the serial that says what the key holds: the one it was issued with, or one that recorded
// a field update's receipt since.
const provision::Row* lastHeld(const std::vector<provision::Row>& rows, uint32_t serial);

} // namespace provision
