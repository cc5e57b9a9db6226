// `keravon provision PROFILE` and `keravon records`: the station's terminal face over the provisioning
// library (src/provision): the profile and the record opened and named, one key or a production line of
// them, each key's line, the log, Ctrl+C; and listing, creating and checking the record.
#pragma once

#include "cli/Output.hpp"
#include "device/KeyDevice.hpp"
#include "engine/Engine.hpp"
#include "engine/ProcessGuard.hpp"
#include "provision/Line.hpp"
#include "provision/Station.hpp"
#include "records/Records.hpp"

#include <memory>
#include <string>
#include <vector>

namespace cli {

struct ProvisionOptions {
    std::string profile;
    std::string records;      // "" for the default file
    bool newRecord = false;   // create the record when it is not there
    std::string station;      // "" for the host name
    std::string operatorName; // the person at the station, recorded in each row
    std::string lot;          // the lot or work order, recorded in each row
    bool reissue = false;
    std::string log;  // a file that gets one JSON line for every key
    bool bell = true; // a failure rings the terminal's bell
    // A production line: key after key, each once, until Ctrl+C or `count` keys.
    bool loop = false;
    int settleMs = 500; // a new key is touched only after it has stayed this long
    int pollMs = 50;
    int count = 0;                // 0: no limit
    provision::LineAlarms alarms; // the keys' failures and yield that stop the line
    // With --loop: a command run after each key with its result (one JSON object, never a key word) on its
    // standard input, ended after `resultSeconds`; its failure is said, and stops the line when `resultRequired`.
    std::string onResult;
    int resultSeconds = 10;
    bool resultRequired = false;
};

int provision(KeyDevice& device, const Output& out, const ProvisionOptions& o);

// What a station holds for a run: the job (its keys wiped on every way out), the open record, and the
// hooks through which the library reaches this face.
struct Station {
    explicit Station(const ProvisionOptions& o) : options(o) {}
    const ProvisionOptions& options;
    provision::Job job;
    processguard::WipedAtExit<engine::KeyList> wiped{job.keys};
    processguard::WipedAtExit<std::optional<ed25519::Seed>> wipedSigningKey{job.licenceKey};
    std::unique_ptr<provision::Records> record;
    provision::Hooks hooks;
};

// Reads the profile and its key files and opens the record; returns 0 or the exit code with the error shown.
int prepare(Station& station, const Output& out);

struct RecordsOptions {
    std::string records;
    bool csv = false;
    std::string serial; // records show SERIAL
    // records report
    std::string profile, station, since, until;
    std::string output;          // "" or "-" for stdout
    std::string format = "html"; // html, json or csv
    bool integrity = false;      // records check --integrity: the record itself, not a key
};

// Every row, or with a serial the rows of that key.
int recordsList(const Output& out, const RecordsOptions& o);
// Creates the record (an SQLite file 0600 in a 0700 folder, or the tables in a server's database).
int recordsInit(const Output& out, const RecordsOptions& o);
// The record's figures as one HTML page with charts (or JSON, CSV), of the rows the options select.
int recordsReport(const Output& out, const RecordsOptions& o);
// Reads the attached key and compares it with its last issued row.
int recordsCheck(KeyDevice& device, const Output& out, const RecordsOptions& o);
// Checks the record itself: SQLite's check of every page and index, and the record's own rules.
int recordsIntegrity(const Output& out, const RecordsOptions& o);

} // namespace cli
