// A whole key in one file: its serial and model, product ID, the words of every whole memory block and every
// counter ("keravon-backup", version 1, JSON). No key slot is in it: a slot cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

struct Backup {
    uint32_t serial = 0;
    uint32_t typeCode = 0;
    std::string model; // as `keravon info` names it, for a person reading the file
    uint32_t productId = 0;
    std::vector<uint32_t> memory;
    std::vector<uint32_t> counters;
};

std::string encode(const Backup& b);

struct Decoded {
    std::optional<Backup> backup;
    std::string error; // names the line or the member
};
Decoded decode(std::string_view text);

} // namespace backup
