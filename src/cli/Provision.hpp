// `keravon provision PROFILE` and `keravon records`: programming a key from a profile, verifying all of it,
// and recording the result; listing and showing what was recorded.
#pragma once

#include "Engine.hpp"
#include "KeyDevice.hpp"
#include "Output.hpp"
#include "ProcessGuard.hpp"
#include "Profile.hpp"
#include "Records.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cli {

struct ProvisionOptions {
    std::string profile;
    std::string records; // "" for the default file
    std::string station; // "" for the host name
    bool reissue = false;
    // A production line: key after key, each once, until Ctrl+C or `count` keys.
    bool loop = false;
    int settleMs = 500; // a new key is touched only after it has stayed this long
    int pollMs = 50;
    int count = 0; // 0: no limit
};

int provision(KeyDevice& device, const Output& out, const ProvisionOptions& o);

// What a station holds for a run: the profile and its keys (wiped on every way out), and the open record.
struct Station {
    explicit Station(const ProvisionOptions& o) : options(o) {}
    const ProvisionOptions& options;
    profile::Profile profile;
    std::vector<engine::Key> keys;
    processguard::WipedAtExit<std::vector<engine::Key>> wiped{keys};
    std::unique_ptr<records::Records> record;
    std::string stationName;
    std::string profileSha256; // of the profile file's text, as recorded for every key
    // Shows the step a key is at: a progress line for one key, the running count in a loop.
    std::function<void(const std::string&, uint32_t)> showStep = [](const std::string&, uint32_t) {};
    // Asks before a key is written, once its checks have passed; returns 0 to go on, else the exit code.
    std::function<int(const std::string&)> confirm = [](const std::string&) { return 0; };
};

// Reads the profile, its key files and opens the record; returns 0 or the exit code with the error shown.
int prepare(Station& station, const Output& out);

// How one key went. `detail` is the key's JSON object (the result, or the error's detail), `message` its text.
struct KeyResult {
    int exitCode = 0;
    std::string result; // issued, failed, refused (nothing written), interrupted, or "dry run"
    nlohmann::json detail = nlohmann::json::object();
    std::string message;
};

// Programs the key whose properties were just read: checked, started row, written, read back, recorded.
KeyResult programKey(KeyDevice& device, const Output& out, Station& station, const engine::Properties& key);

struct RecordsOptions {
    std::string records;
    bool csv = false;
    std::string serial; // records show SERIAL
};

// Every row, or with a serial the rows of that key.
int recordsList(const Output& out, const RecordsOptions& o);

} // namespace cli
