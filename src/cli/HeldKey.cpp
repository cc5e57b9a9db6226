// Holding a writing command to its key: a look before every write step and after the read-back.
#include "cli/HeldKey.hpp"

#include "common/Listing.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"

#include <algorithm>
#include <functional>

namespace cli {

namespace {

using listing::listed;
using nlohmann::json;

// Numbers in runs: "0, 16 and 64 to 112" (a run steps by `step`), each as `name` writes it.
std::string runs(const std::vector<uint64_t>& values, uint64_t step, const std::function<std::string(uint64_t)>& name)
{
    std::vector<std::string> parts;
    for (size_t i = 0; i < values.size();) {
        size_t last = i;
        while (last + 1 < values.size() && values[last + 1] == values[last] + step)
            ++last;
        parts.push_back(last - i >= 2 ? name(values[i]) + " to " + name(values[last]) : name(values[i]));
        if (last - i == 1)
            parts.push_back(name(values[last]));
        i = last + 1;
    }
    return listed(parts);
}

} // namespace

HeldKey::HeldKey(KeyDevice& device, const Output& out, uint32_t serial, uint32_t productId)
    : m_device(device), m_out(out), m_serial(serial), m_productId(productId)
{
}

int HeldKey::before(const std::string& next)
{
    const engine::Properties now = engine::attachedNow(m_device, m_productId);
    if (now.ok() && now.config.SerialNumber == m_serial) {
        m_seenAfter.insert(m_seenAfter.end(), m_unseen.begin(), m_unseen.end());
        m_unseen.clear();
        return 0;
    }
    return changed(now, next);
}

void HeldKey::wrote(const std::string& what)
{
    m_unseen.push_back(what);
}

int HeldKey::afterWrites()
{
    const engine::Properties now = engine::attachedNow(m_device, m_productId);
    if (now.ok() && now.config.SerialNumber == m_serial)
        return 0;
    return changed(now, "the command ended (what was read back is not taken as its)");
}

int HeldKey::changed(const engine::Properties& now, const std::string& next)
{
    const std::string held = "the key with serial " + m_out.serial(m_serial);
    const bool other = now.ok();
    std::string message = other ? "the attached key has serial " + m_out.serial(now.config.SerialNumber) + ", not " +
                                      m_out.serial(m_serial) + ": the key was swapped before " + next
                          : now.code == KeyStatus::KeyNotFound
                              ? held + " was removed before " + next
                              : held + " cannot be looked at before " + next + " (" + m_out.deviceText(now.code) + ")";
    const std::string another = other ? "the key with serial " + m_out.serial(now.config.SerialNumber) : "";
    if (m_seenAfter.empty() && m_unseen.empty()) {
        message += "; nothing was written to " + (other ? "either key" : held);
    } else {
        if (!m_seenAfter.empty())
            message += "; " + held + " holds " + listed(m_seenAfter) + ", not verified";
        if (!m_unseen.empty()) {
            message += "; after the key was last seen, " + listed(m_unseen) +
                       " went out: " + (other ? held + " or " + another + " may hold that" : held + " may hold that");
        } else if (other) {
            message += "; nothing was written to " + another;
        }
    }
    json detail = {{"serial", m_serial}, {"written", m_seenAfter}, {"writtenToEither", m_unseen}};
    if (other)
        detail["attachedSerial"] = now.config.SerialNumber;
    const int exitCode = other ? exitcode::kRefused : exitcode::fromDevice(now.code);
    return m_out.error(exitCode, message, detail);
}

int HeldKey::writeMemory(const std::vector<uint32_t>& words, const engine::Blocks& blocks,
                         const engine::Progress& progress)
{
    const uint32_t total = keylogic::wholeBlockWords(static_cast<uint32_t>(words.size())) / keylogic::kBlockWords;
    const auto address = [](uint32_t block) { return uint64_t{block} * keylogic::kBlockWords; };
    for (uint32_t b = 0; b < total;) {
        engine::Blocks group;
        for (; b < total && group.count() < kBlocksPerLook; ++b)
            group[b] = blocks.test(b);
        if (group.none())
            break;
        uint32_t first = 0;
        while (!group.test(first))
            ++first;
        if (const int stop = before("writing the block at address " + m_out.number(address(first))); stop != 0)
            return stop;
        const engine::Transfer t = engine::writeMemory(m_device, m_productId, words, group, progress);
        std::vector<uint64_t> sent;
        for (uint32_t i = 0; i < total; ++i) {
            if (t.moved.test(i))
                sent.push_back(address(i));
        }
        if (!sent.empty())
            wrote((sent.size() == 1 ? "the block at " : "the blocks at ") +
                  runs(sent, keylogic::kBlockWords, [this](uint64_t a) { return m_out.number(a); }));
        if (!t.ok())
            return m_out.deviceError(t.code, "writing the block at address " +
                                                 m_out.number(address(static_cast<uint32_t>(t.failedAt))));
    }
    return 0;
}

int HeldKey::writeCounters(const std::vector<std::pair<uint32_t, uint32_t>>& counters, const engine::Progress& progress)
{
    const auto total = static_cast<uint32_t>(counters.size());
    for (uint32_t start = 0; start < total; start += kCountersPerLook) {
        const uint32_t end = std::min(total, start + kCountersPerLook);
        const std::vector<std::pair<uint32_t, uint32_t>> group(counters.begin() + start, counters.begin() + end);
        if (const int stop = before("writing counter " + std::to_string(group.front().first)); stop != 0)
            return stop;
        // The progress counts places in the whole list, not in the group.
        const engine::Progress placed = [&](const engine::Step& s) {
            if (progress)
                progress(engine::Step{start + s.index, total, s.done, s.code});
        };
        const engine::Transfer t = engine::writeCounterList(m_device, m_productId, group, placed);
        std::vector<uint64_t> sent;
        for (uint32_t i = 0; i < t.count; ++i)
            sent.push_back(group[i].first);
        if (!sent.empty())
            wrote((sent.size() == 1 ? "counter " : "counters ") +
                  runs(sent, 1, [](uint64_t n) { return std::to_string(n); }));
        if (!t.ok())
            return m_out.deviceError(t.code, "writing counter " + std::to_string(t.failedAt));
    }
    return 0;
}

} // namespace cli
