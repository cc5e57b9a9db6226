// The record of issued keys, through Qt SQL: an SQLite file by default, or a PostgreSQL database shared by
// several stations (postgresql://user:password@host:port/database). The database itself keeps an issued
// serial unique per profile and hands out each number of a sequence once (a constraint, transactions), so
// stations need not trust each other. A row is written as started before the key is touched and completed
// after it is verified; a number drawn for a key is stored with its started row, so it is never drawn again,
// even after a crash. No key word is ever stored: slots are recorded by their check values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace records {

struct Draw {
    std::string sequence;
    uint32_t first = 1; // where a new sequence starts
};

struct Row {
    int64_t id = 0;
    uint32_t serial = 0;
    uint32_t productId = 0;
    std::string profile, profileSha256, memorySha256, counters, checkValues, drawn, station, started, ended, result,
        step;
    int32_t code = 0;
};

class Records {
public:
    // Opens (and creates where needed) the record at `where`: a file path, a postgresql:// address, or ""
    // for the default file.
    static std::unique_ptr<Records> open(const std::string& where, std::string& error);
    virtual ~Records() = default;

    // Whether the serial is recorded as issued for the profile.
    virtual std::optional<bool> issued(const std::string& profile, uint32_t serial, std::string& error) = 0;
    // Draws the numbers and writes the started row, in one transaction; returns the row's ID.
    virtual std::optional<int64_t> start(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                                         std::string& error) = 0;
    // Completes the row: "issued" (an earlier issued row of the same key and profile becomes "reissued") or
    // "failed" with the step and code.
    virtual bool finish(const Row& row, std::string& error) = 0;
    // The check values recorded for the profile's last issued key ("" when none).
    virtual std::string lastCheckValues(const std::string& profile, std::string& error) = 0;
    virtual std::vector<Row> list(std::optional<uint32_t> serial, std::string& error) = 0;
};

// The default record file: $XDG_DATA_HOME/keravon/records.sqlite, else ~/.local/share/keravon/records.sqlite.
std::string defaultLocation();

} // namespace records
