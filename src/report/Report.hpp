// The record of issued keys at a glance: the figures a line engineer or a manager asks about, worked out from
// the record's rows (keys by result, the yield and the first-pass yield, keys per hour of each station's
// running time and in each hour, failures by step, advice and the key's code, the time a key takes, the
// serials issued, set aside and to put back, the numbers drawn, keys by lot, operator and licence, the rows
// that look wrong), and written as one self-contained HTML page with charts, as JSON, or as CSV. Free of any toolkit:
// the command line and the station window both write it.
#pragma once

#include "provision/Record.hpp"
#include "provision/Words.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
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

// A station's time at work: from its first key's start to its last key's end, less every pause of more than
// kPause between one key's end and the next one's start (a break, a station left open overnight).
struct StationTime {
    std::string station;
    int issued = 0;
    double runningSeconds = 0;
    double issuedPerHour() const { return runningSeconds > 0 ? issued * 3600.0 / runningSeconds : 0; }
};
constexpr double kPauseSeconds = 300;

// Keys that failed without a code of the key's (the key answered, but not with what was written; the key was
// pulled out), told apart from those the key gave a code for.
struct WithoutCode {
    int readBackDiffered = 0;
    int removed = 0;
    int other = 0; // the record could not be written, and the like
};

// How many of a list are in a report's page: the rest is counted, not listed.
constexpr size_t kListed = 100;

struct Figures {
    std::string where; // the record, as a person may be shown it
    Filter filter;
    std::string first, last;             // the first and the last key's start in the period ("" when none), as recorded
    int64_t firstMs = 0, lastMs = 0;     // the same in milliseconds since 1970
    std::map<std::string, int> byResult; // rows by result: issued, reissued, failed, refused, interrupted, stray,
                                         // started
    int keys = 0;                        // rows of keys (field-update rows are not keys)
    // Keys, each counted once however often it was programmed: those programmed (failed, interrupted or
    // issued; not refused, stray or never ended), those issued in the end, and those issued at the first try.
    int programmedKeys = 0, issuedKeys = 0, firstPassKeys = 0;
    double yield = 0;          // issuedKeys of programmedKeys
    double firstPassYield = 0; // firstPassKeys of programmedKeys
    std::vector<std::string> stations;
    // "2026-12-19T14", every hour (UTC) from the first to the last; or days ("2026-12-19") over 31 days.
    std::vector<std::string> periods;
    std::map<std::string, std::vector<int>> issuedPerPeriod; // station → issued keys in each of `periods`
    std::vector<StationTime> running;                        // by station
    std::vector<std::pair<std::string, int>> failuresByStep; // most first
    // What the station advised for each key not issued ("-" for rows recorded without advice), most first.
    std::vector<std::pair<std::string, int>> failuresByAdvice;
    std::vector<std::pair<int32_t, int>> failuresByCode; // failed keys by the key's code (never 0), most first
    WithoutCode withoutCode;
    std::vector<Bin> timePerKey; // issued keys, start to end
    double medianSeconds = 0;
    std::vector<std::pair<uint32_t, uint32_t>> serialRanges; // of the keys issued, first to last
    // Keys not issued in the end that the station said to set aside (also to check the profile), and those it
    // said to put back and program again.
    std::vector<std::pair<uint32_t, uint32_t>> setAside, putBack;
    std::vector<SequenceFigures> sequences;
    std::vector<Oddity> oddities; // the first kListed
    int oddityCount = 0;
    std::vector<GroupFigures> lots;      // by name; empty when no key of the period names a lot
    std::vector<GroupFigures> operators; // by name; empty when no key names the person at the station
    // By the licence they were issued with ("until 2099-12-31, features 5, seats 3"); empty when none has one.
    std::vector<GroupFigures> licences;
    bool byDay() const { return !periods.empty() && periods.front().size() == 10; }
};

// The figures, made one row at a time: a record of any size is read in the memory of its figures (a few
// counts for each station, hour, step, code, sequence and group, and the serials as ranges).
class Tally {
public:
    explicit Tally(Filter filter);
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
    ~Tally();
    void add(const provision::Row& r);
    Figures figures() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

Figures figuresOf(const std::vector<provision::Row>& rows, const Filter& filter);

// The report's forms. The page is in the language spoken (text::speak): its words, the provisioning library's
// labels, the key's texts, and how it writes numbers and days; `chartLibrary` is the text of Chart.js (the UMD
// build), carried inside the page so that it opens offline with no request.
nlohmann::json toJson(const Figures& f);
std::string toCsv(const Figures& f);
std::string toHtml(const Figures& f, const std::string& chartLibrary);

// Debian's Chart.js (libjs-chart.js), or the file KRV_CHART_JS names; "" with `error` said when it cannot be
// read or cannot be carried inside a page.
std::string chartLibrary(std::string& error);

} // namespace report
