// The record's commands live in a module of their own, libkeravon-record.so, with Qt SQL and everything the
// record needs: keravon loads it only for a command that uses the record (provision, records, update make),
// so that the commands which only talk to the key start without Qt. The module is found in its private folder
// beside the installed program (PREFIX/lib/keravon-manager/record/), else where it was built.
#pragma once

#include "cli/Output.hpp"
#include "cli/Provision.hpp"
#include "cli/UpdateIssue.hpp"
#include "device/KeyDevice.hpp"

#include <string>

namespace cli {

struct RecordModule {
    // Makes Qt's application object the SQL drivers need, takes Qt's messages (none under --json), and speaks
    // the program's `language` (a code of text::languages(): the module says its texts itself).
    void (*startQt)(bool json, const char* language);
    // Ends it, before the program returns from main (not among the statics that exit destroys).
    void (*endQt)();
    int (*provision)(KeyDevice& device, const Output& out, const ProvisionOptions& o);
    int (*recordsList)(const Output& out, const RecordsOptions& o);
    int (*recordsInit)(const Output& out, const RecordsOptions& o);
    int (*recordsReport)(const Output& out, const RecordsOptions& o);
    int (*recordsCheck)(KeyDevice& device, const Output& out, const RecordsOptions& o);
    int (*recordsIntegrity)(const Output& out, const RecordsOptions& o);
    int (*updateMake)(const Output& out, const UpdateMakeOptions& o);
    int (*recordsReceipt)(const Output& out, const ReceiptOptions& o);
};

// The module's functions, loaded once; nullptr with `error` said when it cannot be loaded.
const RecordModule* loadRecordModule(std::string& error);

} // namespace cli

// The module's one export.
extern "C" const cli::RecordModule* keravonRecordModule();
