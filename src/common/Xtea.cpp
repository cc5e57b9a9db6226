// XTEA as David Wheeler and Roger Needham published it, 32 cycles.
#include "common/Xtea.hpp"

namespace xtea {

namespace {
// Turns one two-word block into its enciphered form and back; decrypt undoes the steps of encrypt
// in reverse order, so a change to either needs its mirror in the other.
constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr unsigned kCycles = 32;
} // namespace

Block encrypt(Block block, const Key& key)
{
    uint32_t v0 = block[0], v1 = block[1], sum = 0;
    for (unsigned i = 0; i < kCycles; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    return {v0, v1};
}

Block decrypt(Block block, const Key& key)
{
    // The sum encrypt ends with: the product wraps at 32 bits to 0xC6EF3720, and 32 subtractions
    // bring it back to 0.
    uint32_t v0 = block[0], v1 = block[1], sum = kDelta * kCycles;
    for (unsigned i = 0; i < kCycles; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
    return {v0, v1};
}

} // namespace xtea
