// Holding a writing command to its key, and saying what went to which key when another was found.
#include "cli/HeldKey.hpp"

#include "common/Listing.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"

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
    : m_out(out), m_writer(device, serial, productId, engine::KeyWriter::Pace::EachCall)
{
}

int HeldKey::afterWrites()
{
    if (const std::optional<engine::Properties> now = m_writer.look())
        return changed(*now, "the command ended (what was read back is not taken as its)");
    return 0;
}

std::string HeldKey::said(const engine::Sent& sent) const
{
    const auto plural = [&](const char* one, const char* more) { return sent.which.size() == 1 ? one : more; };
    std::vector<uint64_t> which(sent.which.begin(), sent.which.end());
    switch (sent.kind) {
    case engine::Sent::Kind::MemoryBlocks:
        for (uint64_t& block : which)
            block *= keylogic::kBlockWords;
        return plural("the block at ", "the blocks at ") +
               runs(which, keylogic::kBlockWords, [this](uint64_t a) { return m_out.number(a); });
    case engine::Sent::Kind::Counters:
        return plural("counter ", "counters ") + runs(which, 1, [](uint64_t n) { return std::to_string(n); });
    case engine::Sent::Kind::KeySlots:
        return plural("the key of slot ", "the keys of slots ") +
               runs(which, 1, [](uint64_t n) { return std::to_string(n); });
    case engine::Sent::Kind::ProductId:
        break;
    }
    return "the product ID " + m_out.number(which.front());
}

int HeldKey::changed(const engine::Properties& now, const std::string& next)
{
    std::vector<std::string> seenAfter;
    std::vector<std::string> unseen;
    for (const engine::Sent& sent : m_writer.seen())
        seenAfter.push_back(said(sent));
    for (const engine::Sent& sent : m_writer.unseen())
        unseen.push_back(said(sent));
    const uint32_t serial = m_writer.serial();
    const std::string held = "the key with serial " + m_out.serial(serial);
    const bool other = now.ok();
    std::string message = other ? "the attached key has serial " + m_out.serial(now.config.SerialNumber) + ", not " +
                                      m_out.serial(serial) + ": the key was swapped before " + next
                          : now.code == KeyStatus::KeyNotFound
                              ? held + " was removed before " + next
                              : held + " cannot be looked at before " + next + " (" + m_out.deviceText(now.code) + ")";
    const std::string another = other ? "the key with serial " + m_out.serial(now.config.SerialNumber) : "";
    if (seenAfter.empty() && unseen.empty()) {
        message += "; nothing was written to " + (other ? "either key" : held);
    } else {
        if (!seenAfter.empty())
            message += "; " + held + " holds " + listed(seenAfter) + ", not verified";
        if (!unseen.empty()) {
            message += "; after the key was last seen, " + listed(unseen) +
                       " went out: " + (other ? held + " or " + another + " may hold that" : held + " may hold that");
        } else if (other) {
            message += "; nothing was written to " + another;
        }
    }
    json detail = {{"serial", serial}, {"written", seenAfter}, {"writtenToEither", unseen}};
    if (other)
        detail["attachedSerial"] = now.config.SerialNumber;
    const int exitCode = other ? exitcode::kRefused : exitcode::fromDevice(now.code);
    return m_out.error(exitCode, message, detail);
}

int HeldKey::writeMemory(const std::vector<uint32_t>& words, const engine::Blocks& blocks,
                         const engine::Progress& progress)
{
    const auto at = [this](uint32_t block) {
        return "writing the block at address " + m_out.number(uint64_t{block} * keylogic::kBlockWords);
    };
    const engine::Written w = m_writer.memory(words, blocks, progress);
    if (w.away)
        return changed(*w.away, at(w.next));
    if (!w.transfer.ok())
        return m_out.deviceError(w.transfer.code, at(static_cast<uint32_t>(w.transfer.failedAt)));
    return 0;
}

int HeldKey::writeCounters(const std::vector<std::pair<uint32_t, uint32_t>>& counters, const engine::Progress& progress)
{
    const engine::Written w = m_writer.counters(counters, progress);
    if (w.away)
        return changed(*w.away, "writing counter " + std::to_string(w.next));
    if (!w.transfer.ok())
        return m_out.deviceError(w.transfer.code, "writing counter " + std::to_string(w.transfer.failedAt));
    return 0;
}

int HeldKey::writeKey(int32_t slot, const engine::Key& key)
{
    const std::string what = "writing the key into slot " + std::to_string(slot);
    const engine::Written w = m_writer.keySlots({slot}, [&](size_t) { return key; });
    if (w.away)
        return changed(*w.away, what);
    if (!w.transfer.ok())
        return m_out.deviceError(w.transfer.code, what);
    return 0;
}

int HeldKey::writeProductId(uint32_t productId)
{
    const engine::Written w = m_writer.productId(productId);
    if (w.away)
        return changed(*w.away, "writing the product ID");
    if (!w.transfer.ok())
        return m_out.deviceError(w.transfer.code, "writing the product ID");
    return 0;
}

} // namespace cli
