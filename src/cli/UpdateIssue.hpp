// The issuer's side of field updates, on the record: `update make` (an update file for an issued key) and
// `records receipt` (a key's receipt checked and its new state recorded). Both read the profile's key file of
// the authentication slot; neither needs the key.
#pragma once

#include "cli/Output.hpp"

#include <string>
#include <vector>

namespace cli {

struct UpdateMakeOptions {
    std::string profile; // the profile the key was issued with (its authSlot's key file makes the MAC)
    std::string serial;
    std::string to;                       // a new profile: the key gets what it gives
    std::vector<std::string> setWords;    // ADDRESS=VALUE
    std::vector<std::string> setCounters; // N=VALUE
    std::string productId;
    // The key's licence, signed again with the profile's licence signing key: a new last day (YYYY-MM-DD, or
    // "never"), features, seats; "" keeps what it holds.
    std::string licenceExpires;
    std::string licenceFeatures;
    std::string licenceSeats;
    std::string validUntil; // YYYY-MM-DD, else today and validDays
    int validDays = 30;
    std::string outFolder = ".";
    std::string records;
    std::string station; // "" for the host name
};

struct ReceiptOptions {
    std::string profile;
    std::string file;
    std::string records;
    std::string station;
};

int updateMake(const Output& out, const UpdateMakeOptions& o);
int recordsReceipt(const Output& out, const ReceiptOptions& o);

} // namespace cli
