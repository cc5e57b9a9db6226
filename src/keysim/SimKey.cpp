// The device rules of the simulated key. Every operation checks in one fixed order: an injected fault, the
// key being attached, the product ID, the model, then each argument's range.
#include "keysim/SimKey.hpp"

#include "common/Xtea.hpp"

#include <algorithm>

namespace keysim {

namespace {

constexpr std::array<std::string_view, 9> kCallNames = {"KrvReadProductId",  "KrvReadConfig",  "KrvReadData",
                                                        "KrvWriteData",      "KrvReadCounter", "KrvWriteCounter",
                                                        "KrvWriteProductId", "KrvWriteKey",    "KrvCryptLock"};

std::optional<int32_t> injected(const KeyState& s, Call call, std::optional<int64_t> at)
{
    for (const Fault& f : s.faults) {
        if (f.call == call && (!f.at || (at && *f.at == *at)))
            return f.code;
    }
    return std::nullopt;
}

// The checks every operation after the lookup shares; returns a code when the call must stop here.
std::optional<int32_t> guard(const KeyState& s, Call call, std::optional<int64_t> at, uint32_t productId,
                             bool needsMemoryModel)
{
    if (auto code = injected(s, call, at))
        return code;
    if (!s.attached || productId != s.productId)
        return statusCode(KeyStatus::KeyNotFound);
    if (needsMemoryModel && s.config.TypeCode == 1)
        return statusCode(KeyStatus::NotSupported);
    return std::nullopt;
}

bool inRange(int64_t first, int64_t count, uint32_t size)
{
    return first >= 0 && count > 0 && first + count <= static_cast<int64_t>(size);
}

} // namespace

std::string_view callName(Call call)
{
    return kCallNames[static_cast<size_t>(call)];
}

std::optional<Call> callFromName(std::string_view name)
{
    for (size_t i = 0; i < kCallNames.size(); ++i) {
        if (kCallNames[i] == name || kCallNames[i].substr(3) == name)
            return static_cast<Call>(i);
    }
    return std::nullopt;
}

bool KeyState::operator==(const KeyState& o) const
{
    const auto cfg = [](const KeyConfig& c) {
        return std::array<uint32_t, 8>{c.TypeCode,     c.Reserved,   c.SoftwareVersion, c.HardwareVersion,
                                       c.SerialNumber, c.MemorySize, c.CounterCount,    c.KeySlotCount};
    };
    return cfg(config) == cfg(o.config) && productId == o.productId && memory == o.memory && counters == o.counters &&
           keySlots == o.keySlots && attached == o.attached && latencyMs == o.latencyMs && faults == o.faults &&
           tray == o.tray;
}

KeyState defaultKey()
{
    KeyState s;
    s.config.TypeCode = 2;
    s.config.SoftwareVersion = (1u << 16) | 10u;
    s.config.HardwareVersion = (1u << 16) | 3u;
    s.config.SerialNumber = 10000001u;
    s.config.MemorySize = kMaxMemoryWords;
    s.config.CounterCount = kMaxCounters;
    s.config.KeySlotCount = 16;
    s.productId = 4660;
    s.memory.assign(s.config.MemorySize, 0);
    s.counters.assign(s.config.CounterCount, 0);
    s.keySlots.assign(s.config.KeySlotCount, {0, 0, 0, 0});
    return s;
}

std::string validate(const KeyState& s)
{
    if (s.config.MemorySize > kMaxMemoryWords)
        return "memory size " + std::to_string(s.config.MemorySize) + " is over the limit of 256 words";
    if (s.config.CounterCount > kMaxCounters)
        return "counter count " + std::to_string(s.config.CounterCount) + " is over the limit of 64";
    if (s.config.KeySlotCount > kMaxKeySlots)
        return "key slot count " + std::to_string(s.config.KeySlotCount) + " is over the limit of 64";
    if (s.memory.size() != s.config.MemorySize)
        return "memory holds " + std::to_string(s.memory.size()) + " words, the memory size says " +
               std::to_string(s.config.MemorySize);
    if (s.counters.size() != s.config.CounterCount)
        return "counters hold " + std::to_string(s.counters.size()) + " values, the counter count says " +
               std::to_string(s.config.CounterCount);
    if (s.keySlots.size() != s.config.KeySlotCount)
        return "key slots hold " + std::to_string(s.keySlots.size()) + " keys, the key slot count says " +
               std::to_string(s.config.KeySlotCount);
    if (s.productId > kMaxProductId)
        return "product ID " + std::to_string(s.productId) + " is over 65535";
    if (s.latencyMs > kMaxLatencyMs)
        return "latency " + std::to_string(s.latencyMs) + " ms is over the limit of 10000 ms";
    if (s.tray && s.tray->productId > kMaxProductId)
        return "the tray's product ID " + std::to_string(s.tray->productId) + " is over 65535";
    if (s.tray && s.tray->waiting.size() > kMaxTrayKeys)
        return "the tray holds " + std::to_string(s.tray->waiting.size()) + " keys, over the limit of " +
               std::to_string(kMaxTrayKeys);
    return {};
}

bool attachNext(KeyState& s)
{
    if (!s.tray || s.tray->waiting.empty()) {
        s.attached = false;
        return false;
    }
    TrayKey next = std::move(s.tray->waiting.front());
    s.tray->waiting.erase(s.tray->waiting.begin());
    s.config.SerialNumber = next.serial;
    s.productId = s.tray->productId;
    std::fill(s.memory.begin(), s.memory.end(), 0);
    std::fill(s.counters.begin(), s.counters.end(), 0);
    std::fill(s.keySlots.begin(), s.keySlots.end(), std::array<uint32_t, 4>{0, 0, 0, 0});
    s.faults = std::move(next.faults);
    s.attached = true;
    return true;
}

void afterCall(KeyState& s, Outcome& outcome)
{
    if (outcome.code == KeyStatus::KeyNotFound && !s.attached && s.tray && s.tray->autoSwap &&
        !s.tray->waiting.empty()) {
        attachNext(s);
        outcome.changed = true;
    }
}

Outcome readProductId(const KeyState& s, uint32_t* productId)
{
    if (auto code = injected(s, Call::ReadProductId, std::nullopt))
        return {*code};
    if (!s.attached)
        return {statusCode(KeyStatus::KeyNotFound)};
    if (!productId)
        return {statusCode(KeyStatus::InvalidParameter)};
    *productId = s.productId;
    return {};
}

Outcome readConfig(const KeyState& s, uint32_t productId, int32_t selector, KeyConfig* config)
{
    if (auto code = guard(s, Call::ReadConfig, std::nullopt, productId, false))
        return {*code};
    if (selector != 0 || !config)
        return {statusCode(KeyStatus::InvalidParameter)};
    *config = s.config;
    return {};
}

Outcome readData(const KeyState& s, uint32_t productId, int32_t address, int32_t count, uint32_t* words)
{
    if (auto code = guard(s, Call::ReadData, address, productId, true))
        return {*code};
    if (!inRange(address, count, s.config.MemorySize) || !words)
        return {statusCode(KeyStatus::InvalidParameter)};
    std::copy_n(s.memory.begin() + address, count, words);
    return {};
}

Outcome writeData(KeyState& s, uint32_t productId, int32_t address, int32_t count, const uint32_t* words)
{
    if (auto code = guard(s, Call::WriteData, address, productId, true))
        return {*code};
    if (!inRange(address, count, s.config.MemorySize) || !words)
        return {statusCode(KeyStatus::InvalidParameter)};
    std::copy_n(words, count, s.memory.begin() + address);
    return {statusCode(KeyStatus::Ok), true};
}

Outcome readCounter(const KeyState& s, uint32_t productId, int32_t counter, uint32_t* value)
{
    if (auto code = guard(s, Call::ReadCounter, counter, productId, true))
        return {*code};
    if (!inRange(counter, 1, s.config.CounterCount) || !value)
        return {statusCode(KeyStatus::InvalidParameter)};
    *value = s.counters[static_cast<size_t>(counter)];
    return {};
}

Outcome writeCounter(KeyState& s, uint32_t productId, int32_t counter, uint32_t value)
{
    if (auto code = guard(s, Call::WriteCounter, counter, productId, true))
        return {*code};
    if (!inRange(counter, 1, s.config.CounterCount))
        return {statusCode(KeyStatus::InvalidParameter)};
    s.counters[static_cast<size_t>(counter)] = value;
    return {statusCode(KeyStatus::Ok), true};
}

Outcome writeProductId(KeyState& s, uint32_t productId, uint32_t newProductId)
{
    if (auto code = guard(s, Call::WriteProductId, std::nullopt, productId, false))
        return {*code};
    if (newProductId > kMaxProductId)
        return {statusCode(KeyStatus::InvalidParameter)};
    s.productId = newProductId;
    return {statusCode(KeyStatus::Ok), true};
}

Outcome writeKey(KeyState& s, uint32_t productId, int32_t slot, const uint32_t* key)
{
    if (auto code = guard(s, Call::WriteKey, slot, productId, false))
        return {*code};
    if (!inRange(slot, 1, s.config.KeySlotCount) || !key)
        return {statusCode(KeyStatus::InvalidParameter)};
    std::copy_n(key, 4, s.keySlots[static_cast<size_t>(slot)].begin());
    return {statusCode(KeyStatus::Ok), true};
}

Outcome cryptLock(const KeyState& s, uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                  uint32_t* blocks)
{
    if (auto code = guard(s, Call::CryptLock, slot, productId, false))
        return {*code};
    if (!inRange(slot, 1, s.config.KeySlotCount) || (direction != 0 && direction != 1) || blockCount < 1 ||
        blockCount > kMaxCryptBlocks || !blocks)
        return {statusCode(KeyStatus::InvalidParameter)};
    const xtea::Key& key = s.keySlots[static_cast<size_t>(slot)];
    for (size_t w = 0; w < 2 * static_cast<size_t>(blockCount); w += 2) {
        xtea::Block block{blocks[w], blocks[w + 1]};
        block = direction == 0 ? xtea::encrypt(block, key) : xtea::decrypt(block, key);
        blocks[w] = block[0];
        blocks[w + 1] = block[1];
    }
    return {};
}

} // namespace keysim
