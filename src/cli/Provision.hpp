// `keravon provision PROFILE` and `keravon records`: programming a key from a profile, verifying all of it,
// and recording the result; listing and showing what was recorded.
#pragma once

#include "KeyDevice.hpp"
#include "Output.hpp"

#include <string>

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

struct RecordsOptions {
    std::string records;
    bool csv = false;
    std::string serial; // records show SERIAL
};

// Every row, or with a serial the rows of that key.
int recordsList(const Output& out, const RecordsOptions& o);

} // namespace cli
