// Holding a writing command to its key, and saying what went to which key when another was found.
#include "cli/HeldKey.hpp"

#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"
#include "text/Speech.hpp"

#include <algorithm>
#include <functional>

namespace cli {

namespace {

using nlohmann::json;
using text::say;

// Items in a sentence, said ("a, b and c").
std::string listed(const std::vector<std::string>& items)
{
    std::vector<text::Line> lines;
    for (const std::string& item : items)
        lines.emplace_back(item);
    return text::listed(std::move(lines)).said();
}

// Numbers in runs: "0, 16 and 64 to 112" (a run steps by `step`), each as `name` writes it.
std::string runs(const std::vector<uint64_t>& values, uint64_t step, const std::function<std::string(uint64_t)>& name)
{
    std::vector<std::string> parts;
    for (size_t i = 0; i < values.size();) {
        size_t last = i;
        while (last + 1 < values.size() && values[last + 1] == values[last] + step)
            ++last;
        parts.push_back(last - i >= 2 ? say(KRV_TEXT("keravon", "%1 to %2"), {name(values[i]), name(values[last])})
                                      : name(values[i]));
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
        return changed(*now, say(KRV_TEXT("keravon", "the command ended (what was read back is not taken as its)")));
    return 0;
}

std::string HeldKey::said(const engine::Sent& sent) const
{
    const auto plural = [&](const char* one, const char* more, const std::string& numbers) {
        return say(sent.which.size() == 1 ? one : more, {numbers});
    };
    std::vector<uint64_t> which(sent.which.begin(), sent.which.end());
    const auto decimal = [](uint64_t n) { return std::to_string(n); };
    switch (sent.kind) {
    case engine::Sent::Kind::MemoryBlocks:
        for (uint64_t& block : which)
            block *= keylogic::kBlockWords;
        return plural(KRV_TEXT("keravon", "the block at %1"), KRV_TEXT("keravon", "the blocks at %1"),
                      runs(which, keylogic::kBlockWords, [this](uint64_t a) { return m_out.number(a); }));
    case engine::Sent::Kind::Counters:
        return plural(KRV_TEXT("keravon", "counter %1"), KRV_TEXT("keravon", "counters %1"), runs(which, 1, decimal));
    case engine::Sent::Kind::KeySlots:
        return plural(KRV_TEXT("keravon", "the key of slot %1"), KRV_TEXT("keravon", "the keys of slots %1"),
                      runs(which, 1, decimal));
    case engine::Sent::Kind::ProductId:
        break;
    }
    return say(KRV_TEXT("keravon", "the product ID %1"), {m_out.number(which.front())});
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
    const std::string held = m_out.serial(serial);
    const bool other = now.ok();
    const std::string another = other ? m_out.serial(now.config.SerialNumber) : "";
    std::string message =
        other ? say(KRV_TEXT("keravon", "the attached key has serial %1, not %2: the key was swapped before %3"),
                    {another, held, next})
        : now.code == KeyStatus::KeyNotFound
            ? say(KRV_TEXT("keravon", "the key with serial %1 was removed before %2"), {held, next})
            : say(KRV_TEXT("keravon", "the key with serial %1 cannot be looked at before %2 (%3)"),
                  {held, next, m_out.deviceText(now.code)});
    if (seenAfter.empty() && unseen.empty()) {
        message += other ? say(KRV_TEXT("keravon", "; nothing was written to either key"))
                         : say(KRV_TEXT("keravon", "; nothing was written to the key with serial %1"), {held});
    } else {
        if (!seenAfter.empty())
            message +=
                say(KRV_TEXT("keravon", "; the key with serial %1 holds %2, not verified"), {held, listed(seenAfter)});
        if (!unseen.empty()) {
            message += other ? say(KRV_TEXT("keravon", "; after the key was last seen, %1 went out: the key with "
                                                       "serial %2 or the key with serial %3 may hold that"),
                                   {listed(unseen), held, another})
                             : say(KRV_TEXT("keravon", "; after the key was last seen, %1 went out: the key with "
                                                       "serial %2 may hold that"),
                                   {listed(unseen), held});
        } else if (other) {
            message += say(KRV_TEXT("keravon", "; nothing was written to the key with serial %1"), {another});
        }
    }
    json detail = {{"serial", serial}, {"written", seenAfter}, {"writtenToEither", unseen}};
    if (other)
        detail["attachedSerial"] = now.config.SerialNumber;
    const int exitCode = other ? exitcode::kRefused : exitcode::fromDevice(now.code);
    return m_out.error(exitCode, message, detail);
}

int HeldKey::ended(const engine::Written& w, const std::string& next, const std::string& failedAt)
{
    if (w.away)
        return changed(*w.away, next);
    if (!w.transfer.ok())
        return m_out.deviceError(w.transfer.code, failedAt);
    return 0;
}

int HeldKey::writeMemory(const std::vector<uint32_t>& words, const engine::Blocks& blocks,
                         const engine::Progress& progress)
{
    const auto at = [this](uint32_t block) {
        return say(KRV_TEXT("keravon", "writing the block at address %1"),
                   {m_out.number(uint64_t{block} * keylogic::kBlockWords)});
    };
    const engine::Written w = m_writer.memory(words, blocks, progress);
    // (failedAt is -1 when no call failed, and then not said.)
    return ended(w, at(w.next), at(static_cast<uint32_t>(std::max(w.transfer.failedAt, 0))));
}

int HeldKey::writeCounters(const std::vector<std::pair<uint32_t, uint32_t>>& counters, const engine::Progress& progress)
{
    const engine::Written w = m_writer.counters(counters, progress);
    const auto at = [](auto counter) {
        return say(KRV_TEXT("keravon", "writing counter %1"), {std::to_string(counter)});
    };
    return ended(w, at(w.next), at(w.transfer.failedAt));
}

int HeldKey::writeKey(int32_t slot, const engine::Key& key)
{
    const std::string what = say(KRV_TEXT("keravon", "writing the key into slot %1"), {std::to_string(slot)});
    const engine::Written w = m_writer.keySlots({slot}, [&](size_t) { return key; });
    return ended(w, what, what);
}

int HeldKey::writeProductId(uint32_t productId)
{
    const engine::Written w = m_writer.productId(productId);
    const std::string what = say(KRV_TEXT("keravon", "writing the product ID"));
    return ended(w, what, what);
}

} // namespace cli
