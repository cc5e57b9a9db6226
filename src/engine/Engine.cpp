// The key actions as sequences of device calls, with the bounds of the tool's images.
#include "engine/Engine.hpp"

#include "common/Xtea.hpp"

#include <algorithm>

namespace engine {

namespace {

void report(const Progress& progress, uint32_t index, uint32_t total, bool done, int32_t code = 0)
{
    if (progress)
        progress(Step{index, total, done, code});
}

} // namespace

int32_t lookUp(KeyDevice& device, uint32_t& productId)
{
    return device.readProductId(&productId);
}

Properties readProperties(KeyDevice& device)
{
    Properties p;
    if ((p.code = device.readProductId(&p.productId)) != 0)
        return p;
    p.lookedUp = true;
    p.code = device.readConfig(p.productId, 0, &p.config);
    return p;
}

Storage storage(uint32_t typeCode)
{
    if (typeCode == 1)
        return Storage::NotSupported;
    return typeCode >= 2 && typeCode <= 4 ? Storage::Present : Storage::Absent;
}

Transfer readMemory(KeyDevice& device, uint32_t productId, uint32_t words, uint32_t* image, const Progress& progress)
{
    Transfer t;
    const uint32_t blocks = keylogic::boundedWords(words) / keylogic::kBlockWords;
    for (uint32_t b = 0; b < blocks; ++b) {
        report(progress, b, blocks, false);
        const uint32_t first = b * keylogic::kBlockWords;
        const int32_t code =
            device.readData(productId, static_cast<int32_t>(first), keylogic::kBlockWords, image + first);
        if (code == KeyStatus::Ok) {
            t.moved.set(b);
        } else if (t.code == KeyStatus::Ok) {
            t.code = code;
            t.failedAt = static_cast<int32_t>(b);
        }
        report(progress, b, blocks, true, code);
    }
    return t;
}

Transfer readCounters(KeyDevice& device, uint32_t productId, uint32_t count, uint32_t* image, const Progress& progress)
{
    Transfer t;
    const uint32_t counters = keylogic::boundedCounters(count);
    for (uint32_t i = 0; i < counters; ++i) {
        report(progress, i, counters, false);
        const int32_t code = device.readCounter(productId, static_cast<int32_t>(i), image + i);
        if (code != KeyStatus::Ok) {
            t.code = code;
            t.failedAt = static_cast<int32_t>(i);
        } else {
            t.count = i + 1;
        }
        report(progress, i, counters, true, code);
        if (code != KeyStatus::Ok)
            break;
    }
    return t;
}

Blocks blocksToWrite(const std::vector<uint32_t>& words, const uint32_t* held, const Blocks& heldBlocks, bool all)
{
    Blocks chosen;
    const uint32_t blocks = keylogic::wholeBlockWords(static_cast<uint32_t>(words.size())) / keylogic::kBlockWords;
    for (uint32_t b = 0; b < blocks; ++b)
        chosen[b] = all || !held || !heldBlocks.test(b) || keylogic::blockChanged(words.data(), held, b);
    return chosen;
}

Transfer writeMemory(KeyDevice& device, uint32_t productId, const std::vector<uint32_t>& words, const Blocks& blocks,
                     const Progress& progress)
{
    Transfer t;
    const uint32_t total = keylogic::wholeBlockWords(static_cast<uint32_t>(words.size())) / keylogic::kBlockWords;
    for (uint32_t b = 0; b < total; ++b) {
        if (!blocks.test(b))
            continue;
        report(progress, b, total, false);
        const uint32_t first = b * keylogic::kBlockWords;
        const int32_t code =
            device.writeData(productId, static_cast<int32_t>(first), keylogic::kBlockWords, &words[first]);
        report(progress, b, total, true, code);
        if (code != KeyStatus::Ok) {
            t.code = code;
            t.failedAt = static_cast<int32_t>(b);
            break;
        }
        t.moved.set(b);
    }
    return t;
}

Transfer writeCounterList(KeyDevice& device, uint32_t productId,
                          const std::vector<std::pair<uint32_t, uint32_t>>& counters, const Progress& progress)
{
    Transfer t;
    const auto total = static_cast<uint32_t>(counters.size());
    for (const auto& [index, value] : counters) {
        report(progress, t.count, total, false); // the place in the list, which is the counter in a full write
        const int32_t code = device.writeCounter(productId, static_cast<int32_t>(index), value);
        report(progress, t.count, total, true, code);
        if (code != KeyStatus::Ok) {
            t.code = code;
            t.failedAt = static_cast<int32_t>(index);
            break;
        }
        ++t.count;
    }
    return t;
}

Transfer writeCounters(KeyDevice& device, uint32_t productId, const std::vector<uint32_t>& values,
                       const Progress& progress)
{
    std::vector<std::pair<uint32_t, uint32_t>> all(values.size());
    for (uint32_t i = 0; i < values.size(); ++i)
        all[i] = {i, values[i]};
    return writeCounterList(device, productId, all, progress);
}

int32_t writeProductId(KeyDevice& device, uint32_t productId, uint32_t newProductId)
{
    return device.writeProductId(productId, newProductId);
}

int32_t writeKey(KeyDevice& device, uint32_t productId, int32_t slot, const Key& key)
{
    return device.writeKey(productId, slot, key.data());
}

int32_t crypt(KeyDevice& device, uint32_t productId, int32_t slot, int32_t direction, std::array<uint32_t, 2>& block)
{
    return device.cryptLock(productId, slot, direction, 1, block.data());
}

CheckValue checkValue(KeyDevice& device, uint32_t productId, int32_t slot)
{
    std::array<uint32_t, 2> zero{0, 0};
    CheckValue c;
    c.code = crypt(device, productId, slot, 0, zero);
    if (c.code == KeyStatus::Ok)
        c.value = zero[0] >> 8;
    return c;
}

uint32_t checkValueOf(const Key& key)
{
    return xtea::encrypt({0, 0}, key)[0] >> 8;
}

Properties attachedNow(KeyDevice& device, uint32_t productId)
{
    Properties p;
    if (device.readConfig(productId, 0, &p.config) == KeyStatus::Ok) {
        p.lookedUp = true;
        p.productId = productId;
        return p;
    }
    return readProperties(device);
}

Verification verifyMemory(KeyDevice& device, uint32_t productId, const std::vector<uint32_t>& words,
                          const Blocks& blocks)
{
    Verification v;
    std::array<uint32_t, keylogic::kBlockWords> back{};
    const uint32_t total = keylogic::wholeBlockWords(static_cast<uint32_t>(words.size())) / keylogic::kBlockWords;
    for (uint32_t b = 0; b < total; ++b) {
        if (!blocks.test(b))
            continue;
        const uint32_t first = b * keylogic::kBlockWords;
        if ((v.code = device.readData(productId, static_cast<int32_t>(first), keylogic::kBlockWords, back.data())) != 0)
            return v;
        for (uint32_t w = 0; w < keylogic::kBlockWords; ++w) {
            if (back[w] != words[first + w])
                v.mismatches.push_back(first + w);
        }
    }
    return v;
}

Verification verifyCounters(KeyDevice& device, uint32_t productId,
                            const std::vector<std::pair<uint32_t, uint32_t>>& counters)
{
    Verification v;
    for (const auto& [index, value] : counters) {
        uint32_t back = 0;
        if ((v.code = device.readCounter(productId, static_cast<int32_t>(index), &back)) != 0)
            return v;
        if (back != value)
            v.mismatches.push_back(index);
    }
    return v;
}

Verification verifyProductId(KeyDevice& device, uint32_t newProductId)
{
    Verification v;
    uint32_t back = 0;
    if ((v.code = device.readProductId(&back)) == 0 && back != newProductId)
        v.mismatches.push_back(0);
    return v;
}

} // namespace engine
