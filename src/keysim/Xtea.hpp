// XTEA, the block cipher of the simulated key: 64-bit block of two words, 128-bit key of four words
// (word 0 first), 32 cycles.
#pragma once

#include <array>
#include <cstdint>

namespace keysim {

using Block = std::array<uint32_t, 2>;
using Key128 = std::array<uint32_t, 4>;

Block xteaEncrypt(Block block, const Key128& key);
Block xteaDecrypt(Block block, const Key128& key);

} // namespace keysim
