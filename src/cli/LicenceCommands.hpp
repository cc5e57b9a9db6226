// keravon licence: the issuer's signing key (keygen) and the licence the attached key holds (show), verified
// with the issuer's public key. The private key never leaves the issuer's machine: no command prints it.
#pragma once

#include "cli/Output.hpp"
#include "device/KeyDevice.hpp"
#include "engine/Ed25519.hpp"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

namespace cli {

struct LicenceCommands {
    CLI::App* keygen = nullptr;
    CLI::App* show = nullptr;
    CLI::App* table = nullptr;
    std::string profile;   // table: the profile whose slot's key answers
    int slot = -1;         // table: that slot
    int count = 64;        // table: how many pairs
    std::string output;    // table: the file (.h: a C header, else JSON)
    std::string out;       // keygen: the private key's file; its public key beside it (.pub, .pub.h)
    std::string publicKey; // show: the issuer's public key (a .pub file)
    // The command given that needs no key (keygen, table): its exit code, or nothing.
    std::optional<int> runWithoutKey(const Output& said) const;
    // The command given that reads the key (show): its exit code, or nothing.
    std::optional<int> runWithKey(KeyDevice& device, const Output& said) const;
};

std::unique_ptr<LicenceCommands> addLicenceCommands(CLI::App& app);
// Makes a new signing key: FILE (mode 0600), FILE's public key as FILE.pub (hex) and FILE.pub.h (a C array).
int licenceKeygen(const Output& out, const LicenceCommands& o);
// A table of challenges and the answers a genuine key gives them: the key of a profile's slot enciphers each
// (XTEA, as the key does); written to a new file readable by its owner alone. No key is needed.
int licenceTable(const Output& out, const LicenceCommands& o);
// Decodes the licence of the attached key and, with --public-key, verifies it.
int licenceShow(KeyDevice& device, const Output& out, const LicenceCommands& o);

} // namespace cli
