// XTEA, the block cipher of the key: 64-bit block of two words, 128-bit key of four words (word 0 first),
// 32 cycles. The simulated key enciphers with it, and the tool works out with it what a key written into a
// slot must answer.
#pragma once

#include <array>
#include <cstdint>

namespace xtea {

using Block = std::array<uint32_t, 2>;
using Key = std::array<uint32_t, 4>;

Block encrypt(Block block, const Key& key);
Block decrypt(Block block, const Key& key);

} // namespace xtea
