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
