// The report as one page a person reads, in the language spoken: every figure in a table (a chart's too, for
// a screen reader and a page without script), numbers and times as the language writes them, long lists
// folded and cut.
#include "report/Report.hpp"

#include "common/IsoTime.hpp"
#include "platform/Platform.hpp"
#include "provision/Words.hpp"
#include "report/PageAssets.hpp"
#include "text/Marked.hpp"
#include "text/Speech.hpp"
#include "text/TextTables.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace report {

using nlohmann::json;

namespace {

// The page's words, each said in the page's language: the catalogues' (context "report::Page"), the way it
// writes numbers and days among them.
struct Words {
    explicit Words(const provision::Say& say)
        : title(say(KRV_TEXT("report::Page", "The record of issued keys"))),
          record(say(KRV_TEXT("report::Page", "Record"))), period(say(KRV_TEXT("report::Page", "Period"))),
          localTime(say(KRV_TEXT("report::Page", "local time"))), to(say(KRV_TEXT("report::Page", "to"))),
          filter(say(KRV_TEXT("report::Page", "Rows"))), all(say(KRV_TEXT("report::Page", "all"))),
          keys(say(KRV_TEXT("report::Page", "Keys"))), rows(say(KRV_TEXT("report::Page", "rows of keys"))),
          programmed(say(KRV_TEXT("report::Page", "keys programmed"))),
          issuedKeys(say(KRV_TEXT("report::Page", "keys issued"))),
          firstPass(say(KRV_TEXT("report::Page", "keys issued at the first try"))),
          yield(say(KRV_TEXT("report::Page", "Yield"))),
          firstPassYield(say(KRV_TEXT("report::Page", "First-pass yield"))),
          yieldNote(
              say(KRV_TEXT("report::Page",
                           "Yield: the keys issued of the keys programmed, each key counted once however often it was "
                           "programmed. First-pass yield: the keys issued at their first programming of the same. Keys "
                           "refused, stray rows (writes meant for another key) and rows never ended are in neither."))),
          running(say(KRV_TEXT("report::Page", "Running time"))),
          runningTime(say(KRV_TEXT("report::Page", "running time"))),
          perRunningHour(say(KRV_TEXT("report::Page", "issued per hour of running time"))),
          runningNote(say(KRV_TEXT("report::Page",
                                   "A station's running time runs from its first key's start to its last key's "
                                   "end, less every pause of more than 5 minutes between one key and the next."))),
          perHour(say(KRV_TEXT("report::Page", "Keys issued in each hour"))),
          perDay(say(KRV_TEXT("report::Page", "Keys issued on each day"))), hour(say(KRV_TEXT("report::Page", "hour"))),
          day(say(KRV_TEXT("report::Page", "day"))), periodNote(say(KRV_TEXT("report::Page", "Hours in local time."))),
          dayNote(say(KRV_TEXT("report::Page", "Days as UTC counts them."))),
          byStep(say(KRV_TEXT("report::Page", "Failures by step"))),
          byAdvice(say(KRV_TEXT("report::Page", "Failures by advice"))),
          advice(say(KRV_TEXT("report::Page", "advice"))),
          byCode(say(KRV_TEXT("report::Page", "Failures by the key's code"))),
          code(say(KRV_TEXT("report::Page", "code"))), meaning(say(KRV_TEXT("report::Page", "meaning"))),
          withoutCode(say(KRV_TEXT("report::Page", "Failures without a code of the key's"))),
          differed(say(KRV_TEXT("report::Page", "what was read back differed from what was written"))),
          removed(say(KRV_TEXT("report::Page", "the key was removed during a step"))),
          other(say(KRV_TEXT("report::Page", "other (the record, the question, …)"))),
          step(say(KRV_TEXT("report::Page", "step"))), timePerKey(say(KRV_TEXT("report::Page", "Time per key"))),
          median(say(KRV_TEXT("report::Page", "median"))), from(say(KRV_TEXT("report::Page", "from"))),
          seconds(say(KRV_TEXT("report::Page", "s"))), serials(say(KRV_TEXT("report::Page", "Serials issued"))),
          setAside(say(KRV_TEXT("report::Page", "Keys to set aside"))),
          putBack(say(KRV_TEXT("report::Page", "Keys to put back and program again"))),
          listNote(say(KRV_TEXT("report::Page", "Keys not issued in the end, by what the station advised for them."))),
          ranges(say(KRV_TEXT("report::Page", "ranges"))), more(say(KRV_TEXT("report::Page", "more"))),
          numbers(say(KRV_TEXT("report::Page", "Numbers drawn"))), sequence(say(KRV_TEXT("report::Page", "sequence"))),
          first(say(KRV_TEXT("report::Page", "first"))), last(say(KRV_TEXT("report::Page", "last"))),
          drawn(say(KRV_TEXT("report::Page", "drawn"))),
          notIssued(say(KRV_TEXT("report::Page", "drawn by keys not issued"))),
          oddities(say(KRV_TEXT("report::Page", "Rows to look at"))), none(say(KRV_TEXT("report::Page", "none"))),
          row(say(KRV_TEXT("report::Page", "row"))), serial(say(KRV_TEXT("report::Page", "serial"))),
          station(say(KRV_TEXT("report::Page", "station"))), started(say(KRV_TEXT("report::Page", "started"))),
          stray(say(KRV_TEXT("report::Page", "a key that received writes meant for another"))),
          neverEnded(say(KRV_TEXT("report::Page", "started and never ended"))),
          byLot(say(KRV_TEXT("report::Page", "Keys by lot"))),
          byOperator(say(KRV_TEXT("report::Page", "Keys by operator"))),
          byLicence(say(KRV_TEXT("report::Page", "Keys by licence"))),
          licence(say(KRV_TEXT("report::Page", "licence"))), lot(say(KRV_TEXT("report::Page", "lot or work order"))),
          operatorName(say(KRV_TEXT("report::Page", "operator"))), issued(say(KRV_TEXT("report::Page", "issued"))),
          noScript(
              say(KRV_TEXT("report::Page",
                           "The charts are drawn by the page's script, which is off: every figure is in the tables."))),
          inTable(say(KRV_TEXT("report::Page", "The chart's figures are in the table below it."))),
          months{say(KRV_TEXT("report::Page", "January")),   say(KRV_TEXT("report::Page", "February")),
                 say(KRV_TEXT("report::Page", "March")),     say(KRV_TEXT("report::Page", "April")),
                 say(KRV_TEXT("report::Page", "May")),       say(KRV_TEXT("report::Page", "June")),
                 say(KRV_TEXT("report::Page", "July")),      say(KRV_TEXT("report::Page", "August")),
                 say(KRV_TEXT("report::Page", "September")), say(KRV_TEXT("report::Page", "October")),
                 say(KRV_TEXT("report::Page", "November")),  say(KRV_TEXT("report::Page", "December"))},
          //: The sign between a number's whole part and its decimals: "97.2 %", in German "97,2 %".
          decimalPoint(say(KRV_TEXT("report::Page", "."))),
          //: A day as the page writes it: %1 the day of the month, %2 the month's name, %3 the year.
          dayMonthYear(say(KRV_TEXT("report::Page", "%1 %2 %3"))),
          //: A day as the page writes it without its year: %1 the day of the month, %2 the month's name.
          dayMonth(say(KRV_TEXT("report::Page", "%1 %2")))
    {
    }
    std::string title;
    std::string record;
    std::string period;
    std::string localTime;
    std::string to;
    std::string filter;
    std::string all;
    std::string keys;
    std::string rows;
    std::string programmed;
    std::string issuedKeys;
    std::string firstPass;
    std::string yield;
    std::string firstPassYield;
    std::string yieldNote;
    std::string running;
    std::string runningTime;
    std::string perRunningHour;
    std::string runningNote;
    std::string perHour;
    std::string perDay;
    std::string hour;
    std::string day;
    std::string periodNote;
    std::string dayNote;
    std::string byStep;
    std::string byAdvice;
    std::string advice;
    std::string byCode;
    std::string code;
    std::string meaning;
    std::string withoutCode;
    std::string differed;
    std::string removed;
    std::string other;
    std::string step;
    std::string timePerKey;
    std::string median;
    std::string from;
    std::string seconds;
    std::string serials;
    std::string setAside;
    std::string putBack;
    std::string listNote;
    std::string ranges;
    std::string more;
    std::string numbers;
    std::string sequence;
    std::string first;
    std::string last;
    std::string drawn;
    std::string notIssued;
    std::string oddities;
    std::string none;
    std::string row;
    std::string serial;
    std::string station;
    std::string started;
    std::string stray;
    std::string neverEnded;
    std::string byLot;
    std::string byOperator;
    std::string byLicence;
    std::string licence;
    std::string lot;
    std::string operatorName;
    std::string issued;
    std::string noScript;
    std::string inTable;
    std::array<std::string, 12> months;
    std::string decimalPoint;
    std::string dayMonthYear;
    std::string dayMonth;
};

} // namespace

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// JSON inside a script element: no "<" at all (JSON's own escape for it), so that nothing in a text of the
// record can end the element early or open another.
std::string scriptJson(const json& j)
{
    std::string text = j.dump();
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at))
        text.replace(at, 1, "\\u003c");
    return text;
}

// How the page writes numbers and times in its language.
class Style {
public:
    Style(const provision::Say& say, provision::Say labels) : w(say), label(std::move(labels)) {}

    // A number with `places` decimals ("97.2", German "97,2"); with `trimmed`, no trailing zeros.
    std::string decimal(double value, int places, bool trimmed = false) const
    {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
        std::string text = buffer;
        if (trimmed && text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text.pop_back();
        }
        if (const size_t dot = text.find('.'); dot != std::string::npos)
            text.replace(dot, 1, w.decimalPoint);
        return text;
    }
    std::string percent(double share) const { return decimal(share * 100, 1) + " %"; }
    std::string seconds(double s) const { return decimal(s, 3, true); }
    // "3:04:05" for a running time.
    static std::string clock(double seconds)
    {
        const auto s = static_cast<int64_t>(std::llround(seconds));
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
        return buffer;
    }
    // A moment as a person reads it in local time: "2 January 2027, 21:04", "2. Januar 2027, 21:04".
    std::string moment(int64_t ms, bool withYear = true) const
    {
        const std::tm tm = platform::localTime(static_cast<std::time_t>(ms / 1000));
        return date(tm, withYear) + ", " + twoDigits(tm.tm_hour) + ":" + twoDigits(tm.tm_min);
    }
    std::string date(const std::tm& tm, bool withYear = true) const
    {
        const std::string day = std::to_string(tm.tm_mday);
        const std::string& month = w.months[static_cast<size_t>(tm.tm_mon)];
        return withYear ? text::filled(w.dayMonthYear, {day, month, std::to_string(tm.tm_year + 1900)})
                        : text::filled(w.dayMonth, {day, month});
    }
    // The local zone's name at `ms` ("CET").
    static std::string zone(int64_t ms)
    {
        const std::tm tm = platform::localTime(static_cast<std::time_t>(ms / 1000));
        char buffer[64];
        return std::strftime(buffer, sizeof buffer, "%Z", &tm) ? buffer : "";
    }
    // A period of the chart ("2026-12-19T14" UTC, or "2026-12-19"), as its label reads.
    std::string periodLabel(const std::string& period) const
    {
        const bool day = period.size() == 10;
        const int64_t ms = isotime::millisOf(period + (day ? "T00:00:00" : ":00:00")).value_or(0);
        return day ? date(platform::utcTime(static_cast<std::time_t>(ms / 1000))) : moment(ms, false);
    }

private:
    static std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

public:
    const Words w;
    const provision::Say label; // the provisioning library's labels
};

std::string cell(const std::string& figure, const std::string& value)
{
    return "<td class=\"n\" data-figure=\"" + escaped(figure) + "\">" + escaped(value) + "</td>";
}

std::string numberCell(const std::string& value)
{
    return "<td class=\"n\">" + escaped(value) + "</td>";
}

// A column's heading starts with a capital, whatever its word in the sentences does.
std::string capital(std::string word)
{
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

std::string header(std::initializer_list<std::string> columns)
{
    std::string row;
    for (const std::string& c : columns)
        row += "<th scope=\"col\">" + escaped(capital(c)) + "</th>";
    return "<thead><tr>" + row + "</tr></thead>";
}

std::string table(const std::string& head, const std::string& body)
{
    return "<table>" + head + "<tbody>" + body + "</tbody></table>";
}

// A section: a region named by its heading.
std::string section(const std::string& id, const std::string& heading, const std::string& body)
{
    return "<section aria-labelledby=\"" + id + "\"><h2 id=\"" + id + "\">" + escaped(heading) + "</h2>" + body +
           "</section>\n";
}

std::string note(const std::string& text)
{
    return "<p class=\"note\">" + escaped(text) + "</p>";
}

// A chart (drawn by the page's script into the canvas `id`) as a figure named by `label`, its caption saying
// that the table after it holds its figures.
std::string chart(const char* id, size_t height, const std::string& label, const Words& w)
{
    return "<figure><canvas id=\"" + std::string(id) + "\" width=\"960\" height=\"" + std::to_string(height) +
           "\" role=\"img\" aria-label=\"" + escaped(label) + "\"></canvas><figcaption>" + escaped(w.inTable) +
           "</figcaption></figure>";
}

// One row of a tally: its label as shown, its key in the JSON's list, and its keys.
struct Tallied {
    std::string label, key;
    int keys = 0;
    std::string extra; // a further column ("" for none)
};

std::string tallyTable(const Style& s, const std::string& column, const char* figures, const std::vector<Tallied>& rows,
                       const std::string* extraColumn = nullptr)
{
    std::string body;
    for (const Tallied& r : rows)
        body += "<tr><td>" + escaped(r.label) + "</td>" +
                cell(std::string(figures) + "." + r.key, std::to_string(r.keys)) +
                (extraColumn ? "<td>" + escaped(r.extra) + "</td>" : "") + "</tr>";
    return extraColumn ? table(header({column, s.w.keys, *extraColumn}), body)
                       : table(header({column, s.w.keys}), body);
}

json chartList(const std::vector<Tallied>& rows)
{
    json list = json::array();
    for (const Tallied& r : rows)
        list.push_back({{"label", r.label}, {"keys", r.keys}});
    return list;
}

std::string keysSection(const Figures& f, const Style& s)
{
    const Words& w = s.w;
    std::string rows =
        "<tr><th scope=\"row\">" + escaped(w.rows) + "</th>" + cell("keys", std::to_string(f.keys)) + "</tr>";
    for (const char* result : {"issued", "reissued", "failed", "refused", "interrupted", "stray", "started"}) {
        const auto it = f.byResult.find(result);
        rows += "<tr><th scope=\"row\">" + escaped(provision::resultLabel(result, s.label)) + "</th>" +
                cell(std::string("results.") + result, std::to_string(it == f.byResult.end() ? 0 : it->second)) +
                "</tr>";
    }
    for (const auto& [label, figure, value] : {std::tuple{w.programmed, "programmedKeys", f.programmedKeys},
                                               std::tuple{w.issuedKeys, "issuedKeys", f.issuedKeys},
                                               std::tuple{w.firstPass, "firstPassKeys", f.firstPassKeys}})
        rows += "<tr><th scope=\"row\">" + escaped(label) + "</th>" + cell(figure, std::to_string(value)) + "</tr>";
    rows += "<tr><th scope=\"row\">" + escaped(w.yield) + "</th>" + cell("yield", s.percent(f.yield)) + "</tr>";
    rows += "<tr><th scope=\"row\">" + escaped(w.firstPassYield) + "</th>" +
            cell("firstPassYield", s.percent(f.firstPassYield)) + "</tr>";
    return section("keys", w.keys, table("", rows) + note(w.yieldNote));
}

std::string runningSection(const Figures& f, const Style& s)
{
    const Words& w = s.w;
    if (f.running.empty())
        return {};
    std::string body;
    for (const StationTime& t : f.running)
        body += "<tr><td>" + escaped(t.station) + "</td>" + numberCell(std::to_string(t.issued)) +
                numberCell(t.runningSeconds < 60 ? s.decimal(t.runningSeconds, 1) + " " + w.seconds
                                                 : Style::clock(t.runningSeconds)) +
                numberCell(t.runningSeconds > 0 ? s.decimal(t.issuedPerHour(), 1) : "–") + "</tr>";
    return section("running", w.running,
                   table(header({w.station, w.issued, w.runningTime, w.perRunningHour}), body) + note(w.runningNote));
}

std::string periodSection(const Figures& f, const Style& s, json& data)
{
    const Words& w = s.w;
    const bool byDay = f.byDay();
    json labels = json::array();
    std::string body;
    for (size_t i = 0; i < f.periods.size(); ++i) {
        const std::string label = s.periodLabel(f.periods[i]);
        labels.push_back(label);
        std::string cells;
        for (const std::string& station : f.stations)
            cells += numberCell(std::to_string(f.issuedPerPeriod.at(station)[i]));
        body += "<tr><td>" + escaped(label) + "</td>" + cells + "</tr>";
    }
    std::string head = "<th scope=\"col\">" + escaped(capital(byDay ? w.day : w.hour)) + "</th>";
    for (const std::string& station : f.stations)
        head += "<th scope=\"col\">" + escaped(station) + "</th>";
    data["periods"] = labels;
    data["stations"] = f.stations;
    data["issuedPerPeriod"] = f.issuedPerPeriod;
    const std::string heading = byDay ? w.perDay : w.perHour;
    const std::string tableText = "<table><thead><tr>" + head + "</tr></thead><tbody>" + body + "</tbody></table>";
    return section("per-period-heading", heading,
                   chart("per-period", 320, heading, w) + note(byDay ? w.dayNote : w.periodNote) +
                       (f.periods.size() > 24
                            ? "<details><summary>" + escaped(heading) + "</summary>" + tableText + "</details>"
                            : tableText));
}

std::string failureSections(const Figures& f, const Style& s, json& data)
{
    const Words& w = s.w;
    std::vector<Tallied> steps, advice, codes;
    for (const auto& [step, count] : f.failuresByStep)
        steps.push_back({provision::stepLabel(step, s.label), step, count, {}});
    for (const auto& [word, count] : f.failuresByAdvice)
        advice.push_back({provision::adviceLabel(word, s.label), word, count, {}});
    for (const auto& [code, count] : f.failuresByCode)
        codes.push_back({std::to_string(code), std::to_string(code), count, texts::said(texts::errorTable(), code)});
    data["steps"] = chartList(steps);
    data["advice"] = chartList(advice);
    data["codes"] = chartList(codes);
    const std::string none = "<p>" + escaped(w.none) + "</p>";
    std::string out;
    out += section("by-step-heading", w.byStep,
                   steps.empty() ? none
                                 : chart("by-step", 120 + 28 * steps.size(), w.byStep, w) +
                                       tallyTable(s, w.step, "failuresByStep", steps));
    if (!advice.empty())
        out += section("by-advice-heading", w.byAdvice,
                       chart("by-advice", 120 + 28 * advice.size(), w.byAdvice, w) +
                           tallyTable(s, w.advice, "failuresByAdvice", advice));
    if (!codes.empty())
        out += section("by-code-heading", w.byCode,
                       chart("by-code", 240, w.byCode, w) + tallyTable(s, w.code, "failuresByCode", codes, &w.meaning));
    const WithoutCode& n = f.withoutCode;
    if (n.readBackDiffered + n.removed + n.other > 0) {
        std::string body;
        for (const auto& [label, figure, value] :
             {std::tuple{w.differed, "readBackDiffered", n.readBackDiffered},
              std::tuple{w.removed, "removed", n.removed}, std::tuple{w.other, "other", n.other}}) {
            if (value > 0)
                body += "<tr><td>" + escaped(label) + "</td>" +
                        cell(std::string("failuresWithoutCode.") + figure, std::to_string(value)) + "</tr>";
        }
        out += section("without-code", w.withoutCode, table(header({"", w.keys}), body));
    }
    return out;
}

std::string timeSection(const Figures& f, const Style& s, json& data)
{
    const Words& w = s.w;
    std::vector<Tallied> bins;
    for (const Bin& b : f.timePerKey)
        bins.push_back({s.seconds(b.fromSeconds) + "–" + s.seconds(b.toSeconds) + " " + w.seconds, "", b.keys, {}});
    data["bins"] = chartList(bins);
    if (bins.empty())
        return section("time", w.timePerKey, "<p>" + escaped(w.none) + "</p>");
    std::string body;
    for (const Tallied& b : bins)
        body += "<tr><td>" + escaped(b.label) + "</td>" + numberCell(std::to_string(b.keys)) + "</tr>";
    return section("time", w.timePerKey,
                   "<p>" + escaped(w.median) + ": <span data-figure=\"timePerKey.medianSeconds\">" +
                       s.seconds(f.medianSeconds) + "</span> " + escaped(w.seconds) + "</p>" +
                       chart("time-per-key", 280, w.timePerKey, w) + table(header({w.timePerKey, w.keys}), body));
}

// Serials as a list of ranges, folded, the first kListed shown and the rest counted.
std::string serialList(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, const Style& s)
{
    if (ranges.empty())
        return "<p>" + escaped(s.w.none) + "</p>";
    uint64_t count = 0;
    for (const auto& [first, last] : ranges)
        count += uint64_t{last} - first + 1;
    std::string items;
    for (size_t i = 0; i < ranges.size() && i < kListed; ++i) {
        const auto& [first, last] = ranges[i];
        items += "<li>" + std::to_string(first) + (first == last ? "" : "–" + std::to_string(last)) + "</li>";
    }
    if (ranges.size() > kListed)
        items += "<li>… " + std::to_string(ranges.size() - kListed) + " " + escaped(s.w.more) + "</li>";
    return "<details" + std::string(ranges.size() <= 10 ? " open" : "") + "><summary>" + std::to_string(count) + " " +
           escaped(s.w.keys) + ", " + std::to_string(ranges.size()) + " " + escaped(s.w.ranges) + "</summary><ul>" +
           items + "</ul></details>";
}

std::string listSections(const Figures& f, const Style& s)
{
    const Words& w = s.w;
    std::string sequences;
    for (const SequenceFigures& q : f.sequences) {
        const std::string at = "sequences." + q.name + ".";
        sequences += "<tr><td>" + escaped(q.name) + "</td>" + cell(at + "first", std::to_string(q.first)) +
                     cell(at + "last", std::to_string(q.last)) + cell(at + "drawn", std::to_string(q.drawn)) +
                     cell(at + "notIssued", std::to_string(q.notIssued)) + "</tr>";
    }
    std::string odd;
    for (const Oddity& o : f.oddities)
        odd += "<li>" + escaped(w.row) + " " + std::to_string(o.row) + ", " + escaped(w.serial) + " " +
               std::to_string(o.serial) + ", " + escaped(w.station) + " " + escaped(o.station) + ", " +
               escaped(w.started) + " " + escaped(o.started) + ": " +
               escaped(o.what == "stray" ? w.stray : w.neverEnded) + "</li>";
    if (f.oddityCount > static_cast<int>(f.oddities.size()))
        odd += "<li>… " + std::to_string(f.oddityCount - static_cast<int>(f.oddities.size())) + " " + escaped(w.more) +
               "</li>";
    const std::string none = "<p>" + escaped(w.none) + "</p>";
    return section("set-aside", w.setAside, serialList(f.setAside, s) + note(w.listNote)) +
           section("put-back", w.putBack, serialList(f.putBack, s)) +
           section("serials", w.serials, serialList(f.serialRanges, s)) +
           section("numbers", w.numbers,
                   f.sequences.empty()
                       ? none
                       : table(header({w.sequence, w.first, w.last, w.drawn, w.notIssued}), sequences)) +
           section("oddities", w.oddities, odd.empty() ? none : "<ul class=\"odd\">" + odd + "</ul>");
}

// The keys by group (`figures`: "lots", "operators", "licences"), when any key is in one.
std::string groupSection(const std::vector<GroupFigures>& groups, const char* figures, const std::string& heading,
                         const std::string& column, const Words& w)
{
    if (groups.empty())
        return {};
    std::string rows;
    for (const GroupFigures& g : groups) {
        const std::string at = std::string(figures) + "." + g.name + ".";
        rows += "<tr><td>" + escaped(g.name.empty() ? "-" : g.name) + "</td>" +
                cell(at + "keys", std::to_string(g.keys)) + cell(at + "issued", std::to_string(g.issued)) + "</tr>";
    }
    return section(figures, heading, table(header({column, w.keys, w.issued}), rows));
}

std::string periodText(const Figures& f, const Style& s)
{
    if (f.first.empty())
        return s.w.none;
    return s.moment(f.firstMs) + " " + s.w.to + " " + s.moment(f.lastMs) + " (" + s.w.localTime + ", " +
           Style::zone(f.lastMs) + ")";
}

} // namespace

std::string toHtml(const Figures& f, const std::string& chartLibrary)
{
    const Style s([](const char* english) { return text::said("report::Page", english); }, provision::spokenLabels());
    const Words& w = s.w;
    std::string filter;
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"profile", f.filter.profile},
                                      {"station", f.filter.station},
                                      {"since", f.filter.since},
                                      {"until", f.filter.until}}) {
        if (!value.empty())
            filter += std::string(filter.empty() ? "" : ", ") + name + " " + value;
    }
    json data = {{"keys", w.keys}};
    std::string body = keysSection(f, s) + runningSection(f, s) + periodSection(f, s, data) +
                       failureSections(f, s, data) + timeSection(f, s, data) + listSections(f, s) +
                       groupSection(f.lots, "lots", w.byLot, w.lot, w) +
                       groupSection(f.operators, "operators", w.byOperator, w.operatorName, w) +
                       groupSection(f.licences, "licences", w.byLicence, w.licence, w);
    return "<!DOCTYPE html>\n<html lang=\"" + text::language() +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escaped(w.title) + "</title>\n<style>" + assets::kStyle + "</style>\n</head>\n<body>\n<header>\n<h1>" +
           escaped(w.title) + "</h1>\n<p class=\"meta\">" + escaped(w.record) + ": " + escaped(f.where) +
           "</p>\n<p class=\"meta\">" + escaped(w.period) + ": " + escaped(periodText(f, s)) +
           "</p>\n<p class=\"meta\">" + escaped(w.filter) + ": " + escaped(filter.empty() ? w.all : filter) +
           "</p>\n<noscript><p class=\"note\">" + escaped(w.noScript) + "</p></noscript>\n</header>\n<main>\n" + body +
           "</main>\n<script type=\"application/json\" id=\"chart-data\">" + scriptJson(data) +
           "</script>\n<script>\n" + chartLibrary + "\n</script>\n<script>\n" + assets::kScript +
           "\n</script>\n</body>\n</html>\n";
}

} // namespace report
