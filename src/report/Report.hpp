// The record of issued keys at a glance: the figures a line engineer or a manager asks about, worked out from
// the record's rows (keys by result and the yield, keys per hour for each station, failures by step and by
// device code, the time a key takes, the serials issued, the numbers drawn, the rows that look wrong), and
// written as one self-contained HTML page with charts, as JSON, or as CSV. Free of any toolkit: the command
// line and the station window both write it.
#pragma once

#include "provision/Record.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace report {

// Which rows a report covers: of one profile or station (empty for all), started from `since` up to and
// with `until` (ISO 8601 UTC prefixes, "2026-12-19" or "2026-12-19T14:00"; empty for no bound).
struct Filter {
    std::string profile;
    std::string station;
    std::string since;
    std::string until;
};
// Whether `t` is such a prefix.
bool isTimePrefix(const std::string& t);

// The station's advice for a key, as the record keeps it ("set aside"), as a person reads it in the language
// (0 English, 1 German); a word it does not know is given as it is.
std::string adviceLabel(const std::string& word, int language);

struct Bin {
    double fromSeconds = 0;
    double toSeconds = 0;
    int keys = 0;
};

struct SequenceFigures {
    std::string name;
    uint32_t first = 0;
    uint32_t last = 0;
    int drawn = 0;
    int notIssued = 0; // numbers drawn by keys that were not issued in the end (never drawn again)
};

struct Oddity {
    int64_t row = 0;
    uint32_t serial = 0;
    std::string what; // "stray", "started" (never ended)
    std::string station;
    std::string started;
};

// The keys of one group (a lot or work order, a licence): how many rows of keys are in it, and how many of them
// were issued.
struct GroupFigures {
    std::string name; // "" for keys recorded without one
    int keys = 0;
    int issued = 0;
};

struct Figures {
    std::string where; // the record, as a person may be shown it
    Filter filter;
    std::string first, last;             // the first and the last key's start in the period ("" when none)
    std::map<std::string, int> byResult; // issued, reissued, failed, refused, interrupted, stray, started
    int keys = 0;                        // rows of keys (field-update rows are not keys)
    double yield = 0; // issued (and reissued) of the keys that were programmed (refused ones were not)
    std::vector<std::string> stations;
    std::vector<std::string> hours;                          // "2026-12-19T14", every hour from first to last
    std::map<std::string, std::vector<int>> issuedPerHour;   // station → issued keys in each of `hours`
    std::vector<std::pair<std::string, int>> failuresByStep; // most first
    // What the station advised for each key not issued ("-" for rows recorded without advice), most first.
    std::vector<std::pair<std::string, int>> failuresByAdvice;
    std::vector<std::pair<int32_t, int>> failuresByCode; // failed keys by their code, most first
    std::vector<Bin> timePerKey;                         // issued keys, start to end
    double medianSeconds = 0;
    std::vector<std::pair<uint32_t, uint32_t>> serialRanges; // of the keys issued, first to last
    std::vector<SequenceFigures> sequences;
    std::vector<Oddity> oddities;
    std::vector<GroupFigures> lots; // by name; empty when no key of the period names a lot
    // By the licence they were issued with ("until 2099-12-31, features 5, seats 3"); empty when none has one.
    std::vector<GroupFigures> licences;
};

Figures figuresOf(const std::vector<records::Row>& rows, const Filter& filter);

// The report's forms. `language` 0 English, 1 German; `chartLibrary` is the text of Chart.js (the UMD build),
// carried inside the page so that it opens offline with no request.
nlohmann::json toJson(const Figures& f);
std::string toCsv(const Figures& f);
std::string toHtml(const Figures& f, int language, const std::string& chartLibrary);

// Debian's Chart.js (libjs-chart.js), or the file KRV_CHART_JS names; "" with `error` said when it cannot be
// read or cannot be carried inside a page.
std::string chartLibrary(std::string& error);

} // namespace report
