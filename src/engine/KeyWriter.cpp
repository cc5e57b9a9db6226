// The one way a key is written: a look at the key held before each write, and a record of what went out.
#include "engine/KeyWriter.hpp"

#include "engine/KeyLogic.hpp"
#include "engine/ProcessGuard.hpp"

#include <algorithm>
#include <utility>

namespace engine {

KeyWriter::KeyWriter(KeyDevice& device, uint32_t serial, uint32_t productId, Pace pace)
    : m_device(device), m_serial(serial), m_productId(productId), m_pace(pace), m_seenSinceWrite(false)
{
}

KeyWriter::KeyWriter(KeyDevice& device, const Properties& seen, Pace pace)
    : m_device(device), m_serial(seen.config.SerialNumber), m_productId(seen.productId), m_pace(pace),
      m_seenSinceWrite(seen.ok())
{
}

std::optional<Properties> KeyWriter::look()
{
    Properties now = attachedNow(m_device, m_productId);
    if (now.ok() && now.config.SerialNumber == m_serial) {
        m_seen.insert(m_seen.end(), m_unseen.begin(), m_unseen.end());
        m_unseen.clear();
        m_seenSinceWrite = true;
        return std::nullopt;
    }
    m_seenSinceWrite = false;
    return now;
}

std::optional<Properties> KeyWriter::ready()
{
    if (!m_seenSinceWrite) {
        if (std::optional<Properties> away = look())
            return away;
    }
    m_seenSinceWrite = false; // this write uses the look up
    return std::nullopt;
}

void KeyWriter::sent(Sent::Kind kind, std::vector<uint32_t> which)
{
    if (!which.empty())
        m_unseen.push_back(Sent{kind, std::move(which)});
}

Written KeyWriter::memory(const std::vector<uint32_t>& words, const Blocks& blocks, const Progress& progress)
{
    Written w;
    const uint32_t total = keylogic::wholeBlockWords(static_cast<uint32_t>(words.size())) / keylogic::kBlockWords;
    for (uint32_t b = 0; b < total;) {
        // The blocks of one look: the next chosen block, or every one left.
        Blocks group;
        for (; b < total && (m_pace == Pace::EachWrite || group.none()); ++b)
            group[b] = blocks.test(b);
        if (group.none())
            break;
        uint32_t first = 0;
        while (!group.test(first))
            ++first;
        if ((w.away = ready())) {
            w.next = first;
            return w;
        }
        const Transfer t = writeMemory(m_device, m_productId, words, group, progress);
        w.transfer.moved |= t.moved;
        std::vector<uint32_t> moved;
        for (uint32_t i = 0; i < total; ++i) {
            if (t.moved.test(i))
                moved.push_back(i);
        }
        sent(Sent::Kind::MemoryBlocks, std::move(moved));
        if (!t.ok()) {
            w.transfer.code = t.code;
            w.transfer.failedAt = t.failedAt;
            return w;
        }
    }
    return w;
}

Written KeyWriter::counters(const std::vector<std::pair<uint32_t, uint32_t>>& counters, const Progress& progress)
{
    Written w;
    const auto total = static_cast<uint32_t>(counters.size());
    const uint32_t perLook = m_pace == Pace::EachCall ? 1 : total;
    for (uint32_t start = 0; start < total; start += perLook) {
        const uint32_t end = std::min(total, start + perLook);
        const std::vector<std::pair<uint32_t, uint32_t>> group(counters.begin() + start, counters.begin() + end);
        if ((w.away = ready())) {
            w.next = group.front().first;
            return w;
        }
        // The progress counts places in the whole list, not in the group.
        const Progress placed = [&](const Step& s) {
            if (progress)
                progress(Step{start + s.index, total, s.done, s.code});
        };
        const Transfer t = writeCounterList(m_device, m_productId, group, placed);
        w.transfer.count += t.count;
        std::vector<uint32_t> numbers;
        for (uint32_t i = 0; i < t.count; ++i)
            numbers.push_back(group[i].first);
        sent(Sent::Kind::Counters, std::move(numbers));
        if (!t.ok()) {
            w.transfer.code = t.code;
            w.transfer.failedAt = t.failedAt;
            return w;
        }
    }
    return w;
}

Written KeyWriter::keySlots(const std::vector<int32_t>& slots, const std::function<Key(size_t)>& keyOf)
{
    Written w;
    std::vector<uint32_t> written;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i == 0 || m_pace == Pace::EachCall) {
            if ((w.away = ready())) {
                w.next = static_cast<uint32_t>(slots[i]);
                break;
            }
        }
        Key key = keyOf(i);
        const int32_t code = writeKey(m_device, m_productId, slots[i], key);
        processguard::wipe(key);
        if (code != KeyStatus::Ok) {
            w.transfer.code = code;
            w.transfer.failedAt = slots[i];
            break;
        }
        ++w.transfer.count;
        written.push_back(static_cast<uint32_t>(slots[i]));
        if (m_pace == Pace::EachCall)
            sent(Sent::Kind::KeySlots, std::exchange(written, {}));
    }
    sent(Sent::Kind::KeySlots, std::move(written));
    return w;
}

Written KeyWriter::productId(uint32_t newProductId)
{
    Written w;
    if ((w.away = ready()))
        return w;
    w.transfer.code = writeProductId(m_device, m_productId, newProductId);
    if (!w.transfer.ok()) {
        w.transfer.failedAt = 0;
        return w;
    }
    sent(Sent::Kind::ProductId, {newProductId});
    m_productId = newProductId;
    w.transfer.count = 1;
    return w;
}

} // namespace engine
