// libFuzzer target: the number scanner never crashes, agrees with the C library's sscanf wherever the number
// fits in 64 bits, and reads back what the printer writes.
#include "numbers/NumberFormat.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const numbers::Radix radix = data[0] & 1 ? numbers::Radix::Hexadecimal : numbers::Radix::Decimal;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, text.find('\0')); // sscanf stops at the terminator; so does the tool's text
    const numbers::ScanResult ours = numbers::scanNumber(text, radix);

    long long theirs = 0;
    int end = -1;
    const int converted =
        std::sscanf(text.c_str(), radix == numbers::Radix::Hexadecimal ? "%llX%n" : "%lld%n", &theirs, &end);
    if (!ours.overflow) {
        const numbers::ScanStatus expected = converted == 1   ? numbers::ScanStatus::Converted
                                             : converted == 0 ? numbers::ScanStatus::NoNumber
                                                              : numbers::ScanStatus::EndOfInput;
        if (ours.status != expected || (converted == 1 && ours.value != theirs))
            std::abort();
        // Where the number ends, too, except that glibc takes a bare "0x" in whole and the tool only its "0".
        const bool bareX = converted == 1 && end > 0 && (text[size_t(end) - 1] == 'x' || text[size_t(end) - 1] == 'X');
        if (converted == 1 && !bareX && ours.end != size_t(end))
            std::abort();
    }
    // A whole number is a number followed by white space only.
    const numbers::ScanResult whole = numbers::scanWhole(text, radix);
    const bool restBlank = ours.status == numbers::ScanStatus::Converted &&
                           text.find_first_not_of(" \t\n\v\f\r", ours.end) == std::string::npos;
    if ((whole.status == numbers::ScanStatus::Converted) != restBlank)
        std::abort();
    if (ours.status == numbers::ScanStatus::Converted) {
        const numbers::NumberFormat format =
            radix == numbers::Radix::Hexadecimal ? numbers::kHexWord : numbers::kDecimal;
        const std::string printed = numbers::formatNumber(ours.value, format);
        const numbers::ScanResult back = numbers::scanNumber(printed, radix);
        const bool negativeHex = radix == numbers::Radix::Hexadecimal && ours.value < 0; // prints as two's complement
        if (!negativeHex && (back.status != numbers::ScanStatus::Converted || back.value != ours.value))
            std::abort();
    }
    return 0;
}
