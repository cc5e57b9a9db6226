// JSON (nlohmann), hex dump and CSV forms of an image.
//
//   JSON: {"format": "keravon-memory", "version": 1, "serial": 10000001, "productId": 4660, "words": [...]}
//         ("keravon-counters" with "counters" for a counter image; serial and productId may be left out)
//   hex:  "# keravon-memory" or "# keravon-counters", then optional "# serial N" and "# productId N" lines,
//         then lines "0000: 00000000 ... " of up to 8 hexadecimal values, each line's address the next
//   CSV:  optional "# serial N" / "# productId N" lines, the header "address,value" (or "counter,value"),
//         then one "N,VALUE" line for each value in order; values decimal or 0x hexadecimal
#include "engine/ImageFile.hpp"

#include "engine/JsonText.hpp"

#include "platform/Platform.hpp"

#include "engine/KeyLogic.hpp"
#include "numbers/NumberFormat.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace imagefile {

using text::say;

namespace {

using nlohmann::json;

const char* jsonFormat(Kind kind)
{
    return kind == Kind::Memory ? "keravon-memory" : "keravon-counters";
}

const char* valuesMember(Kind kind)
{
    return kind == Kind::Memory ? "words" : "counters";
}

const char* firstColumn(Kind kind)
{
    return kind == Kind::Memory ? "address" : "counter";
}

std::string hex(uint32_t value, int digits)
{
    return numbers::formatNumber(value, numbers::NumberFormat{numbers::Radix::Hexadecimal, digits});
}

std::string lineError(size_t line, const std::string& what)
{
    return say(KRV_TEXT("keravon", "line %1: %2"), {std::to_string(line), what});
}

// The lines of a text, without their line ends (a "\r\n" file reads as a "\n" one).
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A "# serial N" or "# productId N" line; returns false when the comment is neither (it is then ignored).
bool metadata(std::string_view comment, Image& image, std::string& error)
{
    comment = trim(comment);
    for (const auto& [name, field, max] :
         {std::tuple{std::string_view("serial"), &image.serial, uint64_t{keylogic::kMaxWord}},
          std::tuple{std::string_view("productId"), &image.productId, uint64_t{keylogic::kMaxProductId}}}) {
        if (comment.substr(0, name.size()) != name || comment.size() == name.size() ||
            (comment[name.size()] != ' ' && comment[name.size()] != '\t'))
            continue;
        const auto value = numbers::scanValue(comment.substr(name.size()), max);
        if (!value) {
            error = say(KRV_TEXT("keravon", "%1 is not a whole number from 0 to %2"), {name, std::to_string(max)});
            return true;
        }
        if (*field) {
            error = say(KRV_TEXT("keravon", "%1 is given twice"), {name});
            return true;
        }
        *field = static_cast<uint32_t>(*value);
        return true;
    }
    return false;
}

std::string header(const Image& image)
{
    std::string out;
    if (image.serial)
        out += "# serial " + std::to_string(*image.serial) + "\n";
    if (image.productId)
        out += "# productId " + std::to_string(*image.productId) + "\n";
    return out;
}

Decoded decodeJson(std::string_view text, Kind kind)
{
    jsontext::Parsed parsed = jsontext::parse(text);
    if (!parsed.value)
        return {std::nullopt, parsed.error};
    const json j = std::move(*parsed.value);
    if (!j.is_object())
        return {std::nullopt, say(KRV_TEXT("keravon", "the file is not a JSON object"))};
    const std::string values = valuesMember(kind);
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "format" && it.key() != "version" && it.key() != "serial" && it.key() != "productId" &&
            it.key() != values)
            return {std::nullopt,
                    say(KRV_TEXT("keravon", "'%1' is not a member of a %2 file"), {it.key(), jsonFormat(kind)})};
    }
    if (!j.contains("format") || j["format"] != jsonFormat(kind))
        return {std::nullopt, say(KRV_TEXT("keravon", "format is not \"%1\""), {jsonFormat(kind)})};
    if (!j.contains("version") || j["version"] != 1)
        return {std::nullopt, say(KRV_TEXT("keravon", "version is not 1"))};
    Image image;
    image.kind = kind;
    const auto whole = [&](const char* name, uint64_t max, std::optional<uint32_t>& out) -> std::string {
        if (!j.contains(name) || j[name].is_null())
            return {};
        const json& v = j[name];
        if (!v.is_number_unsigned() || v.get<uint64_t>() > max)
            return say(KRV_TEXT("keravon", "%1 is not a whole number from 0 to %2"), {name, std::to_string(max)});
        out = static_cast<uint32_t>(v.get<uint64_t>());
        return {};
    };
    if (std::string e = whole("serial", keylogic::kMaxWord, image.serial); !e.empty())
        return {std::nullopt, e};
    if (std::string e = whole("productId", keylogic::kMaxProductId, image.productId); !e.empty())
        return {std::nullopt, e};
    if (!j.contains(values) || !j[values].is_array())
        return {std::nullopt, say(KRV_TEXT("keravon", "%1 is not an array"), {values})};
    const json& list = j[values];
    if (list.size() > capacity(kind))
        return {std::nullopt, say(KRV_TEXT("keravon", "%1 holds %2 values, over the limit of %3"),
                                  {values, std::to_string(list.size()), std::to_string(capacity(kind))})};
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_number_unsigned() || list[i].get<uint64_t>() > uint64_t{keylogic::kMaxWord})
            return {std::nullopt, say(KRV_TEXT("keravon", "%1[%2] is not a whole number from 0 to 4294967295"),
                                      {values, std::to_string(i)})};
        image.values.push_back(static_cast<uint32_t>(list[i].get<uint64_t>()));
    }
    return {image, {}};
}

// A hexadecimal address or word of the hex form: digits only, no sign ("-0" is no word).
numbers::ScanResult unsignedHex(std::string_view text)
{
    const std::string_view t = trim(text);
    if (!t.empty() && (t.front() == '-' || t.front() == '+'))
        return {};
    return numbers::scanWhole(t, numbers::Radix::Hexadecimal);
}

// Walks a text file's lines as both text forms have them: blank lines skipped, a line beginning with '#'
// given to `comment` (what follows the '#'), every other to `data`, each trimmed. The first error either
// gives ends the walk, said with its line's number.
template <class Comment, class Data>
std::string walkLines(std::string_view text, Comment comment, Data data)
{
    size_t n = 0;
    for (std::string_view line : lines(text)) {
        ++n;
        line = trim(line);
        if (line.empty())
            continue;
        if (const std::string error = line.front() == '#' ? comment(line.substr(1)) : data(line); !error.empty())
            return lineError(n, error);
    }
    return {};
}

// What a file of the other kind holds, as a refusal says it.
std::string holdsTheOther(Kind kind)
{
    return kind == Kind::Memory ? say(KRV_TEXT("keravon", "the file holds counters"))
                                : say(KRV_TEXT("keravon", "the file holds memory words"));
}

Kind otherKind(Kind kind)
{
    return kind == Kind::Memory ? Kind::Counters : Kind::Memory;
}

// A metadata comment ("# serial: 5") into the image; "" or why it cannot be taken.
std::string takeMetadata(std::string_view comment, Image& image)
{
    std::string error;
    if (metadata(comment, image, error) && !error.empty())
        return error;
    return {};
}

// The values of one line of the hexadecimal form ("0010: 1 2 3"), after those already read.
std::string hexLine(std::string_view line, Image& image)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return say(KRV_TEXT("keravon", "no address (a line is \"ADDRESS: VALUE ...\")"));
    const auto address = unsignedHex(line.substr(0, colon));
    if (address.status != numbers::ScanStatus::Converted || address.value != static_cast<int64_t>(image.values.size()))
        return say(KRV_TEXT("keravon", "the address is not %1, the next one"),
                   {hex(static_cast<uint32_t>(image.values.size()), 4)});
    std::string_view rest = line.substr(colon + 1);
    size_t onLine = 0;
    while (!(rest = trim(rest)).empty()) {
        const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        const auto value = unsignedHex(rest.substr(0, end));
        if (value.status != numbers::ScanStatus::Converted || value.overflow || value.value < 0 ||
            value.value > keylogic::kMaxWord)
            return say(KRV_TEXT("keravon", "value %1 is not a hexadecimal number from 0 to FFFFFFFF"),
                       {std::to_string(onLine + 1)});
        if (++onLine > 8)
            return say(KRV_TEXT("keravon", "more than 8 values"));
        if (image.values.size() == capacity(image.kind))
            return say(KRV_TEXT("keravon", "more than %1 values"), {std::to_string(capacity(image.kind))});
        image.values.push_back(static_cast<uint32_t>(value.value));
        rest = rest.substr(end);
    }
    return onLine == 0 ? say(KRV_TEXT("keravon", "no values after the address")) : std::string();
}

Decoded decodeHex(std::string_view text, Kind kind)
{
    Image image;
    image.kind = kind;
    bool marked = false;
    const std::string error = walkLines(
        text,
        [&](std::string_view comment) -> std::string {
            comment = trim(comment);
            if (comment == jsonFormat(kind)) {
                marked = true;
                return {};
            }
            if (comment == jsonFormat(otherKind(kind)))
                return holdsTheOther(kind);
            return takeMetadata(comment, image);
        },
        [&](std::string_view line) { return hexLine(line, image); });
    if (!error.empty())
        return {std::nullopt, error};
    if (!marked)
        return {std::nullopt, say(KRV_TEXT("keravon", "the first lines do not say \"# %1\""), {jsonFormat(kind)})};
    return {image, {}};
}

// One row of the CSV form ("3,17"), after those already read.
std::string csvLine(std::string_view line, Image& image)
{
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos)
        return say(KRV_TEXT("keravon", "not two columns"));
    const auto index = numbers::scanValue(line.substr(0, comma), 0xFFFFFFFFull);
    if (!index || *index != image.values.size())
        return say(KRV_TEXT("keravon", "the %1 is not %2, the next one"),
                   {firstColumn(image.kind), std::to_string(image.values.size())});
    const auto value = numbers::scanValue(line.substr(comma + 1), keylogic::kMaxWord);
    if (!value)
        return say(KRV_TEXT("keravon", "the value is not a whole number from 0 to 4294967295"));
    if (image.values.size() == capacity(image.kind))
        return say(KRV_TEXT("keravon", "more than %1 values"), {std::to_string(capacity(image.kind))});
    image.values.push_back(static_cast<uint32_t>(*value));
    return {};
}

Decoded decodeCsv(std::string_view text, Kind kind)
{
    Image image;
    image.kind = kind;
    bool headed = false;
    const std::string header = std::string(firstColumn(kind)) + ",value";
    const std::string error = walkLines(
        text, [&](std::string_view comment) { return takeMetadata(comment, image); },
        [&](std::string_view line) -> std::string {
            if (headed)
                return csvLine(line, image);
            if (line == std::string(firstColumn(otherKind(kind))) + ",value")
                return holdsTheOther(kind);
            if (line != header)
                return say(KRV_TEXT("keravon", "the header is not \"%1\""), {header});
            headed = true;
            return {};
        });
    if (!error.empty())
        return {std::nullopt, error};
    if (!headed)
        return {std::nullopt, say(KRV_TEXT("keravon", "no header \"%1\""), {header})};
    return {image, {}};
}

} // namespace

std::optional<Format> formatFromName(std::string_view name)
{
    if (name == "json")
        return Format::Json;
    if (name == "hex")
        return Format::Hex;
    if (name == "csv")
        return Format::Csv;
    return std::nullopt;
}

const char* formatName(Format format)
{
    switch (format) {
    case Format::Json:
        return "json";
    case Format::Hex:
        return "hex";
    case Format::Csv:
        return "csv";
    }
    return "json";
}

std::optional<Format> formatOfName(std::string_view fileName)
{
    const auto endsWith = [&](std::string_view end) {
        if (fileName.size() < end.size())
            return false;
        std::string tail(fileName.substr(fileName.size() - end.size()));
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        return tail == end;
    };
    if (endsWith(".json"))
        return Format::Json;
    if (endsWith(".hex"))
        return Format::Hex;
    if (endsWith(".csv"))
        return Format::Csv;
    return std::nullopt;
}

Format guessFormat(std::string_view fileName, std::string_view text)
{
    if (const std::optional<Format> named = formatOfName(fileName))
        return *named;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '{')
        return Format::Json;
    if (text.find("# keravon-memory") != std::string_view::npos ||
        text.find("# keravon-counters") != std::string_view::npos)
        return Format::Hex;
    return text.find(",value") != std::string_view::npos ? Format::Csv : Format::Json;
}

uint32_t capacity(Kind kind)
{
    return kind == Kind::Memory ? keylogic::kMaxWords : keylogic::kMaxCounters;
}

std::string encode(const Image& image, Format format)
{
    switch (format) {
    case Format::Json: {
        json j = {{"format", jsonFormat(image.kind)}, {"version", 1}};
        if (image.serial)
            j["serial"] = *image.serial;
        if (image.productId)
            j["productId"] = *image.productId;
        j[valuesMember(image.kind)] = image.values;
        return j.dump() + "\n";
    }
    case Format::Hex: {
        std::string out = std::string("# ") + jsonFormat(image.kind) + "\n" + header(image);
        for (size_t i = 0; i < image.values.size(); i += 8) {
            out += hex(static_cast<uint32_t>(i), 4) + ":";
            for (size_t k = i; k < std::min(i + 8, image.values.size()); ++k)
                out += " " + hex(image.values[k], 8);
            out += "\n";
        }
        return out;
    }
    case Format::Csv: {
        std::string out = header(image) + firstColumn(image.kind) + ",value\n";
        for (size_t i = 0; i < image.values.size(); ++i)
            out += std::to_string(i) + "," + std::to_string(image.values[i]) + "\n";
        return out;
    }
    }
    return {};
}

Decoded decode(std::string_view text, Format format, Kind kind)
{
    switch (format) {
    case Format::Json:
        return decodeJson(text, kind);
    case Format::Hex:
        return decodeHex(text, kind);
    case Format::Csv:
        return decodeCsv(text, kind);
    }
    return {};
}

std::string loadText(const std::string& path, std::string& text)
{
    constexpr size_t kMaxBytes = 1 << 20;
    bool tooLarge = false;
    std::string error = platform::readFile(path, kMaxBytes, text, tooLarge, platform::Reader::Anyone);
    if (error.empty() && tooLarge)
        error = say(KRV_TEXT("keravon", "%1: larger than 1 MiB, not an image file"), {path});
    if (!error.empty())
        text.clear();
    return error;
}

std::string saveText(const std::string& path, const std::string& text)
{
    return platform::replaceFile(path, text);
}

} // namespace imagefile
