// A key of its own for every key in the slot that authenticates its field updates: derived from the product's
// update master key (the key file the profile names for its authSlot) and the key's serial, so that the
// holder of one key of a product can make MACs for that key alone. The issuer's tool derives the same key from
// the master key file when it makes an update or checks a receipt; the master key itself is never written to
// a key.
#pragma once

#include "engine/Engine.hpp"

#include <cstdint>

namespace updatekey {

// The first 128 bits of HMAC-SHA-256 under the master key's 16 bytes (each word big-endian, word 0 first) of
// "keravon-update-key 1" and the serial's four bytes (big-endian), as four words (big-endian), word 0 first.
engine::Key forSerial(const engine::Key& master, uint32_t serial);

// Which key a key's authentication slot holds, as its recorded check value tells: one of its own, the
// master key itself (a key issued before keys had their own: any key of the product can make its MACs), or
// neither (the key file is not the one it was issued with, or nothing is recorded).
enum class Form { OwnKey, SharedMaster, Unknown };
Form formOf(uint32_t recordedCheck, bool recorded, const engine::Key& master, uint32_t serial);

} // namespace updatekey
