// The record's figures, folded one row at a time.
#include "report/Report.hpp"

#include "common/IsoTime.hpp"
#include "engine/JsonText.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace report {

namespace {

constexpr int64_t kHour = int64_t{3600} * 1000;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kDaysAfter = 31 * kDay; // longer periods are counted by day

bool isIssued(const provision::Row& r)
{
    return r.result == "issued" || r.result == "reissued";
}

bool isKeyRow(const provision::Row& r)
{
    return r.result != "update-made" && r.result != "updated" && r.result != "reprinted";
}

// A key that was programmed: it counts in the yield, once however often it was.
bool wasProgrammed(const provision::Row& r)
{
    return isIssued(r) || r.result == "failed" || r.result == "interrupted";
}

bool within(const provision::Row& r, const Filter& f)
{
    if (!f.profile.empty() && r.profile != f.profile)
        return false;
    if (!f.station.empty() && r.station != f.station)
        return false;
    if (!f.since.empty() && r.started < f.since)
        return false;
    return f.until.empty() || r.started.compare(0, f.until.size(), f.until) <= 0;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Serials as ranges of consecutive numbers: as small as the serials are scattered, not as they are many.
class Serials {
public:
    void add(uint32_t s)
    {
        auto next = m_ranges.upper_bound(s);
        if (next != m_ranges.begin()) {
            auto at = std::prev(next);
            if (s <= at->second)
                return;
            if (at->second + 1 == s) {
                at->second = s;
                joinNext(at);
                return;
            }
        }
        if (next != m_ranges.end() && next->first == s + 1) {
            const uint32_t last = next->second;
            m_ranges.erase(next);
            m_ranges[s] = last;
            return;
        }
        m_ranges[s] = s;
    }
    bool has(uint32_t s) const
    {
        const auto next = m_ranges.upper_bound(s);
        return next != m_ranges.begin() && s <= std::prev(next)->second;
    }
    int64_t count() const
    {
        int64_t n = 0;
        for (const auto& [first, last] : m_ranges)
            n += int64_t{last} - first + 1;
        return n;
    }
    std::vector<std::pair<uint32_t, uint32_t>> ranges() const { return {m_ranges.begin(), m_ranges.end()}; }
    // These ranges less the serials of `other`.
    std::vector<std::pair<uint32_t, uint32_t>> without(const Serials& other) const
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& [first, last] : m_ranges) {
            uint64_t from = first;
            auto o = other.m_ranges.upper_bound(first);
            if (o != other.m_ranges.begin() && std::prev(o)->second >= first)
                o = std::prev(o);
            for (; o != other.m_ranges.end() && o->first <= last; ++o) {
                if (o->first > from)
                    out.emplace_back(static_cast<uint32_t>(from), o->first - 1);
                from = std::max<uint64_t>(from, uint64_t{o->second} + 1);
            }
            if (from <= last)
                out.emplace_back(static_cast<uint32_t>(from), last);
        }
        return out;
    }

private:
    void joinNext(std::map<uint32_t, uint32_t>::iterator at)
    {
        const auto next = std::next(at);
        if (next != m_ranges.end() && next->first == at->second + 1) {
            at->second = next->second;
            m_ranges.erase(next);
        }
    }
    std::map<uint32_t, uint32_t> m_ranges;
};

// A station's time at work, one key after another.
struct Running {
    std::optional<int64_t> lastEnd;
    int64_t ms = 0;
    int issued = 0;

    void add(int64_t start, int64_t end)
    {
        end = std::max(end, start);
        if (!lastEnd)
            ms += end - start;
        else if (start >= *lastEnd)
            ms += (start - *lastEnd <= static_cast<int64_t>(kPauseSeconds * 1000) ? start - *lastEnd : 0) + end - start;
        else
            ms += std::max<int64_t>(0, end - *lastEnd); // keys side by side count once
        lastEnd = std::max(lastEnd.value_or(end), end);
    }
};

template <class K>
std::vector<std::pair<K, int>> mostFirst(const std::map<K, int>& counts)
{
    std::vector<std::pair<K, int>> list(counts.begin(), counts.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return list;
}

// Bins of a width people read (0.1 s, 0.2 s, 0.5 s, 1 s, …), about ten of them from 0 to the longest, with
// edges in whole milliseconds.
std::vector<Bin> binsOf(const std::map<int64_t, int>& durations)
{
    if (durations.empty())
        return {};
    const int64_t longest = durations.rbegin()->first;
    int64_t width = 100;
    for (const int64_t w :
         {100, 200, 500, 1000, 2000, 5000, 10000, 20000, 30000, 60000, 120000, 300000, 600000, 1800000, 3600000}) {
        width = w;
        if (longest / w <= 12)
            break;
    }
    const auto count = static_cast<size_t>(longest / width) + 1;
    std::vector<Bin> bins(count);
    for (size_t i = 0; i < count; ++i)
        bins[i] = {static_cast<double>(static_cast<int64_t>(i) * width) / 1000,
                   static_cast<double>(static_cast<int64_t>(i + 1) * width) / 1000, 0};
    for (const auto& [ms, keys] : durations)
        bins[std::min(count - 1, static_cast<size_t>(ms / width))].keys += keys;
    return bins;
}

double medianOf(const std::map<int64_t, int>& durations, int64_t n)
{
    if (n == 0)
        return 0;
    // The values at places (n - 1) / 2 and n / 2 of the sorted list.
    const int64_t lowAt = (n - 1) / 2, highAt = n / 2;
    std::optional<int64_t> low, high;
    int64_t seen = 0;
    for (const auto& [ms, keys] : durations) {
        seen += keys;
        if (!low && seen > lowAt)
            low = ms;
        if (seen > highAt) {
            high = ms;
            break;
        }
    }
    return static_cast<double>(*low + *high) / 2000;
}

// The licence a key's row records, as a person reads it ("until 2099-12-31, features 5, seats 3"); "" for none.
std::string licenceOf(const provision::Row& r)
{
    if (r.detail.empty())
        return {};
    const jsontext::Parsed parsed = jsontext::parse(r.detail);
    if (!parsed.value || !parsed.value->is_object() || !parsed.value->contains("licence"))
        return {};
    const nlohmann::json& l = (*parsed.value)["licence"];
    const std::string expires = l.value("expires", std::string());
    return (expires.empty() ? std::string("without end") : "until " + expires) + ", features " +
           std::to_string(l.value("features", 0U)) + ", seats " + std::to_string(l.value("seats", 0U));
}

struct Groups {
    std::map<std::string, GroupFigures> byName;
    bool named = false;
    void add(const std::string& name, bool issued)
    {
        GroupFigures& g = byName[name];
        g.name = name;
        ++g.keys;
        g.issued += issued ? 1 : 0;
        named = named || !name.empty();
    }
    std::vector<GroupFigures> figures() const
    {
        std::vector<GroupFigures> list;
        for (const auto& [name, g] : byName)
            list.push_back(g);
        return named ? list : std::vector<GroupFigures>{};
    }
};

} // namespace

struct Tally::State {
    Filter filter;
    Figures f;
    std::set<std::string> stations;
    std::map<std::string, int> bySteps, byAdvice;
    std::map<int32_t, int> byCodes;
    std::map<int64_t, int> durations; // milliseconds → issued keys
    int64_t timed = 0;
    std::map<std::string, std::map<int64_t, int>> issuedInHour; // station → hour since 1970 → keys
    std::optional<int64_t> firstHour, lastHour;
    std::map<std::string, Running> running;
    std::map<std::string, std::pair<Serials, Serials>> keysOf; // profile → keys programmed, issued
    Serials issued, setAside, putBack;
    std::map<std::string, SequenceFigures> sequences;
    Groups lots, operators, licences;

    void countFailure(const provision::Row& r)
    {
        ++bySteps[r.step.empty() ? std::string("-") : r.step];
        ++byAdvice[r.advice.empty() ? std::string("-") : r.advice];
        if (r.advice == "set aside" || r.advice == "check profile")
            setAside.add(r.serial);
        else if (r.advice == "put back")
            putBack.add(r.serial);
        if (r.result != "failed")
            return;
        if (r.code != 0)
            ++byCodes[r.code];
        else if (r.step.starts_with("removed during"))
            ++f.withoutCode.removed;
        else if (r.step.starts_with("verify"))
            ++f.withoutCode.readBackDiffered;
        else
            ++f.withoutCode.other;
    }
    void countKey(const provision::Row& r)
    {
        auto& [programmed, issuedHere] = keysOf[r.profile];
        if (!programmed.has(r.serial) && isIssued(r))
            ++f.firstPassKeys;
        programmed.add(r.serial);
        if (isIssued(r))
            issuedHere.add(r.serial);
    }
    void countTimes(const provision::Row& r, bool issuedKey)
    {
        const std::optional<int64_t> from = isotime::millisOf(r.started);
        if (!from)
            return;
        const std::optional<int64_t> ended = isotime::millisOf(r.ended);
        const int64_t to = ended.value_or(-1);
        Running& run = running[r.station];
        run.add(*from, ended ? to : *from);
        const int64_t hour = floorDiv(*from, kHour);
        firstHour = std::min(firstHour.value_or(hour), hour);
        lastHour = std::max(lastHour.value_or(hour), hour);
        if (f.firstMs == 0 || *from < f.firstMs)
            f.firstMs = *from;
        f.lastMs = std::max(f.lastMs, *from);
        if (!issuedKey)
            return;
        ++run.issued;
        ++issuedInHour[r.station][hour];
        if (ended && to >= *from) {
            ++durations[to - *from];
            ++timed;
        }
    }
    void countDrawn(const provision::Row& r, bool issuedKey)
    {
        for (const auto& [name, number] : r.drawnNumbers) {
            SequenceFigures& s = sequences[name];
            if (s.drawn == 0) {
                s.name = name;
                s.first = s.last = number;
            }
            s.first = std::min(s.first, number);
            s.last = std::max(s.last, number);
            ++s.drawn;
            s.notIssued += issuedKey ? 0 : 1;
        }
    }
    void periods(Figures& out) const
    {
        if (!firstHour)
            return;
        const bool byDay = (*lastHour - *firstHour) * kHour > kDaysAfter;
        const int64_t per = byDay ? 24 : 1;
        const int64_t first = floorDiv(*firstHour, per);
        const int64_t last = floorDiv(*lastHour, per);
        // A period is named by the start of its time as the record writes times: "2026-12-19T14", "2026-12-19".
        for (int64_t p = first; p <= last; ++p)
            out.periods.push_back(isotime::textOf(p * per * kHour).substr(0, byDay ? 10 : 13));
        for (const std::string& station : out.stations) {
            std::vector<int>& counts = out.issuedPerPeriod[station];
            counts.assign(out.periods.size(), 0);
            if (const auto it = issuedInHour.find(station); it != issuedInHour.end()) {
                for (const auto& [hour, keys] : it->second)
                    counts[static_cast<size_t>(floorDiv(hour, per) - first)] += keys;
            }
        }
    }
};

Tally::Tally(Filter filter) : m_state(std::make_unique<State>())
{
    m_state->filter = std::move(filter);
}

Tally::~Tally() = default;

void Tally::add(const provision::Row& r)
{
    if (!isKeyRow(r) || !within(r, m_state->filter))
        return;
    Figures& f = m_state->f;
    const bool issuedKey = isIssued(r);
    ++f.byResult[r.result];
    ++f.keys;
    if (f.first.empty() || r.started < f.first)
        f.first = r.started;
    if (r.started > f.last)
        f.last = r.started;
    m_state->stations.insert(r.station);
    if (wasProgrammed(r))
        m_state->countKey(r);
    if (issuedKey)
        m_state->issued.add(r.serial);
    else if (r.result == "failed" || r.result == "interrupted")
        m_state->countFailure(r);
    if ((r.result == "stray" || r.result == "started") && f.oddityCount++ < static_cast<int>(kListed))
        f.oddities.push_back({r.id, r.serial, r.result, r.station, r.started});
    m_state->countTimes(r, issuedKey);
    m_state->countDrawn(r, issuedKey);
    m_state->lots.add(r.lot, issuedKey);
    m_state->operators.add(r.operatorName, issuedKey);
    m_state->licences.add(licenceOf(r), issuedKey);
}

Figures Tally::figures() const
{
    Figures f = m_state->f;
    f.filter = m_state->filter;
    f.stations.assign(m_state->stations.begin(), m_state->stations.end());
    for (const auto& [profile, keys] : m_state->keysOf) {
        f.programmedKeys += static_cast<int>(keys.first.count());
        f.issuedKeys += static_cast<int>(keys.second.count());
    }
    f.yield = f.programmedKeys == 0 ? 0 : static_cast<double>(f.issuedKeys) / f.programmedKeys;
    f.firstPassYield = f.programmedKeys == 0 ? 0 : static_cast<double>(f.firstPassKeys) / f.programmedKeys;
    f.failuresByStep = mostFirst(m_state->bySteps);
    f.failuresByAdvice = mostFirst(m_state->byAdvice);
    f.failuresByCode = mostFirst(m_state->byCodes);
    f.timePerKey = binsOf(m_state->durations);
    f.medianSeconds = medianOf(m_state->durations, m_state->timed);
    f.serialRanges = m_state->issued.ranges();
    f.setAside = m_state->setAside.without(m_state->issued);
    f.putBack = m_state->putBack.without(m_state->issued);
    for (const auto& [name, s] : m_state->sequences)
        f.sequences.push_back(s);
    for (const auto& [station, run] : m_state->running)
        f.running.push_back({station, run.issued, static_cast<double>(run.ms) / 1000});
    m_state->periods(f);
    f.lots = m_state->lots.figures();
    f.operators = m_state->operators.figures();
    f.licences = m_state->licences.figures();
    return f;
}

Figures figuresOf(const std::vector<provision::Row>& rows, const Filter& filter)
{
    Tally tally(filter);
    for (const provision::Row& r : rows)
        tally.add(r);
    return tally.figures();
}

} // namespace report
