// A job: what a shift runs at a station, set by the line engineer in a file the operator does not change — the
// profile, the record, the station's name, how many keys, the lot or work order, and the line's alarms. A
// station given a job takes nothing else for them, and records the job file's digest and its lot in every row.
#pragma once

#include "provision/Line.hpp"

#include <string>

namespace provision {

struct JobFile {
    std::string path;
    std::string sha256;  // of the file's text, as every row of the job records it
    std::string profile; // the profile file, relative to the job file's folder unless absolute
    std::string records; // an SQLite file (likewise) or a postgresql:// address
    std::string station; // "" for the host name
    std::string lot;     // the lot or work order, recorded in each row ("" when the job gives none)
    int count = 0;       // keys a run programs; 0: no limit
    LineAlarms alarms;
};

// Reads and checks the job file at `path` (a regular file that nobody but its owner may change, at most
// 64 KiB, every member known):
//   {"format": "keravon-job", "version": 1, "profile": "product-a.json", "records": "issued.sqlite",
//    "station": "bench 3", "lot": "L-2027-014", "count": 400,
//    "stopAfterFailures": 3, "minYield": 90, "yieldOver": 20}
// Only "profile" and "records" are required. Returns "" or what is wrong, naming the file.
std::string readJobFile(const std::string& path, JobFile& job);

// Why a text cannot be a lot or work order ("" when it can): one line of printable text, at most 100 bytes.
std::string lotProblem(const std::string& lot);

} // namespace provision
