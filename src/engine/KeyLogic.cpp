// Type marks, version text and block comparison.
#include "engine/KeyLogic.hpp"

#include <algorithm>
#include <cstdio>

namespace keylogic {

// Turns the raw numbers of a key into display text and compares single blocks of two word arrays,
// with results that depend on the arguments alone.
std::string checkValueText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value & 0xFFFFFF));
    return text;
}

std::string familyMark(uint32_t hardwareVersion)
{
    switch (hardwareVersion >> 16) {
    case 1:
    case 3:
        return "Keravon ";
    case 2:
        return "Keravon Net ";
    default:
        return "Keravon X ";
    }
}

std::string modelMark(uint32_t typeCode)
{
    switch (typeCode) {
    case 1:
        return "Lite";
    case 2:
        return "Standard";
    case 3:
        return "Pro";
    case 4:
        return "Max";
    default:
        return "";
    }
}

std::string versionText(uint32_t version)
{
    // The low half is the minor number, padded below 10: 0x00020003 gives 2.03 and 0x0001000A
    // gives 1.10.
    const uint32_t minor = version & 0xFFFFu;
    return std::to_string(version >> 16) + "." + (minor < 10 ? "0" : "") + std::to_string(minor);
}

bool blockChanged(const uint32_t* words, const uint32_t* image, uint32_t block)
{
    // Block 2 covers words 32 to 47, and both arrays must reach that far.
    const uint32_t first = block * kBlockWords;
    return !std::equal(words + first, words + first + kBlockWords, image + first);
}

} // namespace keylogic
