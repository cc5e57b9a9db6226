// Scanning and printing of 64-bit numbers in the tool's two radixes. No toolkit here: the window's radix
// state is a pair of these formats, and every number the tool shows or takes goes through these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace numbers {

enum class Radix { Decimal, Hexadecimal };

// A print or scan pattern: the radix and the least number of digits, padded with leading zeros.
// text() gives its printf form ("%Ld", "%8.8LX", ...), for display only: nothing is ever printed through it.
struct NumberFormat {
    Radix radix = Radix::Decimal;
    int minDigits = 0;
    bool operator==(const NumberFormat&) const = default;
    std::string text() const;
};

inline constexpr NumberFormat kDecimal{Radix::Decimal, 0};         // "%Ld", also the decimal scan pattern
inline constexpr NumberFormat kHexadecimal{Radix::Hexadecimal, 0}; // "%LX", the hexadecimal scan pattern
inline constexpr NumberFormat kHexWord{Radix::Hexadecimal, 8};     // "%8.8LX"
inline constexpr NumberFormat kDecimalAddress{Radix::Decimal, 4};  // "%4.4Ld"
inline constexpr NumberFormat kHexAddress{Radix::Hexadecimal, 4};  // "%4.4LX"
inline constexpr NumberFormat kTenDigits{Radix::Decimal, 10};      // "%10.10Ld"

// Prints like printf with the format's pattern: upper-case hexadecimal digits; a negative value prints in
// decimal with its sign, in hexadecimal as its 64-bit two's complement.
std::string formatNumber(int64_t value, NumberFormat format);

enum class ScanStatus {
    Converted,  // one number was read
    NoNumber,   // the text does not begin, after white space, with a number
    EndOfInput, // the text is empty or white space only
};

struct ScanResult {
    ScanStatus status = ScanStatus::EndOfInput;
    int64_t value = 0;
    bool overflow = false; // the number does not fit a signed 64-bit integer; value is clamped
    size_t end = 0;        // where the number ends in the text (after its last digit)
};

// Reads one number like scanf with "%lld" or "%llX": leading white space is skipped, an optional sign
// follows, then digits (in hexadecimal after an optional 0x or 0X) as far as they go; the rest is ignored.
// A "0x" with no hexadecimal digit after it is the number 0 followed by the text "x".
ScanResult scanNumber(std::string_view text, Radix radix);

// Reads a text that is wholly one number of the radix, with nothing but white space before and after it:
// anything else ("12abc", "0x10" in decimal, "1 000") is NoNumber, so that no part of a text is taken for
// the whole.
ScanResult scanWhole(std::string_view text, Radix radix);

// A value given in a file or on a command line, where no radix is in force: hexadecimal with a leading 0x or
// 0X, decimal otherwise, wholly one number from 0 to `maximum` (no sign); nothing otherwise.
std::optional<uint64_t> scanValue(std::string_view text, uint64_t maximum);

} // namespace numbers
