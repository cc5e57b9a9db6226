// The record's times, and every other time the tool writes for a program to read (a key log's line, a
// trace's): UTC as ISO 8601 with milliseconds ("2026-12-19T15:01:28.931Z"), written by one function and read
// by one, without the C library's scanner (a report reads two a row).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace isotime {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The date of a day since 1970-01-01: year, month (1–12), day (1–31).
struct Civil {
    int64_t y;
    unsigned m, d;
};
constexpr Civil civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// "2026-12-19T15:01:28.931Z" for milliseconds since 1970 (UTC).
inline std::string textOf(int64_t ms)
{
    const int64_t days = (ms >= 0 ? ms : ms - 86399999) / 86400000;
    const int64_t inDay = ms - days * 86400000;
    const Civil c = civilFromDays(days);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(c.y), c.m, c.d,
                  static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                  static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
    return text;
}

// Now, as textOf writes it.
inline std::string now()
{
    return textOf(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// Milliseconds since 1970 (UTC) of "YYYY-MM-DDTHH:MM:SS" with an optional ".mmm" (fewer digits are a
// fraction too) and anything after; nothing when the text does not start so.
inline std::optional<int64_t> millisOf(std::string_view t)
{
    const auto digits = [&t](size_t at, size_t n, unsigned& out) {
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (i >= t.size() || t[i] < '0' || t[i] > '9')
                return false;
            out = out * 10 + static_cast<unsigned>(t[i] - '0');
        }
        return true;
    };
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(0, 4, y) || t.size() < 19 || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d) ||
        t[10] != 'T' || !digits(11, 2, h) || t[13] != ':' || !digits(14, 2, mi) || t[16] != ':' || !digits(17, 2, s))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    int64_t ms = 0;
    if (t.size() > 19 && t[19] == '.') {
        int64_t scale = 100;
        for (size_t i = 20; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, scale /= 10)
            ms += scale * (t[i] - '0');
    }
    return ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + int64_t{s} * 1000 + ms;
}

// "2027-01-02" for a day since 1970-01-01 (a licence's last day, an update's).
inline std::string dayText(int64_t days)
{
    const Civil c = civilFromDays(days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(c.y), c.m, c.d);
    return text;
}

// The day since 1970-01-01 of exactly "YYYY-MM-DD", a day the calendar has ("2027-02-29" is none); nothing for
// any other text.
inline std::optional<int64_t> daysOf(std::string_view t)
{
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    for (const size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[at] < '0' || t[at] > '9')
            return std::nullopt;
    }
    const auto number = [&t](size_t at, size_t n) {
        unsigned out = 0;
        for (size_t i = at; i < at + n; ++i)
            out = out * 10 + static_cast<unsigned>(t[i] - '0');
        return out;
    };
    const unsigned y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    const int64_t days = daysFromCivil(y, m, d);
    const Civil back = civilFromDays(days);
    if (back.m != m || back.d != d)
        return std::nullopt; // the 31st of a shorter month, the 29th of February of a common year
    return days;
}

} // namespace isotime
