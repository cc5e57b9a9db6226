// The number scanner and printer, written out rather than passed through printf or scanf, so that no
// format text ever reaches the C library and an oversized number is reported, never wrapped.
#include "numbers/NumberFormat.hpp"

#include <limits>

namespace numbers {

namespace {

// Spelled out so that the locale has no say; a char with a negative value simply matches nothing.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Gives -1 for a character that is no digit in this radix, which is how gatherDigits finds the
// end: 'A' is 10 in hexadecimal but -1 in decimal.
int digitValue(char c, Radix radix)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (radix == Radix::Hexadecimal) {
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::string NumberFormat::text() const
{
    std::string t = "%";
    // The count serves as both width and precision: 8 in hexadecimal gives "%8.8LX".
    if (minDigits > 0)
        t += std::to_string(minDigits) + "." + std::to_string(minDigits);
    return t + (radix == Radix::Decimal ? "Ld" : "LX");
}

std::string formatNumber(int64_t value, NumberFormat format)
{
    const bool negative = format.radix == Radix::Decimal && value < 0;
    // Negated as unsigned because the minimum, -2^63, has no positive signed counterpart; here it
    // becomes 2^63. In hexadecimal -1 becomes sixteen Fs.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const unsigned base = format.radix == Radix::Decimal ? 10 : 16;
    // Holds at most 19 decimal or 16 hexadecimal digits, lowest first; padding goes straight to
    // the output and needs no room here.
    char digits[24];
    int n = 0;
    // The body runs at least once, so 0 prints as "0".
    do {
        digits[n++] = "0123456789ABCDEF"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    std::string out = negative ? "-" : "";
    // The sign is not counted as a digit: -5 with four digits is "-0005".
    for (int pad = n; pad < format.minDigits; ++pad)
        out += '0';
    while (n > 0)
        out += digits[--n];
    return out;
}

// The magnitude is gathered up to 2^63, the largest that a signed 64-bit result can hold (as its minimum):
// the digits from `i` on (i ends past them); whether there was one.
constexpr uint64_t kLimit = uint64_t{1} << 63;
static bool gatherDigits(std::string_view text, Radix radix, unsigned base, size_t& i, uint64_t& magnitude,
                         bool& overflow)
{
    bool digitSeen = false;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], radix);
        if (d < 0)
            break;
        digitSeen = true;
        // Digits after an overflow are still consumed, so `i` ends past the whole number.
        if (overflow)
            continue;
        // Tested before multiplying, so nothing wraps. With 922337203685477580 gathered, a next
        // digit 8 gives exactly 2^63 and passes, while 9 overflows.
        if (magnitude > (kLimit - static_cast<uint64_t>(d)) / base)
            overflow = true;
        else
            magnitude = magnitude * base + static_cast<uint64_t>(d);
    }
    return digitSeen;
}

ScanResult scanNumber(std::string_view text, Radix radix)
{
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    if (i == text.size())
        return {ScanStatus::EndOfInput, 0, false};

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    const unsigned base = radix == Radix::Decimal ? 10 : 16;
    bool digitSeen = false;
    if (radix == Radix::Hexadecimal && i + 1 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        digitSeen = true; // "0x" with no digit after it reads as 0, the "x" left over
        // For "0x1F" both characters are skipped; for "0xg" only the 0 is, and the number ends at
        // the "x".
        i += i + 2 < text.size() && digitValue(text[i + 2], radix) >= 0 ? 2 : 1;
    }

    uint64_t magnitude = 0;
    bool overflow = false;
    // The call stands left of the || so that it runs even when the prefix has already counted as a
    // digit.
    digitSeen = gatherDigits(text, radix, base, i, magnitude, overflow) || digitSeen;
    if (!digitSeen)
        return {ScanStatus::NoNumber, 0, false, 0};

    // gatherDigits lets 2^63 through for the sake of the negative minimum; without a minus it is
    // one too many.
    if (!negative && magnitude == kLimit)
        overflow = true;
    // An overflow still counts as Converted, so callers have to look at the flag as well.
    if (overflow)
        return {ScanStatus::Converted,
                negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max(), true, i};
    // A magnitude of 2^63 can only be negative here, and is answered directly because negating it
    // as a signed number would overflow.
    const int64_t value = magnitude == kLimit
                              ? std::numeric_limits<int64_t>::min()
                              : (negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return {ScanStatus::Converted, value, false, i};
}

// An overflowing number passes through with its flag set, provided only white space follows it.
ScanResult scanWhole(std::string_view text, Radix radix)
{
    ScanResult result = scanNumber(text, radix);
    if (result.status != ScanStatus::Converted)
        return result;
    for (size_t i = result.end; i < text.size(); ++i) {
        if (!isCSpace(text[i]))
            return {ScanStatus::NoNumber, 0, false, result.end};
    }
    return result;
}

} // namespace numbers

namespace numbers {

std::optional<uint64_t> scanValue(std::string_view text, uint64_t maximum)
{
    size_t start = 0;
    while (start < text.size() && isCSpace(text[start]))
        ++start;
    const std::string_view rest = text.substr(start);
    const bool hex = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
    // Signs are refused here because scanNumber would accept them.
    if (rest.empty() || rest[0] == '-' || rest[0] == '+')
        return std::nullopt;
    const ScanResult r = scanWhole(rest, hex ? Radix::Hexadecimal : Radix::Decimal);
    // A number above 2^63 - 1 comes back as an overflow and is refused, however large `maximum`
    // is.
    if (r.status != ScanStatus::Converted || r.overflow || r.value < 0 || static_cast<uint64_t>(r.value) > maximum)
        return std::nullopt;
    return static_cast<uint64_t>(r.value);
}

} // namespace numbers
