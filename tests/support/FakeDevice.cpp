// The scripted fake device. Its key has no rules beyond bounds: tests choose every answer that matters.
#include "support/FakeDevice.hpp"

#include <algorithm>

// Each operation hands its call to `record` first, which logs it, looks for a matching fault and
// then asks `script`. A code found there ends the operation before it touches the key's arrays or
// the caller's output. Otherwise the operation works on the public arrays, which tests may also
// set directly, and answers 8 for a place outside them. The product ID passed in is logged but not
// compared with `productId`.
FakeDevice::FakeDevice()
{
    config.TypeCode = 2;
    config.SoftwareVersion = (1u << 16) | 10u;
    config.HardwareVersion = (1u << 16) | 3u;
    config.SerialNumber = 10000001u;
    config.MemorySize = 256;
    config.CounterCount = 64;
    config.KeySlotCount = 16;
    // The arrays are larger than `config` reports: 1024 words against 256, 256 counters against
    // 64, 64 slots against 16. Bounds are checked against the arrays, so address 300 is answered.
    memory.assign(1024, 0);
    counters.assign(256, 0);
    keySlots.assign(64, {0, 0, 0, 0});
}

void FakeDevice::fail(const std::string& name, int32_t code, std::optional<int64_t> at)
{
    // The first match in this list wins, so a second fault for the same call and place has no
    // effect until `clearFaults`.
    m_faults.push_back({name, code, at});
}

void FakeDevice::clearFaults()
{
    // The log and the key's contents stay, so `count` still includes calls made before this.
    m_faults.clear();
    script = nullptr;
}

int FakeDevice::count(const std::string& name) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.name == name; }));
}

std::vector<DeviceCall> FakeDevice::callsOf(const std::string& name) const
{
    std::vector<DeviceCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const auto& c) { return c.name == name; });
    return out;
}

bool FakeDevice::anyWrite() const
{
    // Attempts count, too: a write that was answered with an error is in the log like one that
    // succeeded.
    return std::any_of(calls.begin(), calls.end(), [](const auto& c) {
        return c.name == "KrvWriteData" || c.name == "KrvWriteCounter" || c.name == "KrvWriteProductId" ||
               c.name == "KrvWriteKey";
    });
}

std::optional<int32_t> FakeDevice::record(DeviceCall call, std::optional<int64_t> at)
{
    calls.push_back(call);
    for (const Fault& f : m_faults) {
        // `at` is compared with the start of an access only: a fault at 12 misses a read of 8
        // words from address 8.
        if (f.name == call.name && (!f.at || (at && *f.at == *at)))
            return f.code;
    }
    // Callers test whether a code is present, not its value, so a script that returns 0 reports
    // success while the operation does nothing.
    if (script)
        return script(call);
    return std::nullopt;
}

int32_t FakeDevice::readProductId(uint32_t* out)
{
    if (auto code = record({"KrvReadProductId", {}, {}}, std::nullopt))
        return *code;
    *out = productId;
    return 0;
}

int32_t FakeDevice::readConfig(uint32_t pid, int32_t selector, KeyConfig* out)
{
    if (auto code = record({"KrvReadConfig", {pid, selector}, {}}, std::nullopt))
        return *code;
    *out = config;
    return 0;
}

int32_t FakeDevice::readData(uint32_t pid, int32_t address, int32_t n, uint32_t* words)
{
    if (auto code = record({"KrvReadData", {pid, address, n}, {}}, address))
        return *code;
    // An access may end exactly at the last word: with 1024 words, address 1020 and n 4 pass, 1021
    // and 4 do not.
    if (address < 0 || n < 0 || static_cast<size_t>(address + n) > memory.size())
        return 8;
    std::copy_n(memory.begin() + address, n, words);
    return 0;
}

int32_t FakeDevice::writeData(uint32_t pid, int32_t address, int32_t n, const uint32_t* words)
{
    if (auto code = record({"KrvWriteData", {pid, address, n}, std::vector<uint32_t>(words, words + n)}, address))
        return *code;
    if (address < 0 || n < 0 || static_cast<size_t>(address + n) > memory.size())
        return 8;
    std::copy_n(words, n, memory.begin() + address);
    return 0;
}

int32_t FakeDevice::readCounter(uint32_t pid, int32_t counter, uint32_t* value)
{
    if (auto code = record({"KrvReadCounter", {pid, counter}, {}}, counter))
        return *code;
    if (counter < 0 || static_cast<size_t>(counter) >= counters.size())
        return 8;
    *value = counters[static_cast<size_t>(counter)];
    return 0;
}

int32_t FakeDevice::writeCounter(uint32_t pid, int32_t counter, uint32_t value)
{
    if (auto code = record({"KrvWriteCounter", {pid, counter, value}, {}}, counter))
        return *code;
    if (counter < 0 || static_cast<size_t>(counter) >= counters.size())
        return 8;
    counters[static_cast<size_t>(counter)] = value;
    return 0;
}

int32_t FakeDevice::writeProductId(uint32_t pid, uint32_t newProductId)
{
    if (auto code = record({"KrvWriteProductId", {pid, newProductId}, {}}, std::nullopt))
        return *code;
    productId = newProductId;
    return 0;
}

int32_t FakeDevice::writeKey(uint32_t pid, int32_t slot, const uint32_t* key)
{
    if (auto code = record({"KrvWriteKey", {pid, slot}, std::vector<uint32_t>(key, key + 4)}, slot))
        return *code;
    if (slot < 0 || static_cast<size_t>(slot) >= keySlots.size())
        return 8;
    std::copy_n(key, 4, keySlots[static_cast<size_t>(slot)].begin());
    return 0;
}

// The slot is only checked for range; its key words do not affect the result. Direction 0 adds 1
// to each word and any other value subtracts 1, wrapping at 32 bits, so 0xFFFFFFFF becomes 0 and
// comes back.
int32_t FakeDevice::cryptLock(uint32_t pid, int32_t slot, int32_t direction, int32_t blockCount, uint32_t* blocks)
{
    // The words are copied before the loop changes them in place, so the log holds the input.
    if (auto code = record({"KrvCryptLock",
                            {pid, slot, direction, blockCount},
                            std::vector<uint32_t>(blocks, blocks + 2 * std::max(blockCount, 0))},
                           slot))
        return *code;
    if (slot < 0 || static_cast<size_t>(slot) >= keySlots.size())
        return 8;
    // Not a cipher: a reversible stand-in so that window tests can tell encrypt from decrypt.
    for (int32_t i = 0; i < 2 * blockCount; ++i)
        blocks[i] = direction == 0 ? blocks[i] + 1 : blocks[i] - 1;
    return 0;
}
