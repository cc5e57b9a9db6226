// A label printed again: the station's result command is run once more for a key the record holds as issued,
// with that key's row and why it is printed again, and the record keeps that it was (a row of its own,
// "reprinted", naming the key's row, the reason and what the command answered).
#pragma once

#include "provision/Record.hpp"
#include "provision/Station.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace records {

struct Reprint {
    uint32_t serial = 0;
    std::string reason;  // why, as the person gave it: one line of text
    std::string command; // the result command, run by /bin/sh
    int timeoutMs = 10000;
};

struct Reprinted {
    int64_t keyRow = 0;      // the key's row whose label was printed again (0: none was found)
    int64_t row = 0;         // the record's row that says so (0: it could not be written)
    std::string failed;      // what went wrong, as said; "" when the command ran and the record keeps it
    bool commandRan = false; // the command ran and ended well
};

// Runs `r.command` with the JSON of the last row of `r.serial` that `job`'s profile issued (or updated), plus
// a member "reprint" with the reason and what toldJson tells of a station (the time, the station, the person at
// it, the lot and the job), on its standard input; then records it, whether or not the command ended well. Nothing runs
// for a serial the record does not hold as issued for the profile, nor without a reason.
Reprinted reprintLabel(provision::Records& record, const provision::Job& job, const Reprint& r);

} // namespace records
