// A field update made as the issuer makes one, for the tests that apply, forge or say one.
#pragma once

#include "update/FieldUpdate.hpp"

#include <array>
#include <cstdint>

// An update of the key with `serial` from the state `before` to `after`: its MAC made with `key` (what the key's
// slot `authSlot` holds), valid for `days` from today.
inline update::Update madeUpdate(uint32_t serial, const update::CoveredState& before, const update::CoveredState& after,
                                 const std::array<uint32_t, 4>& key, int32_t authSlot, int days)
{
    update::Update u;
    u.serial = serial;
    u.profile = "Product A";
    u.validUntil = update::daysFromToday(days);
    u.authSlot = authSlot;
    u.memoryWords = static_cast<uint32_t>(before.memory.size());
    u.counterCount = static_cast<uint32_t>(before.counters.size());
    u.productId = before.productId;
    u.before = update::stateDigest(before);
    u.changes = update::changesBetween(before, after);
    u.mac = update::macWithKey(update::canonicalText(u), key);
    return u;
}
