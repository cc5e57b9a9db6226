// The pure rules behind the key actions: how far the tool follows the sizes a key reports, the type label's
// marks, the version text, and which 16-word blocks a memory write must send.
#pragma once

#include <cstdint>
#include <string>

namespace keylogic {

inline constexpr uint32_t kBlockWords = 16;
inline constexpr int64_t kMaxWord = 4294967295; // every word, counter, key and cipher word
inline constexpr int64_t kMaxProductId = 65535;
inline constexpr uint32_t kMaxWords = 256;     // the memory image
inline constexpr uint32_t kMaxCounters = 64;   // the counter image
inline constexpr uint32_t kMaxSlotItems = 256; // entries offered in the key-slot box
// The grids' full sizes: the header row and one row for each word or counter the images hold.
inline constexpr int kMemoryRows = static_cast<int>(kMaxWords) + 1;
inline constexpr int kCounterRows = static_cast<int>(kMaxCounters) + 1;

// A key may report any size; the tool reads, shows and writes no more than its images hold.
inline uint32_t boundedWords(uint32_t memorySize)
{
    return memorySize < kMaxWords ? memorySize : kMaxWords;
}
inline uint32_t boundedCounters(uint32_t count)
{
    return count < kMaxCounters ? count : kMaxCounters;
}
// The words of the whole 16-word blocks of a memory (bounded as above): all that reads and writes can reach.
inline uint32_t wholeBlockWords(uint32_t memorySize)
{
    return boundedWords(memorySize) / kBlockWords * kBlockWords;
}
inline uint32_t boundedSlots(uint32_t count)
{
    return count < kMaxSlotItems ? count : kMaxSlotItems;
}

// Family mark from the high half of the hardware version, model mark from the type code ("" outside 1 to 4).
std::string familyMark(uint32_t hardwareVersion);
std::string modelMark(uint32_t typeCode);

// Major (high 16 bits) with at least one digit, ".", minor with at least two: 1.10, 2.03, 1.100.
std::string versionText(uint32_t version);

// A check value as it is shown and recorded: six hexadecimal digits, upper case.
std::string checkValueText(uint32_t value);

// Whether any of the 16 words of `block` differs between the two word arrays.
bool blockChanged(const uint32_t* words, const uint32_t* image, uint32_t block);

} // namespace keylogic
