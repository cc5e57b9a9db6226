// The record of issued keys as a provisioning station needs it, whatever keeps it (the command line's Qt SQL
// record, an in-memory one in tests). A row is written as started, with the numbers drawn for the key, before
// the key is touched, and completed after it is verified; a number once drawn is never drawn again. No key
// word is ever part of a row: slots are recorded by their check values.
#pragma once

#include "text/Speech.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace provision {

struct Draw {
    std::string sequence;
    uint32_t first = 1; // where a new sequence starts
};

// result: started, issued, reissued (an issued row of a key programmed again), failed, interrupted, stray
// (a key that received writes meant for another, when that key was swapped for it mid-step), refused, and
// for field updates update-made (an update file was made for the key) and updated (its receipt came back: the
// row holds what the key now holds).
struct Row {
    int64_t id = 0;
    uint32_t serial = 0;
    uint32_t productId = 0;
    std::string profile, profileSha256, memorySha256, counters, checkValues, drawn, station, started, ended, result,
        step;
    std::string operatorName; // the person at the station, as the station was told ("" when it was not)
    // What the station told the person to do with a key it did not issue: "put back", "set aside", "check
    // profile" or "goes on" ("" when it told nothing, and on rows recorded before advice was).
    std::string advice;
    // A field update's row (update-made, updated): the update's number and digest, and for updated the key's
    // state from its receipt, as one JSON object ("" on every other row).
    std::string detail;
    int32_t code = 0;
    std::vector<std::pair<std::string, uint32_t>> drawnNumbers; // sequence and number, as listed from the record
    // The run of a station that started the row (its entry among the record's stations), 0 when the row was
    // started by a handle that did not join as a station, or before runs were recorded.
    int64_t instance = 0;
    // The lot or work order the key was made for, and the SHA-256 of the job file the station ran ("" when
    // none was given).
    std::string lot, jobSha256;
};

// A key's serial is claimed by the row that starts it: no second station starts the same key for the same
// profile while a row of another station is started and not yet completed, nor one that was issued since
// the station looked (unless it is programmed again on purpose). Each run of a station joins the record as a
// station of its own (an entry with its name, host and process, alive for as long as the run is: the server's
// session holds a lock for it, or the station's process a lock on a file beside an SQLite record); a started
// row holds its serial for as long as the run that started it is alive, whatever any clock says, and is a
// leftover once that run has ended (a crash, a power cut). Two live runs never share a name. A started row
// of a handle that did not join (instance 0, also every row from before runs were recorded) holds the serial
// against other station names for kClaimLapses after it started.
constexpr std::chrono::minutes kClaimLapses{10};
// The step a row refused for its claim is recorded at.
constexpr const char* kClaimStep = "claim";

struct Claim {
    // Issue: the key is to be issued. Reissue: programmed again on purpose, so an issued row does not hold the
    // serial. Stray: the row records a key that received writes meant for another, and claims nothing.
    enum class Purpose { Issue, Reissue, Stray } purpose = Purpose::Issue;
    std::optional<Row> heldBy; // when the start was refused: the row that holds the serial
};

// The row among `rows` (the profile's rows of the serial) that holds it against `row`, a start by the run
// `row.instance` at `now`. `alive` says whether another run is alive; `startedAt` reads a row's start time
// (false when it cannot be read: such a row of instance 0 holds the serial).
template <typename Alive, typename StartedAt>
std::optional<Row> holderOf(const std::vector<Row>& rows, const Row& row, Claim::Purpose purpose,
                            std::chrono::system_clock::time_point now, Alive alive, StartedAt startedAt)
{
    if (purpose == Claim::Purpose::Stray)
        return std::nullopt;
    const bool reissue = purpose == Claim::Purpose::Reissue;
    for (const Row& r : rows) {
        if (r.result == "issued" && !reissue)
            return r;
        if (r.result != "started")
            continue;
        if (r.instance != 0) {
            if (r.instance != row.instance && alive(r))
                return r;
        } else if (r.station != row.station) {
            std::chrono::system_clock::time_point at;
            if (!startedAt(r.started, at) || now - at < kClaimLapses)
                return r;
        }
    }
    return std::nullopt;
}

// What joining the record as a station gave: joined, a live station of that name refused it (the message
// names the other), or the record failed.
enum class Join { Joined, NameInUse, Failed };

// What a refused claim says: "the key with serial 9001 is being issued at station B (record row 12, started
// …)", or that it was issued there meanwhile.
inline text::Line claimRefusal(const Row& row, const Row& holder)
{
    using text::Line;
    std::vector<Line> values{Line(std::to_string(row.serial)), Line(row.profile),
                             Line(holder.station.empty() ? std::string("?") : holder.station),
                             Line(std::to_string(holder.id))};
    if (holder.result == "issued") {
        values.emplace_back(holder.ended);
        return Line(KRV_TEXT("keravon", "the key with serial %1 was issued for %2 at station %3 (record row %4, "
                                        "ended %5) while this station programmed it"),
                    std::move(values));
    }
    values.emplace_back(holder.started);
    return Line(KRV_TEXT("keravon", "the key with serial %1 is being issued for %2 at station %3 (record row %4, "
                                    "started %5)"),
                std::move(values));
}

// What the record says of a key before it is programmed.
struct Before {
    std::string lastCheckValues; // of the profile's last issued key ("" when none)
    bool issued = false;         // whether this serial is issued for the profile
    std::vector<uint64_t> next;  // the numbers it would draw, as nextNumbers gives them
};

class Records {
public:
    virtual ~Records() = default;
    // Where the record is, as a person may be shown it (a path, or a server address without its password).
    virtual std::string where() const = 0;

    // Joins the record as a run of the station `name`: the rows this handle starts from now on name the run,
    // and hold their serials for as long as it is alive. Refused while another live run has the name.
    virtual Join joinAsStation(const std::string& name, text::Line& error) = 0;

    // Whether the serial is recorded as issued for the profile.
    virtual std::optional<bool> issued(const std::string& profile, uint32_t serial, text::Line& error) = 0;
    // The numbers the next key would draw, without drawing them (a number past 4294967295 means the sequence
    // is used up).
    virtual std::optional<std::vector<uint64_t>> nextNumbers(const std::string& profile, const std::vector<Draw>& draws,
                                                             text::Line& error) = 0;
    // Claims the key's serial, draws the numbers and writes the started row, in one transaction; returns the
    // row's ID. A number that was drawn before is refused, however the sequence came to offer it again. A
    // serial another row holds is refused too: nothing is drawn, the row is written as refused at the step
    // "claim", `claim.heldBy` names the holder and `error` says so.
    virtual std::optional<int64_t> start(Row& row, const std::vector<Draw>& draws, Claim& claim,
                                         std::vector<uint32_t>& drawn, text::Line& error) = 0;
    // Writes a row that is complete as it is (a field update's), started and ended now: nothing is claimed or
    // drawn. Returns its ID. `keep` is a number the row takes, kept as drawn in the same transaction (a field
    // update's number, in a sequence of its key's own): one kept before refuses the row, nothing is written,
    // and `taken` says so.
    struct Kept {
        std::string sequence;
        uint32_t number = 0;
    };
    virtual std::optional<int64_t> append(Row& row, const std::optional<Kept>& keep, bool& taken,
                                          text::Line& error) = 0;
    std::optional<int64_t> append(Row& row, text::Line& error)
    {
        bool taken = false;
        return append(row, std::nullopt, taken, error);
    }
    // Completes the row with its result. An earlier issued row of the same key and profile becomes "reissued"
    // when this one is "issued" and was started to program the key again; never otherwise (the completion is
    // refused then, and the row stays started).
    virtual bool finish(const Row& row, text::Line& error) = 0;
    // The check values recorded for the profile's last issued key ("" when none).
    virtual std::string lastCheckValues(const std::string& profile, text::Line& error) = 0;
    // The three above for one key at once (a server answers them in one round trip).
    virtual std::optional<Before> before(const std::string& profile, uint32_t serial, const std::vector<Draw>& draws,
                                         text::Line& error)
    {
        error.clear();
        Before b;
        b.lastCheckValues = lastCheckValues(profile, error);
        if (!error.empty())
            return std::nullopt;
        const std::optional<bool> issuedNow = issued(profile, serial, error);
        if (!issuedNow)
            return std::nullopt;
        b.issued = *issuedNow;
        if (!draws.empty()) {
            std::optional<std::vector<uint64_t>> next = nextNumbers(profile, draws, error);
            if (!next)
                return std::nullopt;
            b.next = std::move(*next);
        }
        return b;
    }
    // Every row in order, or the rows of one serial, handed to `take` one at a time as they are read: a record
    // of any size is read in the memory of one row. `take` returns false to stop there. False, with `error`,
    // when the rows cannot be read to the end (an error after some rows were handed on is an error all the
    // same: the rows handed on are not all there are).
    // `parts` Figures leaves out what no figure needs (the digests, counters, check values, the drawn text and
    // the job's digest: "" in each row), for a report that reads every row.
    enum class Parts { Whole, Figures };
    virtual bool each(std::optional<uint32_t> serial, const std::function<bool(const Row&)>& take, text::Line& error,
                      Parts parts = Parts::Whole)
    {
        (void)parts;
        const std::vector<Row> rows = list(serial, error);
        if (!error.empty())
            return false;
        for (const Row& r : rows) {
            if (!take(r))
                break;
        }
        return true;
    }
    // The names of the sequences the rows `each` hands on drew from, each once, in no order.
    virtual std::optional<std::vector<std::string>> sequences(std::optional<uint32_t> serial, text::Line& error)
    {
        std::vector<std::string> names;
        if (!each(
                serial,
                [&names](const Row& r) {
                    for (const auto& [name, number] : r.drawnNumbers)
                        names.push_back(name);
                    return true;
                },
                error))
            return std::nullopt;
        return names;
    }
    // Every row in order, or the rows of one serial.
    virtual std::vector<Row> list(std::optional<uint32_t> serial, text::Line& error) = 0;
    // What the record's own check finds wrong with it, one line each: nothing when it is whole; nullopt, with
    // `error`, when it cannot be checked. `thorough` checks every page and index (slow on a large record),
    // else the quicker check a station makes before it draws a number.
    virtual std::optional<std::vector<std::string>> damage(bool /*thorough*/, text::Line& error)
    {
        error.clear();
        return std::vector<std::string>{};
    }
    // The rows a station started and never completed (it stopped mid-key: a crash, a power cut), in order.
    virtual std::vector<Row> unfinished(const std::string& station, text::Line& error)
    {
        std::vector<Row> rows;
        for (Row& r : list(std::nullopt, error)) {
            if (r.result == "started" && r.station == station)
                rows.push_back(std::move(r));
        }
        return rows;
    }
};

} // namespace provision
