#include "session/KeySession.hpp"

#include "text/TextTables.hpp"

#include <utility>

#include <algorithm>

namespace session {

// Leaves the status code as it was; recorded() chooses between the two codes by the flag, so the
// flag must change with each of them.
void KeySession::recordError(int32_t code)
{
    m_errorFlag = 1;
    m_errorCode = code;
}

void KeySession::recordSuccess(int32_t code)
{
    m_errorFlag = 0;
    m_statusCode = code;
}

// The two formats part only in hexadecimal, where display uses the word format and parsing the
// plain one. The parse format's radix also serves as the current radix for address, wordText,
// convertedWord and differs.
void KeySession::useRadix(numbers::Radix radix)
{
    const bool hex = radix == numbers::Radix::Hexadecimal;
    m_displayFormat = hex ? numbers::kHexWord : numbers::kDecimal;
    m_parseFormat = hex ? numbers::kHexadecimal : numbers::kDecimal;
}

std::string KeySession::format(int64_t value) const
{
    return numbers::formatNumber(value, m_displayFormat);
}

std::string KeySession::address(int64_t index) const
{
    return numbers::formatNumber(index, m_parseFormat.radix == numbers::Radix::Hexadecimal ? numbers::kHexAddress
                                                                                           : numbers::kDecimalAddress);
}

std::optional<int64_t> KeySession::parse(const std::string& text, int64_t minimum, int64_t maximum) const
{
    const numbers::ScanResult scan = numbers::scanWhole(text, m_parseFormat.radix);
    // An overflowed scan is refused before its value is compared, and both bounds are inclusive.
    if (scan.status == numbers::ScanStatus::Converted && !scan.overflow && scan.value >= minimum &&
        scan.value <= maximum)
        return scan.value;
    return std::nullopt;
}

std::string KeySession::wordText(uint32_t word) const
{
    return numbers::formatNumber(word, m_parseFormat.radix == numbers::Radix::Hexadecimal ? numbers::kHexWord
                                                                                          : numbers::kTenDigits);
}

// Reads in the old radix but writes in the current one, so useRadix must have run before. "FF"
// from hexadecimal, with decimal now current, becomes 255 in ten digits.
std::optional<std::string> KeySession::convertedWord(const std::string& text, numbers::Radix from) const
{
    const numbers::ScanResult scan = numbers::scanWhole(text, from);
    if (scan.status != numbers::ScanStatus::Converted || scan.overflow)
        return std::nullopt;
    if (scan.value >= 0 && scan.value <= keylogic::kMaxWord)
        return wordText(static_cast<uint32_t>(scan.value));
    // Outside a word (and so refused on a write either way): the same number, sign and all.
    if (m_parseFormat.radix != numbers::Radix::Hexadecimal)
        return numbers::formatNumber(scan.value, numbers::kDecimal);
    // Negated as unsigned, because negating the lowest int64_t would overflow: for -255, 0 minus
    // its unsigned form wraps round to 255, and the sign is put in front as text.
    const uint64_t magnitude =
        scan.value < 0 ? 0 - static_cast<uint64_t>(scan.value) : static_cast<uint64_t>(scan.value);
    return (scan.value < 0 ? "-" : "") + numbers::formatNumber(static_cast<int64_t>(magnitude), numbers::kHexadecimal);
}

bool KeySession::differs(uint32_t held, const std::string& text) const
{
    const numbers::ScanResult scan = numbers::scanWhole(text, m_parseFormat.radix);
    // The held word is widened to 64 bits before comparing, so a typed -1 differs from a held
    // 4294967295 instead of matching it.
    return scan.status != numbers::ScanStatus::Converted || scan.overflow || scan.value != int64_t{held};
}

// Only validity is dropped. The product ID, the serial and the image contents stay, so productId()
// and serial() still return the old values while shownProductId() and shownSerial() return
// nothing.
void KeySession::forget()
{
    m_memoryRead = false;
    m_countersRead = false;
    m_blocksHeld.reset();
    m_countersHeld = 0;
    m_serialShown = false;
    m_productIdShown = false;
}

std::optional<uint32_t> KeySession::shownProductId() const
{
    return m_productIdShown ? std::optional(m_productId) : std::nullopt;
}

std::optional<uint32_t> KeySession::shownSerial() const
{
    return m_serialShown ? std::optional(m_serialNumber) : std::nullopt;
}

std::optional<uint32_t> KeySession::heldWord(size_t index) const
{
    // The size check must precede the block lookup, so that an index past the image never reaches
    // the block set.
    if (m_memoryRead && index < m_memoryImage.size() && m_blocksHeld.test(index / keylogic::kBlockWords))
        return m_memoryImage[index];
    return std::nullopt;
}

std::optional<uint32_t> KeySession::heldCounter(size_t index) const
{
    // Counters are held as a leading run: with three held, indexes 0 to 2 answer and 3 does not.
    if (m_countersRead && index < static_cast<size_t>(m_countersHeld))
        return m_counterImage[index];
    return std::nullopt;
}

Properties KeySession::readProperties(bool propertiesOnly)
{
    // Blanked before the key is asked, so a failed lookup cannot leave the previous key's data
    // showing as current.
    forget();
    const engine::Properties key = engine::readProperties(m_device);
    if (!key.lookedUp) {
        recordError(key.code);
        return {Found::Nothing, {}};
    }
    // Kept before the configuration is checked, so that a key which answers only the lookup still
    // shows its product ID.
    m_productId = key.productId;
    m_productIdShown = true;
    if (!key.ok())
        return {Found::NoProperties, key.config};
    m_serialNumber = key.config.SerialNumber;
    m_serialShown = true;
    // Otherwise the status is left for the memory or counter read that follows.
    if (propertiesOnly)
        recordSuccess(texts::KeyFound);
    return {Found::Found, key.config};
}

Storage KeySession::storage(const KeyConfig& config)
{
    switch (engine::storage(config.TypeCode)) {
    case engine::Storage::Present:
        return Storage::Present;
    case engine::Storage::NotSupported:
        recordSuccess(texts::NotSupported);
        return Storage::NotSupported;
    case engine::Storage::Absent:
        break;
    }
    return Storage::Absent;
}

// Must run before readMemory, which takes its word count from here.
void KeySession::beginMemoryRead(const KeyConfig& config)
{
    m_wordCount = static_cast<int32_t>(keylogic::boundedWords(config.MemorySize));
    recordSuccess(texts::ReadingData);
}

bool KeySession::readMemory(const engine::Progress& told)
{
    const engine::Transfer read = engine::readMemory(m_device, m_productId, static_cast<uint32_t>(m_wordCount),
                                                     m_memoryImage.data(), [&](const engine::Step& step) {
                                                         // The block is marked held before the listener hears
                                                         // of it, so heldWord already answers inside the
                                                         // callback. If a later block fails, those read
                                                         // before it stay held.
                                                         if (step.done && step.code == KeyStatus::Ok) {
                                                             m_memoryRead = true;
                                                             m_blocksHeld.set(step.index);
                                                         }
                                                         told(step);
                                                     });
    if (read.ok())
        recordSuccess(texts::DataRead);
    return read.ok();
}

void KeySession::beginCounterRead(const KeyConfig& config)
{
    m_counterCount = static_cast<int32_t>(keylogic::boundedCounters(config.CounterCount));
    // Set before any counter has arrived; heldCounter also checks the count, which forget() set to
    // zero and readCounters raises.
    m_countersRead = true;
}

bool KeySession::readCounters(const engine::Progress& told)
{
    const engine::Transfer read = engine::readCounters(m_device, m_productId, static_cast<uint32_t>(m_counterCount),
                                                       m_counterImage.data(), [&](const engine::Step& step) {
                                                           // The index counts from zero, so finishing counter 4
                                                           // makes five held.
                                                           if (step.done && step.code == KeyStatus::Ok)
                                                               m_countersHeld = static_cast<int32_t>(step.index) + 1;
                                                           told(step);
                                                       });
    if (read.ok())
        recordSuccess(texts::CounterRead);
    return read.ok();
}

bool KeySession::lookUp(uint32_t& productId)
{
    if (const int32_t code = engine::lookUp(m_device, productId); code != KeyStatus::Ok) {
        recordError(code);
        return false;
    }
    return true;
}

bool KeySession::writeProductId(uint32_t newProductId)
{
    // The old ID still addresses the key during this call; m_productId changes only once the write
    // has succeeded.
    if (const int32_t code = engine::writeProductId(m_device, m_productId, newProductId); code != KeyStatus::Ok) {
        recordError(code);
        forget();
        return false;
    }
    // The key answers to its new ID now; a later radix switch must show that one.
    m_productId = newProductId;
    recordSuccess(texts::ProductIdWritten);
    return true;
}

WriteStart KeySession::startWrite(WriteTarget& target, const AgreeOtherKey& agree)
{
    // Refills the target from a fresh read each time, so the write is addressed to the key
    // attached now.
    const auto attached = [&] {
        const engine::Properties key = engine::readProperties(m_device);
        target = {key.productId, key.config};
        if (!key.ok())
            recordError(key.code);
        return key.ok();
    };
    if (!attached())
        return WriteStart::Recorded;
    if (storage(target.config) == Storage::NotSupported)
        return WriteStart::Recorded;
    // A key swapped while the question waited is asked about anew.
    while (target.config.SerialNumber != m_serialNumber) {
        // Copied because attached() overwrites the target. With serial 100 held and 200 attached,
        // the user is asked about 200; if the second read gives 200 again, the write may start. If
        // it gives 300, the question is put again, and if it gives 100, the loop ends without one.
        const uint32_t agreed = target.config.SerialNumber;
        if (!agree(agreed))
            return WriteStart::Declined;
        if (!attached())
            return WriteStart::Recorded;
        if (target.config.SerialNumber == agreed)
            break;
    }
    return WriteStart::Ready;
}

bool KeySession::writeMemory(const WriteTarget& target, const std::vector<uint32_t>& words,
                             const std::function<void(uint32_t, uint32_t)>& written)
{
    // The image tells what a key holds only for the key it was read from, and only in the blocks that were
    // read or written: another key, or a block the image does not hold, gets the block written.
    const bool sameKey = target.config.SerialNumber == m_serialNumber;
    const engine::Blocks blocks =
        engine::blocksToWrite(words, sameKey ? m_memoryImage.data() : nullptr, m_blocksHeld, false);
    engine::KeyWriter writer = writerFor(target);
    const engine::Written done = writer.memory(words, blocks, [&](const engine::Step& step) {
        if (!step.done || step.code != KeyStatus::Ok)
            return;
        const uint32_t first = step.index * keylogic::kBlockWords;
        std::copy_n(&words[first], keylogic::kBlockWords, &m_memoryImage[first]);
        m_blocksHeld.set(step.index);
        written(first, first + keylogic::kBlockWords - 1);
    });
    return writeEnded(done, texts::DataWritten);
}

engine::KeyWriter KeySession::writerFor(const WriteTarget& target)
{
    // startWrite has just looked at the key, and asked about it: that look is the writer's first.
    engine::Properties seen;
    seen.lookedUp = true;
    seen.productId = target.productId;
    seen.config = target.config;
    return {m_device, seen, engine::KeyWriter::Pace::EachWrite};
}

bool KeySession::writeEnded(const engine::Written& done, int32_t writtenText)
{
    // A write that stopped (the key agreed on was not there, or a call failed) is said as a write error.
    if (done.ok())
        recordSuccess(writtenText);
    return done.ok();
}

bool KeySession::writeCounters(const WriteTarget& target, const std::vector<uint32_t>& values,
                               const engine::Progress& told)
{
    std::vector<std::pair<uint32_t, uint32_t>> every(values.size());
    for (uint32_t i = 0; i < values.size(); ++i)
        every[i] = {i, values[i]};
    engine::KeyWriter writer = writerFor(target);
    const engine::Written done = writer.counters(every, [&](const engine::Step& step) {
        if (step.done && step.code == KeyStatus::Ok) {
            // The image holds what the key now holds, so that a radix switch cannot bring old values back.
            m_counterImage[step.index] = values[step.index];
            m_countersHeld = std::max(m_countersHeld, static_cast<int32_t>(step.index) + 1);
        }
        told(step);
    });
    return writeEnded(done, texts::CounterWritten);
}

// Addresses the key by the caller's product ID, not the held one. KeyGone is told apart from other
// failures because the caller must then do the blanking; forget() is not called here.
SlotWrite KeySession::writeKey(uint32_t productId, int32_t slot, const engine::Key& key)
{
    if (const int32_t code = engine::writeKey(m_device, productId, slot, key); code != KeyStatus::Ok) {
        recordError(code);
        return code == KeyStatus::KeyNotFound ? SlotWrite::KeyGone : SlotWrite::Failed;
    }
    recordSuccess(texts::KeyWritten);
    return SlotWrite::Written;
}

bool KeySession::crypt(int32_t slot, int32_t direction, std::array<uint32_t, 2>& block)
{
    if (const int32_t code = engine::crypt(m_device, m_productId, slot, direction, block); code != KeyStatus::Ok) {
        recordError(code);
        return false;
    }
    // Any direction other than 0 is recorded as a decryption.
    recordSuccess(direction == 0 ? texts::EncryptionDone : texts::DecryptionDone);
    return true;
}

} // namespace session
