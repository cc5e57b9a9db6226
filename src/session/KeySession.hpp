// The key manager's state and rules, without any widget: the key it last read (product ID and serial), what
// its images hold of that key (the memory blocks and leading counters read from it or written to it since the
// last blanking), the recorded status (error flag, status code, error code), and the radix in which numbers
// are typed and shown. Each action asks the key through the engine, keeps what the key now holds and records
// its status; the window reads its controls into the session, calls it, and shows what it holds and returns.
#pragma once

#include "device/KeyDevice.hpp"
#include "engine/Engine.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/KeyWriter.hpp"
#include "numbers/NumberFormat.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace session {

// The table entry the recorded status stands for: the error table's when the error flag is set.
struct Entry {
    bool error = false;
    int32_t number = 0;
    bool operator==(const Entry&) const = default;
};

// How a read of the key's properties ended.
enum class Found {
    Nothing,      // the lookup failed: its code is recorded and nothing is held
    NoProperties, // the key answered the lookup but not the configuration: the product ID is held, no code
    Found,        // product ID and serial held
};
struct Properties {
    Found found = Found::Nothing;
    KeyConfig config{};
};

// Whether a key of this model has memory and counters to read or write.
enum class Storage {
    Present,
    NotSupported, // model 1: its status is recorded
    Absent,       // any other model: nothing is read or written, nothing recorded
};

// The key a memory or counter write goes to, and whether it may begin.
struct WriteTarget {
    uint32_t productId = 0;
    KeyConfig config{};
};
enum class WriteStart {
    Ready,
    Recorded, // the key could not be asked, or has no storage: the status is recorded
    Declined, // the user would not write to the other key attached: nothing recorded
};
// Asked before writing to a key other than the one read (its serial given); true to write to it.
using AgreeOtherKey = std::function<bool(uint32_t attachedSerial)>;

// How a key slot write ended.
enum class SlotWrite {
    Written,
    Failed,  // the code is recorded
    KeyGone, // the key no longer answers: the code is recorded and what was shown of it must be blanked
};

class KeySession {
public:
    explicit KeySession(KeyDevice& device) : m_device(device) {}

    // The recorded status.
    void recordError(int32_t code);
    void recordSuccess(int32_t code);
    int32_t errorFlag() const { return m_errorFlag; }
    int32_t statusCode() const { return m_statusCode; }
    int32_t errorCode() const { return m_errorCode; }
    Entry recorded() const { return {m_errorFlag != 0, m_errorFlag != 0 ? m_errorCode : m_statusCode}; }

    // The radix: decimal, or hexadecimal words (eight digits shown, any number of digits typed).
    void useRadix(numbers::Radix radix);
    numbers::Radix radix() const { return m_parseFormat.radix; }
    numbers::NumberFormat parseFormat() const { return m_parseFormat; }
    numbers::NumberFormat displayFormat() const { return m_displayFormat; }
    // A value as shown, and a grid row's address (three hexadecimal digits in the hexadecimal radix).
    std::string format(int64_t value) const;
    std::string address(int64_t index) const;
    // The number typed, when it is one of the radix within minimum..maximum.
    std::optional<int64_t> parse(const std::string& text, int64_t minimum, int64_t maximum) const;
    // A key or cipher word as shown: ten decimal digits, or eight hexadecimal.
    std::string wordText(uint32_t word) const;
    // A key or cipher edit's text after a switch from one radix to the other: the same number in the new
    // radix, or nothing when the text is no number of the old radix (it stays as typed).
    std::optional<std::string> convertedWord(const std::string& text, numbers::Radix from) const;
    // Whether a cell's text sends something else than the key holds: another value, or no number at all.
    bool differs(uint32_t held, const std::string& text) const;

    // What is held of the key.
    void forget();
    uint32_t productId() const { return m_productId; }
    std::optional<uint32_t> shownProductId() const;
    std::optional<uint32_t> shownSerial() const;
    // The serial of the key last read, which a write compares with the key attached.
    uint32_t serial() const { return m_serialNumber; }
    bool memoryRead() const { return m_memoryRead; }
    bool countersRead() const { return m_countersRead; }
    int32_t wordCount() const { return m_wordCount; }
    int32_t countersHeld() const { return m_countersHeld; }
    // A word or counter as the key holds it, when the images hold it.
    std::optional<uint32_t> heldWord(size_t index) const;
    std::optional<uint32_t> heldCounter(size_t index) const;
    // The images as they are, held or not.
    uint32_t memoryWord(size_t index) const { return m_memoryImage.at(index); }
    uint32_t counterWord(size_t index) const { return m_counterImage.at(index); }

    // Reading. The properties first (with `propertiesOnly`, "key found" is recorded); then the memory or the
    // counters, each begun (its status recorded) and read, told block by block or counter by counter after the
    // session holds what came. A read that ends well records its status and returns true.
    Properties readProperties(bool propertiesOnly);
    Storage storage(const KeyConfig& config);
    void beginMemoryRead(const KeyConfig& config);
    bool readMemory(const engine::Progress& told);
    void beginCounterRead(const KeyConfig& config);
    bool readCounters(const engine::Progress& told);

    // Looks the key up; on failure the code is recorded. `productId` gets the key's ID either way.
    bool lookUp(uint32_t& productId);
    // Looks the key up and holds its product ID.
    bool lookUpHeld() { return lookUp(m_productId); }

    // Writing. A new product ID (looked up first by the caller); on failure its code is recorded and nothing is
    // held any more.
    bool writeProductId(uint32_t newProductId);
    // The key a memory or counter write goes to: the images describe the key they were read from, so another
    // key is written only when `agree` says so, and only the key it was asked about.
    WriteStart startWrite(WriteTarget& target, const AgreeOtherKey& agree);
    // Writes the blocks that differ from what the images hold of this key (every whole block to another key),
    // holding each block written; `written` is told each block's first and last word after it is held.
    bool writeMemory(const WriteTarget& target, const std::vector<uint32_t>& words,
                     const std::function<void(uint32_t first, uint32_t last)>& written);
    // Writes every counter, holding each one written; `told` hears each counter before and after its call.
    bool writeCounters(const WriteTarget& target, const std::vector<uint32_t>& values, const engine::Progress& told);
    SlotWrite writeKey(uint32_t productId, int32_t slot, const engine::Key& key);
    // Lets the key encrypt (0) or decrypt (1) one block with the key in `slot`, after looking it up.
    bool crypt(int32_t slot, int32_t direction, std::array<uint32_t, 2>& block);

private:
    // The writer of a memory or counter write, and the status its end records.
    engine::KeyWriter writerFor(const WriteTarget& target);
    bool writeEnded(const engine::Written& done, int32_t writtenText);

    KeyDevice& m_device;
    numbers::NumberFormat m_parseFormat = numbers::kDecimal;
    numbers::NumberFormat m_displayFormat = numbers::kDecimal;
    int32_t m_errorFlag = 0;
    int32_t m_statusCode = 0;
    int32_t m_errorCode = 0;
    uint32_t m_productId = 0;
    bool m_productIdShown = false;
    uint32_t m_serialNumber = 0;
    bool m_serialShown = false;
    std::array<uint32_t, keylogic::kMaxWords> m_memoryImage{};
    int32_t m_wordCount = 0;
    bool m_memoryRead = false;
    std::array<uint32_t, keylogic::kMaxCounters> m_counterImage{};
    int32_t m_counterCount = 0;
    bool m_countersRead = false;
    engine::Blocks m_blocksHeld;
    int32_t m_countersHeld = 0;
};

} // namespace session
