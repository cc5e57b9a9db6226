// The report's forms for programs: JSON and CSV; and the chart library a page carries.
#include "report/Report.hpp"

#include "common/Csv.hpp"
#include "engine/ImageFile.hpp"
#include "text/TextTables.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace report {

using nlohmann::json;

namespace {

// Rounds to three significant digits for reading: 0.98765 becomes "0.988". The JSON carries the
// unrounded value.
std::string number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return buffer;
}

json rangesJson(const std::vector<std::pair<uint32_t, uint32_t>>& ranges)
{
    json list = json::array();
    for (const auto& [first, last] : ranges)
        list.push_back({{"first", first}, {"last", last}});
    return list;
}

} // namespace

// Tells whether a text is a UTC time cut off after the day, hour, minute or second, the lengths
// 10, 13, 16 and 19: "2026-12-19T15" passes, "2026-12" does not. Only the shape is checked, so a
// month 13 passes as well. Such prefixes are what the text comparisons in within work with.
bool isTimePrefix(const std::string& t)
{
    static const std::string kShape = "dddd-dd-ddTdd:dd:dd";
    // Checked before the loop, which indexes kShape with positions of t and so relies on t being
    // no longer.
    if (t.size() < 10 || t.size() > kShape.size() ||
        (t.size() > 10 && t.size() != 13 && t.size() != 16 && t.size() != 19))
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can hold for bytes outside ASCII.
        if (kShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != kShape[i])
            return false;
    }
    return true;
}

json toJson(const Figures& f)
{
    json results = json::object();
    for (const auto& [result, count] : f.byResult)
        results[result] = count;
    json perPeriod = json::object();
    for (const auto& [station, counts] : f.issuedPerPeriod)
        perPeriod[station] = counts;
    json steps = json::array();
    for (const auto& [step, count] : f.failuresByStep)
        steps.push_back({{"step", step}, {"keys", count}});
    json advice = json::array();
    for (const auto& [word, count] : f.failuresByAdvice)
        advice.push_back({{"advice", word}, {"keys", count}});
    json codes = json::array();
    for (const auto& [code, count] : f.failuresByCode)
        codes.push_back({{"code", code}, {"keys", count}, {"meaning", texts::entry(texts::errorTable(), 0, code)}});
    json bins = json::array();
    for (const Bin& b : f.timePerKey)
        bins.push_back({{"fromSeconds", b.fromSeconds}, {"toSeconds", b.toSeconds}, {"keys", b.keys}});
    json sequences = json::array();
    for (const SequenceFigures& s : f.sequences)
        sequences.push_back(
            {{"name", s.name}, {"first", s.first}, {"last", s.last}, {"drawn", s.drawn}, {"notIssued", s.notIssued}});
    json oddities = json::array();
    for (const Oddity& o : f.oddities)
        oddities.push_back(
            {{"row", o.row}, {"serial", o.serial}, {"what", o.what}, {"station", o.station}, {"started", o.started}});
    const auto groups = [](const std::vector<GroupFigures>& of) {
        json list = json::array();
        for (const GroupFigures& g : of)
            list.push_back({{"name", g.name}, {"keys", g.keys}, {"issued", g.issued}});
        return list;
    };
    json running = json::array();
    for (const StationTime& t : f.running)
        running.push_back({{"station", t.station},
                           {"issued", t.issued},
                           {"runningSeconds", t.runningSeconds},
                           {"issuedPerHour", t.issuedPerHour()}});
    return {{"record", f.where},
            {"filter",
             {{"profile", f.filter.profile},
              {"station", f.filter.station},
              {"since", f.filter.since},
              {"until", f.filter.until}}},
            {"first", f.first},
            {"last", f.last},
            {"keys", f.keys},
            {"results", results},
            {"programmedKeys", f.programmedKeys},
            {"issuedKeys", f.issuedKeys},
            {"firstPassKeys", f.firstPassKeys},
            {"yield", f.yield},
            {"firstPassYield", f.firstPassYield},
            {"stations", f.stations},
            {"running", running},
            {"unit", f.byDay() ? "day" : "hour"},
            {"periods", f.periods},
            {"issuedPerPeriod", perPeriod},
            {"failuresByStep", steps},
            {"failuresByAdvice", advice},
            {"failuresByCode", codes},
            {"failuresWithoutCode",
             {{"readBackDiffered", f.withoutCode.readBackDiffered},
              {"removed", f.withoutCode.removed},
              {"other", f.withoutCode.other}}},
            {"timePerKey", {{"medianSeconds", f.medianSeconds}, {"bins", bins}}},
            {"serialRanges", rangesJson(f.serialRanges)},
            {"setAside", rangesJson(f.setAside)},
            {"putBack", rangesJson(f.putBack)},
            {"sequences", sequences},
            {"oddities", oddities},
            {"oddityCount", f.oddityCount},
            {"lots", groups(f.lots)},
            {"operators", groups(f.operators)},
            {"licences", groups(f.licences)}};
}

std::string toCsv(const Figures& f)
{
    std::string text = "section,station,label,value\r\n";
    const auto line = [&text](const std::string& section, const std::string& station, const std::string& label,
                              const std::string& value) {
        text += csv::field(section) + "," + csv::field(csv::spreadsheetSafe(station)) + "," +
                csv::field(csv::spreadsheetSafe(label)) + "," + value + "\r\n";
    };
    line("keys", "", "", std::to_string(f.keys));
    for (const auto& [result, count] : f.byResult)
        line("results", "", result, std::to_string(count));
    line("programmedKeys", "", "", std::to_string(f.programmedKeys));
    line("issuedKeys", "", "", std::to_string(f.issuedKeys));
    line("firstPassKeys", "", "", std::to_string(f.firstPassKeys));
    line("yield", "", "", number(f.yield));
    line("firstPassYield", "", "", number(f.firstPassYield));
    for (const StationTime& t : f.running) {
        line("runningSeconds", t.station, "", number(t.runningSeconds));
        line("issuedPerRunningHour", t.station, "", number(t.issuedPerHour()));
    }
    for (const auto& [station, counts] : f.issuedPerPeriod) {
        for (size_t i = 0; i < counts.size(); ++i)
            line("issuedPerPeriod", station, f.periods[i], std::to_string(counts[i]));
    }
    for (const auto& [step, count] : f.failuresByStep)
        line("failuresByStep", "", step, std::to_string(count));
    for (const auto& [word, count] : f.failuresByAdvice)
        line("failuresByAdvice", "", word, std::to_string(count));
    for (const auto& [code, count] : f.failuresByCode)
        line("failuresByCode", "", std::to_string(code), std::to_string(count));
    line("failuresWithoutCode", "", "readBackDiffered", std::to_string(f.withoutCode.readBackDiffered));
    line("failuresWithoutCode", "", "removed", std::to_string(f.withoutCode.removed));
    line("failuresWithoutCode", "", "other", std::to_string(f.withoutCode.other));
    for (const Bin& b : f.timePerKey)
        line("timePerKey", "", number(b.fromSeconds) + "-" + number(b.toSeconds), std::to_string(b.keys));
    line("medianSeconds", "", "", number(f.medianSeconds));
    for (const auto& [section, ranges] :
         {std::pair{"serialRanges", &f.serialRanges}, {"setAside", &f.setAside}, {"putBack", &f.putBack}}) {
        for (const auto& [first, last] : *ranges)
            line(section, "", std::to_string(first), std::to_string(last));
    }
    for (const SequenceFigures& s : f.sequences) {
        line("sequences", "", s.name + " first", std::to_string(s.first));
        line("sequences", "", s.name + " last", std::to_string(s.last));
        line("sequences", "", s.name + " drawn", std::to_string(s.drawn));
        line("sequences", "", s.name + " notIssued", std::to_string(s.notIssued));
    }
    for (const Oddity& o : f.oddities)
        line("oddities", o.station, o.what + " " + std::to_string(o.serial), std::to_string(o.row));
    for (const auto& [section, groups] :
         {std::pair{"lots", &f.lots}, {"operators", &f.operators}, {"licences", &f.licences}}) {
        for (const GroupFigures& g : *groups) {
            line(section, "", g.name + " keys", std::to_string(g.keys));
            line(section, "", g.name + " issued", std::to_string(g.issued));
        }
    }
    return text;
}

// Returns the library's text. On failure it returns an empty text and sets `error`, which is left
// untouched on success.
std::string chartLibrary(std::string& error)
{
    // A variable that is set but empty counts as not set, and the installed library is used.
    const char* given = std::getenv("KRV_CHART_JS");
    const std::string path = given && *given ? given : "/usr/share/javascript/chart.js/chart.min.js";
    std::string text;
    if (std::string failed = imagefile::loadText(path, text); !failed.empty()) {
        error = "the chart library cannot be read (" + failed + "): install Debian's libjs-chart.js";
        return {};
    }
    // HTML recognises an end tag in any mix of cases, so the search runs on a lower-case copy; the
    // text returned keeps its case.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // An end tag anywhere in the library, even inside a string, would close the script element and
    // spill the rest onto the page. "Chart" is looked for in the original text because the drawing
    // script calls it by exactly that name.
    if (lower.find("</script") != std::string::npos || text.find("Chart") == std::string::npos) {
        error = path + " is not a chart library that a page can carry inside it";
        return {};
    }
    return text;
}

} // namespace report
