#include "report/Report.hpp"

#include "common/Csv.hpp"
#include "engine/ImageFile.hpp"
#include "engine/JsonText.hpp"
#include "platform/Platform.hpp"
#include "provision/Plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>

namespace report {

using nlohmann::json;

namespace {

constexpr int kHoursBeforeDays = 24 * 31; // longer periods are counted by day

// "2026-12-19T15:01:28.931Z" → seconds since 1970 (UTC); nothing when it is not such a time.
std::optional<double> secondsOf(const std::string& t)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d", &y, &mo, &d, &h, &mi, &s, &ms) < 6)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<double>(platform::utcSeconds(tm)) + ms / 1000.0;
}

std::string periodOf(double seconds, bool byDay)
{
    const std::tm tm = platform::utcTime(static_cast<std::time_t>(seconds));
    char buffer[40];
    if (byDay)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour);
    return buffer;
}

bool isIssued(const records::Row& r)
{
    return r.result == "issued" || r.result == "reissued";
}

bool isKeyRow(const records::Row& r)
{
    return r.result != "update-made" && r.result != "updated" && r.result != "reprinted";
}

bool within(const records::Row& r, const Filter& f)
{
    if (!f.profile.empty() && r.profile != f.profile)
        return false;
    if (!f.station.empty() && r.station != f.station)
        return false;
    if (!f.since.empty() && r.started < f.since)
        return false;
    return f.until.empty() || r.started.substr(0, f.until.size()) <= f.until;
}

template <class K>
std::vector<std::pair<K, int>> mostFirst(const std::map<K, int>& counts)
{
    std::vector<std::pair<K, int>> list(counts.begin(), counts.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return list;
}

// Bins of a width people read (0.1 s, 0.2 s, 0.5 s, 1 s, …), about ten of them from 0 to the longest.
std::vector<Bin> binsOf(const std::vector<double>& seconds)
{
    if (seconds.empty())
        return {};
    const double longest = *std::max_element(seconds.begin(), seconds.end());
    double width = 0.1;
    for (const double w : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0, 3600.0}) {
        width = w;
        if (longest / w <= 12)
            break;
    }
    const auto count = static_cast<size_t>(std::floor(longest / width)) + 1;
    std::vector<Bin> bins(count);
    for (size_t i = 0; i < count; ++i)
        bins[i] = {static_cast<double>(i) * width, static_cast<double>(i + 1) * width, 0};
    for (const double s : seconds)
        ++bins[std::min(count - 1, static_cast<size_t>(std::floor(s / width)))].keys;
    return bins;
}

void countSequences(Figures& f, const std::vector<const records::Row*>& keys)
{
    std::map<std::string, SequenceFigures> sequences;
    for (const records::Row* r : keys) {
        const bool issued = isIssued(*r);
        for (const auto& [name, number] : r->drawnNumbers) {
            SequenceFigures& s = sequences[name];
            if (s.drawn == 0) {
                s.name = name;
                s.first = s.last = number;
            }
            s.first = std::min(s.first, number);
            s.last = std::max(s.last, number);
            ++s.drawn;
            s.notIssued += issued ? 0 : 1;
        }
    }
    for (auto& [name, s] : sequences)
        f.sequences.push_back(s);
}

void countPeriods(Figures& f, const std::vector<const records::Row*>& keys)
{
    std::vector<std::pair<const records::Row*, double>> starts;
    for (const records::Row* r : keys) {
        if (const std::optional<double> s = secondsOf(r->started))
            starts.emplace_back(r, *s);
    }
    if (starts.empty())
        return;
    const auto [earliest, latest] = std::minmax_element(
        starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const double first = earliest->second;
    const double last = latest->second;
    const bool byDay = (last - first) / 3600 > kHoursBeforeDays;
    const double step = byDay ? 86400 : 3600;
    const double firstPeriod = std::floor(first / step);
    for (double t = firstPeriod * step; t <= last; t += step)
        f.hours.push_back(periodOf(t, byDay));
    for (const std::string& station : f.stations)
        f.issuedPerHour[station].assign(f.hours.size(), 0);
    // Periods are whole hours or days of UTC: a key's is found by its start, not by comparing texts.
    for (const auto& [r, s] : starts) {
        const auto at = static_cast<size_t>(std::floor(s / step) - firstPeriod);
        if (isIssued(*r) && at < f.hours.size())
            ++f.issuedPerHour[r->station][at];
    }
}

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

struct Words {
    const char* title;
    const char* record;
    const char* period;
    const char* filter;
    const char* all;
    const char* keys;
    const char* yield;
    const char* perHour;
    const char* perDay;
    const char* byStep;
    const char* byAdvice;
    const char* advice;
    const char* byCode;
    const char* code;
    const char* step;
    const char* timePerKey;
    const char* median;
    const char* seconds;
    const char* serials;
    const char* numbers;
    const char* sequence;
    const char* first;
    const char* last;
    const char* drawn;
    const char* notIssued;
    const char* oddities;
    const char* none;
    const char* row;
    const char* serial;
    const char* station;
    const char* started;
    const char* stray;
    const char* neverEnded;
    const char* byLot;
    const char* byLicence;
    const char* licence;
    const char* lot;
    const char* issued;
};

const Words kWords[2] = {
    {"The record of issued keys",
     "Record",
     "Period",
     "Rows",
     "all",
     "Keys",
     "Yield",
     "Keys issued per hour and station",
     "Keys issued per day and station",
     "Failures by step",
     "Failures by advice",
     "advice",
     "Failures by code",
     "code",
     "step",
     "Time per key",
     "median",
     "s",
     "Serials issued",
     "Numbers drawn",
     "sequence",
     "first",
     "last",
     "drawn",
     "drawn by keys not issued",
     "Rows to look at",
     "none",
     "row",
     "serial",
     "station",
     "started",
     "a key that received writes meant for another",
     "started and never ended",
     "Keys by lot",
     "Keys by licence",
     "licence",
     "lot or work order",
     "issued"},
    {"Aufzeichnung der ausgegebenen Schlüssel",
     "Aufzeichnung",
     "Zeitraum",
     "Zeilen",
     "alle",
     "Schlüssel",
     "Ausbeute",
     "Ausgegebene Schlüssel je Stunde und Station",
     "Ausgegebene Schlüssel je Tag und Station",
     "Fehler nach Schritt",
     "Fehler nach Empfehlung",
     "Empfehlung",
     "Fehler nach Code",
     "Code",
     "Schritt",
     "Zeit je Schlüssel",
     "Median",
     "s",
     "Ausgegebene Seriennummern",
     "Gezogene Nummern",
     "Folge",
     "erste",
     "letzte",
     "gezogen",
     "von nicht ausgegebenen Schlüsseln gezogen",
     "Zeilen zum Nachsehen",
     "keine",
     "Zeile",
     "Seriennummer",
     "Station",
     "begonnen",
     "ein Schlüssel, der Schreibzugriffe für einen anderen erhielt",
     "begonnen und nie beendet",
     "Schlüssel nach Los",
     "Schlüssel nach Lizenz",
     "Lizenz",
     "Los oder Auftrag",
     "ausgegeben"},
};

const char* resultWord(const std::string& result, int language)
{
    static const std::map<std::string, std::pair<const char*, const char*>> kResults = {
        {"issued", {"issued", "ausgegeben"}},
        {"reissued", {"issued, then programmed again", "ausgegeben, dann neu programmiert"}},
        {"failed", {"failed", "fehlgeschlagen"}},
        {"refused", {"refused", "abgelehnt"}},
        {"interrupted", {"interrupted", "unterbrochen"}},
        {"stray", {"stray", "fehlgeleitet"}},
        {"started", {"started, not ended", "begonnen, nicht beendet"}},
    };
    const auto it = kResults.find(result);
    if (it == kResults.end())
        return nullptr;
    return language == 1 ? it->second.second : it->second.first;
}

std::string number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return buffer;
}

std::string cell(const std::string& figure, const std::string& value)
{
    return "<td class=\"n\" data-figure=\"" + escaped(figure) + "\">" + escaped(value) + "</td>";
}

std::string section(const std::string& heading, const std::string& body)
{
    return "<section><h2>" + escaped(heading) + "</h2>" + body + "</section>\n";
}

// One row of a tally: its label as shown, its key in the JSON's list, and its keys.
struct Tallied {
    std::string label, key;
    int keys = 0;
};

// A section with a chart of `height` pixels (drawn by the page's script into the canvas `id`) and the table of
// its figures, each cell named `figures`.KEY for the check against the JSON; `empty` is said when there are no
// rows (nothing when it is "").
std::string tallySection(const std::string& heading, const char* id, size_t height, const char* column,
                         const char* keys, const char* figures, const std::vector<Tallied>& rows,
                         const std::string& empty)
{
    std::string table;
    for (const Tallied& r : rows)
        table += "<tr><td>" + escaped(r.label) + "</td>" +
                 cell(std::string(figures) + "." + r.key, std::to_string(r.keys)) + "</tr>";
    const std::string chart = "<canvas id=\"" + std::string(id) + "\" width=\"960\" height=\"" +
                              std::to_string(height) + "\" role=\"img\" aria-label=\"" + escaped(heading) +
                              "\"></canvas>";
    if (table.empty())
        return section(heading, chart + (empty.empty() ? std::string() : "<p>" + escaped(empty) + "</p>"));
    return section(heading, chart + "<table><tr><th>" + escaped(column) + "</th><th>" + escaped(keys) + "</th></tr>" +
                                table + "</table>");
}

std::string keysSection(const Figures& f, const Words& w, int language)
{
    std::string rows = "<tr><th>" + escaped(w.keys) + "</th>" + cell("keys", std::to_string(f.keys)) + "</tr>";
    for (const char* result : {"issued", "reissued", "failed", "refused", "interrupted", "stray", "started"}) {
        const auto it = f.byResult.find(result);
        rows += "<tr><th>" + escaped(resultWord(result, language)) + "</th>" +
                cell(std::string("results.") + result, std::to_string(it == f.byResult.end() ? 0 : it->second)) +
                "</tr>";
    }
    char yield[32];
    std::snprintf(yield, sizeof yield, "%.1f %%", f.yield * 100);
    rows += "<tr><th>" + escaped(w.yield) + "</th>" + cell("yield", yield) + "</tr>";
    return section(w.keys, "<table>" + rows + "</table>");
}

// The keys by group (`figures`: "lots", "licences"), when any key is in one.
std::string groupSection(const std::vector<GroupFigures>& groups, const char* figures, const char* heading,
                         const char* column, const Words& w)
{
    if (groups.empty())
        return {};
    std::string rows =
        "<tr><th>" + escaped(column) + "</th><th>" + escaped(w.keys) + "</th><th>" + escaped(w.issued) + "</th></tr>";
    for (const GroupFigures& g : groups) {
        const std::string at = std::string(figures) + "." + g.name + ".";
        rows += "<tr><td>" + escaped(g.name.empty() ? "-" : g.name) + "</td>" +
                cell(at + "keys", std::to_string(g.keys)) + cell(at + "issued", std::to_string(g.issued)) + "</tr>";
    }
    return section(heading, "<table>" + rows + "</table>");
}

std::string listSections(const Figures& f, const Words& w, int language)
{
    std::string serials;
    for (const auto& [first, last] : f.serialRanges)
        serials += "<li>" + std::to_string(first) + (first == last ? "" : " – " + std::to_string(last)) + "</li>";
    std::string sequences = "<tr><th>" + escaped(w.sequence) + "</th><th>" + escaped(w.first) + "</th><th>" +
                            escaped(w.last) + "</th><th>" + escaped(w.drawn) + "</th><th>" + escaped(w.notIssued) +
                            "</th></tr>";
    for (const SequenceFigures& s : f.sequences) {
        const std::string at = "sequences." + s.name + ".";
        sequences += "<tr><td>" + escaped(s.name) + "</td>" + cell(at + "first", std::to_string(s.first)) +
                     cell(at + "last", std::to_string(s.last)) + cell(at + "drawn", std::to_string(s.drawn)) +
                     cell(at + "notIssued", std::to_string(s.notIssued)) + "</tr>";
    }
    std::string odd;
    for (const Oddity& o : f.oddities)
        odd += "<li>" + escaped(w.row) + " " + std::to_string(o.row) + ", " + escaped(w.serial) + " " +
               std::to_string(o.serial) + ", " + escaped(w.station) + " " + escaped(o.station) + ", " +
               escaped(w.started) + " " + escaped(o.started) + ": " +
               escaped(o.what == "stray" ? w.stray : w.neverEnded) + "</li>";
    (void)language;
    const std::string none = "<p>" + escaped(w.none) + "</p>";
    return section(w.serials, serials.empty() ? none : "<ul>" + serials + "</ul>") +
           section(w.numbers, f.sequences.empty() ? none : "<table>" + sequences + "</table>") +
           section(w.oddities, odd.empty() ? none : "<ul class=\"odd\">" + odd + "</ul>");
}

constexpr const char* kStyle =
    R"(body{font:15px/1.45 system-ui,sans-serif;margin:24px auto;max-width:1000px;color:#1d2430;
background:#fff;padding:0 16px}h1{font-size:26px;margin:0 0 4px}h2{font-size:18px;margin:28px 0 8px}
.meta{color:#4a5568;margin:0}table{border-collapse:collapse}td,th{padding:3px 12px 3px 0;text-align:left;
vertical-align:top}td.n{text-align:right;font-variant-numeric:tabular-nums}canvas{max-width:100%}
section{border-top:1px solid #d8dee8}ul.odd li{color:#8a2a00}
@media (prefers-color-scheme:dark){body{background:#15181d;color:#e6e9ef}.meta{color:#a9b1bd}
section{border-color:#39404c}ul.odd li{color:#ffb38a}})";

// Draws the charts from the report's data with Chart.js; each canvas then tells what it holds (data-values:
// the sum of the values Chart.js was given) and how much of it is drawn (data-painted: pixels not blank).
constexpr const char* kDraw = R"((function () {
  var data = JSON.parse(document.getElementById("report-data").textContent);
  var words = JSON.parse(document.getElementById("report-words").textContent);
  var palette = ["#2f6fb5", "#c2571a", "#3b8a3e", "#8e44ad", "#b8860b", "#16818f", "#a33a3a", "#5d6d7e"];
  var common = {animation: false, responsive: false, plugins: {legend: {position: "bottom"}}};
  function made(id, config) {
    var canvas = document.getElementById(id);
    var chart = new Chart(canvas, config);
    var sum = 0;
    chart.data.datasets.forEach(function (d) { d.data.forEach(function (v) { sum += v; }); });
    canvas.setAttribute("data-values", String(sum));
    var pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    var painted = 0;
    for (var i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) painted++;
    canvas.setAttribute("data-painted", String(painted));
  }
  made("per-period", {type: "bar", data: {labels: data.periods, datasets: data.stations.map(function (s, i) {
      return {label: s, data: data.issuedPerPeriod[s], backgroundColor: palette[i % palette.length]};
    })}, options: Object.assign({}, common, {scales: {x: {stacked: true},
      y: {stacked: true, beginAtZero: true, ticks: {precision: 0}}}})});
  made("by-step", {type: "bar", data: {labels: data.failuresByStep.map(function (f) { return f.step; }),
      datasets: [{label: words.keys, data: data.failuresByStep.map(function (f) { return f.keys; }),
                  backgroundColor: "#c2571a"}]},
    options: Object.assign({}, common, {indexAxis: "y", plugins: {legend: {display: false}},
      scales: {x: {beginAtZero: true, ticks: {precision: 0}}}})});
  made("by-advice", {type: "bar", data: {labels: data.failuresByAdvice.map(function (f) {
        return words.advice[f.advice] || f.advice; }),
      datasets: [{label: words.keys, data: data.failuresByAdvice.map(function (f) { return f.keys; }),
                  backgroundColor: "#8a5a00"}]},
    options: Object.assign({}, common, {indexAxis: "y", plugins: {legend: {display: false}},
      scales: {x: {beginAtZero: true, ticks: {precision: 0}}}})});
  made("by-code", {type: "bar", data: {labels: data.failuresByCode.map(function (f) { return String(f.code); }),
      datasets: [{label: words.keys, data: data.failuresByCode.map(function (f) { return f.keys; }),
                  backgroundColor: "#a33a3a"}]},
    options: Object.assign({}, common, {plugins: {legend: {display: false}},
      scales: {y: {beginAtZero: true, ticks: {precision: 0}}}})});
  made("time-per-key", {type: "bar", data: {labels: data.timePerKey.bins.map(function (b) {
        return b.fromSeconds + "–" + b.toSeconds + " " + words.seconds; }),
      datasets: [{label: words.keys, data: data.timePerKey.bins.map(function (b) { return b.keys; }),
                  backgroundColor: "#2f6fb5"}]},
    options: Object.assign({}, common, {plugins: {legend: {display: false}},
      scales: {y: {beginAtZero: true, ticks: {precision: 0}}}})});
  document.body.setAttribute("data-charts", "drawn");
})();)";

} // namespace

bool isTimePrefix(const std::string& t)
{
    static const std::string kShape = "dddd-dd-ddTdd:dd:dd";
    if (t.size() < 10 || t.size() > kShape.size() ||
        (t.size() > 10 && t.size() != 13 && t.size() != 16 && t.size() != 19))
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (kShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != kShape[i])
            return false;
    }
    return true;
}

std::string adviceLabel(const std::string& word, int language)
{
    static const std::map<std::string, std::pair<const char*, const char*>> kAdvice = {
        {"put back", {"put back to program again", "zum erneuten Programmieren wieder einstecken"}},
        {"set aside", {"set aside", "beiseitelegen"}},
        {"check profile", {"set aside, check the profile", "beiseitelegen, Profil prüfen"}},
        {"goes on", {"programmed already, goes on", "schon programmiert, geht weiter"}},
    };
    const auto it = kAdvice.find(word);
    return it == kAdvice.end() ? word : (language == 1 ? it->second.second : it->second.first);
}

namespace {

// What the rows of keys add up to, one row at a time.
struct Tally {
    std::map<std::string, int> bySteps, byAdvice;
    std::map<int32_t, int> byCodes;
    std::vector<double> durations;
    std::vector<uint32_t> serials;
    int programmed = 0;

    void add(Figures& f, const records::Row& r)
    {
        ++f.byResult[r.result];
        ++f.keys;
        f.first = f.first.empty() ? r.started : std::min(f.first, r.started);
        f.last = std::max(f.last, r.started);
        programmed += r.result == "refused" ? 0 : 1;
        if (isIssued(r)) {
            serials.push_back(r.serial);
            const std::optional<double> from = secondsOf(r.started);
            const std::optional<double> to = secondsOf(r.ended);
            if (from && to && *to >= *from)
                durations.push_back(*to - *from);
        } else if (r.result == "failed" || r.result == "interrupted") {
            ++bySteps[r.step.empty() ? std::string("-") : r.step];
            ++byAdvice[r.advice.empty() ? std::string("-") : r.advice];
            if (r.result == "failed")
                ++byCodes[r.code];
        }
        if (r.result == "stray" || r.result == "started")
            f.oddities.push_back({r.id, r.serial, r.result, r.station, r.started});
    }
};

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<std::pair<uint32_t, uint32_t>> rangesOf(std::vector<uint32_t> serials)
{
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const uint32_t s : serials) {
        if (!ranges.empty() && ranges.back().second + 1 == s)
            ranges.back().second = s;
        else
            ranges.emplace_back(s, s);
    }
    return ranges;
}

// The keys by the group `of` names for each ("" for none), when any key is in one.
std::vector<GroupFigures> countBy(const std::vector<const records::Row*>& keys,
                                  const std::function<std::string(const records::Row&)>& of)
{
    std::map<std::string, GroupFigures> groups;
    bool named = false;
    for (const records::Row* r : keys) {
        const std::string name = of(*r);
        GroupFigures& g = groups[name];
        g.name = name;
        ++g.keys;
        g.issued += isIssued(*r) ? 1 : 0;
        named = named || !name.empty();
    }
    std::vector<GroupFigures> counted;
    if (!named)
        return counted;
    for (const auto& [name, g] : groups)
        counted.push_back(g);
    return counted;
}

// The licence a key's row records, as a person reads it ("until 2099-12-31, features 5, seats 3"); "" for none.
std::string licenceOf(const records::Row& r)
{
    if (r.detail.empty())
        return {};
    const jsontext::Parsed parsed = jsontext::parse(r.detail);
    if (!parsed.value || !parsed.value->is_object() || !parsed.value->contains("licence"))
        return {};
    const json& l = (*parsed.value)["licence"];
    const std::string expires = l.value("expires", std::string());
    return (expires.empty() ? std::string("without end") : "until " + expires) + ", features " +
           std::to_string(l.value("features", 0U)) + ", seats " + std::to_string(l.value("seats", 0U));
}

} // namespace

Figures figuresOf(const std::vector<records::Row>& rows, const Filter& filter)
{
    Figures f;
    f.filter = filter;
    std::vector<const records::Row*> keys;
    std::set<std::string> stations;
    Tally tally;
    for (const records::Row& r : rows) {
        if (isKeyRow(r) && within(r, filter)) {
            keys.push_back(&r);
            stations.insert(r.station);
            tally.add(f, r);
        }
    }
    f.stations.assign(stations.begin(), stations.end());
    const int issued = f.byResult["issued"] + f.byResult["reissued"];
    f.yield = tally.programmed == 0 ? 0 : static_cast<double>(issued) / tally.programmed;
    for (auto it = f.byResult.begin(); it != f.byResult.end();)
        it = it->second == 0 ? f.byResult.erase(it) : std::next(it);
    f.failuresByStep = mostFirst(tally.bySteps);
    f.failuresByAdvice = mostFirst(tally.byAdvice);
    f.failuresByCode = mostFirst(tally.byCodes);
    f.timePerKey = binsOf(tally.durations);
    f.medianSeconds = medianOf(tally.durations);
    f.serialRanges = rangesOf(tally.serials);
    countSequences(f, keys);
    countPeriods(f, keys);
    f.lots = countBy(keys, [](const records::Row& r) { return r.lot; });
    f.licences = countBy(keys, licenceOf);
    return f;
}

json toJson(const Figures& f)
{
    json results = json::object();
    for (const auto& [result, count] : f.byResult)
        results[result] = count;
    json perPeriod = json::object();
    for (const auto& [station, counts] : f.issuedPerHour)
        perPeriod[station] = counts;
    json steps = json::array();
    for (const auto& [step, count] : f.failuresByStep)
        steps.push_back({{"step", step}, {"keys", count}});
    json advice = json::array();
    for (const auto& [word, count] : f.failuresByAdvice)
        advice.push_back({{"advice", word}, {"keys", count}});
    json codes = json::array();
    for (const auto& [code, count] : f.failuresByCode)
        codes.push_back({{"code", code}, {"keys", count}});
    json bins = json::array();
    for (const Bin& b : f.timePerKey)
        bins.push_back({{"fromSeconds", b.fromSeconds}, {"toSeconds", b.toSeconds}, {"keys", b.keys}});
    json ranges = json::array();
    for (const auto& [first, last] : f.serialRanges)
        ranges.push_back({{"first", first}, {"last", last}});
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
    const bool byDay = !f.hours.empty() && f.hours.front().size() == 10;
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
            {"yield", f.yield},
            {"stations", f.stations},
            {"unit", byDay ? "day" : "hour"},
            {"periods", f.hours},
            {"issuedPerPeriod", perPeriod},
            {"failuresByStep", steps},
            {"failuresByAdvice", advice},
            {"failuresByCode", codes},
            {"timePerKey", {{"medianSeconds", f.medianSeconds}, {"bins", bins}}},
            {"serialRanges", ranges},
            {"sequences", sequences},
            {"oddities", oddities},
            {"lots", groups(f.lots)},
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
    line("yield", "", "", number(f.yield));
    for (const auto& [station, counts] : f.issuedPerHour) {
        for (size_t i = 0; i < counts.size(); ++i)
            line("issuedPerPeriod", station, f.hours[i], std::to_string(counts[i]));
    }
    for (const auto& [step, count] : f.failuresByStep)
        line("failuresByStep", "", step, std::to_string(count));
    for (const auto& [word, count] : f.failuresByAdvice)
        line("failuresByAdvice", "", word, std::to_string(count));
    for (const auto& [code, count] : f.failuresByCode)
        line("failuresByCode", "", std::to_string(code), std::to_string(count));
    for (const Bin& b : f.timePerKey)
        line("timePerKey", "", number(b.fromSeconds) + "-" + number(b.toSeconds), std::to_string(b.keys));
    line("medianSeconds", "", "", number(f.medianSeconds));
    for (const auto& [first, last] : f.serialRanges)
        line("serialRanges", "", std::to_string(first), std::to_string(last));
    for (const SequenceFigures& s : f.sequences) {
        line("sequences", "", s.name + " first", std::to_string(s.first));
        line("sequences", "", s.name + " last", std::to_string(s.last));
        line("sequences", "", s.name + " drawn", std::to_string(s.drawn));
        line("sequences", "", s.name + " notIssued", std::to_string(s.notIssued));
    }
    for (const Oddity& o : f.oddities)
        line("oddities", o.station, o.what + " " + std::to_string(o.serial), std::to_string(o.row));
    for (const auto& [section, groups] : {std::pair{"lots", &f.lots}, {"licences", &f.licences}}) {
        for (const GroupFigures& g : *groups) {
            line(section, "", g.name + " keys", std::to_string(g.keys));
            line(section, "", g.name + " issued", std::to_string(g.issued));
        }
    }
    return text;
}

std::string toHtml(const Figures& f, int language, const std::string& chartLibrary)
{
    const Words& w = kWords[language == 1 ? 1 : 0];
    const bool byDay = !f.hours.empty() && f.hours.front().size() == 10;
    json adviceNames = json::object();
    for (const auto& [word, count] : f.failuresByAdvice)
        adviceNames[word] = adviceLabel(word, language);
    const json words = {{"keys", w.keys}, {"seconds", w.seconds}, {"advice", adviceNames}};
    std::string filter;
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"profile", f.filter.profile},
                                      {"station", f.filter.station},
                                      {"since", f.filter.since},
                                      {"until", f.filter.until}}) {
        if (!value.empty())
            filter += std::string(filter.empty() ? "" : ", ") + name + " " + value;
    }
    std::string html = "<!DOCTYPE html>\n<html lang=\"" + std::string(language == 1 ? "de" : "en") +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                       "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       escaped(w.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
                       escaped(w.title) + "</h1>\n<p class=\"meta\">" + escaped(w.record) + ": " + escaped(f.where) +
                       "</p>\n<p class=\"meta\">" + escaped(w.period) + ": " +
                       escaped(f.first.empty() ? w.none : f.first + " – " + f.last) + "</p>\n<p class=\"meta\">" +
                       escaped(w.filter) + ": " + escaped(filter.empty() ? w.all : filter) + "</p>\n";
    html += keysSection(f, w, language);
    html += section(byDay ? w.perDay : w.perHour,
                    "<canvas id=\"per-period\" width=\"960\" height=\"320\" role=\"img\" aria-label=\"" +
                        escaped(byDay ? w.perDay : w.perHour) + "\"></canvas>");
    std::vector<Tallied> steps, advice, codes;
    for (const auto& [step, count] : f.failuresByStep)
        steps.push_back({step, step, count});
    for (const auto& [word, count] : f.failuresByAdvice)
        advice.push_back({adviceLabel(word, language), word, count});
    for (const auto& [code, count] : f.failuresByCode)
        codes.push_back({std::to_string(code), std::to_string(code), count});
    html += tallySection(w.byStep, "by-step", 120 + 28 * steps.size(), w.step, w.keys, "failuresByStep", steps, w.none);
    html += tallySection(w.byAdvice, "by-advice", 120 + 28 * advice.size(), w.advice, w.keys, "failuresByAdvice",
                         advice, "");
    html += tallySection(w.byCode, "by-code", 240, w.code, w.keys, "failuresByCode", codes, "");
    html += section(w.timePerKey, "<p>" + escaped(w.median) + ": <span data-figure=\"timePerKey.medianSeconds\">" +
                                      number(f.medianSeconds) + "</span> " + escaped(w.seconds) +
                                      "</p><canvas id=\"time-per-key\" width=\"960\" height=\"280\" role=\"img\" "
                                      "aria-label=\"" +
                                      escaped(w.timePerKey) + "\"></canvas>");
    html += listSections(f, w, language);
    html += groupSection(f.lots, "lots", w.byLot, w.lot, w);
    html += groupSection(f.licences, "licences", w.byLicence, w.licence, w);
    html += "<script type=\"application/json\" id=\"report-data\">" + scriptJson(toJson(f)) +
            "</script>\n<script type=\"application/json\" id=\"report-words\">" + scriptJson(words) +
            "</script>\n<script>\n" + chartLibrary + "\n</script>\n<script>\n" + kDraw +
            "\n</script>\n</body>\n</html>\n";
    return html;
}

std::string chartLibrary(std::string& error)
{
    const char* given = std::getenv("KRV_CHART_JS");
    const std::string path = given && *given ? given : "/usr/share/javascript/chart.js/chart.min.js";
    std::string text;
    if (std::string failed = imagefile::loadText(path, text); !failed.empty()) {
        error = "the chart library cannot be read (" + failed + "): install Debian's libjs-chart.js";
        return {};
    }
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("</script") != std::string::npos || text.find("Chart") == std::string::npos) {
        error = path + " is not a chart library that a page can carry inside it";
        return {};
    }
    return text;
}

} // namespace report
