// CSV as the record's export and the station's table export write it: RFC 4180 quoting, and texts a
// spreadsheet would run as formulas defused.
#pragma once

#include <string>
#include <string_view>

namespace csv {

// A CSV field, quoted when it holds a comma, a quote or a line end (quotes doubled).
inline std::string field(const std::string& value)
{
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A text a spreadsheet would run as a formula (=, +, -, @, a tab or a carriage return first) gets a single
// quote before it, as spreadsheets themselves write such a text.
inline std::string spreadsheetSafe(const std::string& value)
{
    if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos)
        return "'" + value;
    return value;
}

} // namespace csv
