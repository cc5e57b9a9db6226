// provision and records on the command line: their options, and the calls into the station and the record.
#include "cli/RecordCommands.hpp"
#include "cli/RecordModule.hpp"
#include "device/DeviceLibrary.hpp"
#include "engine/ExitCodes.hpp"
#include "text/Speech.hpp"

#include <string>

namespace cli {

using text::say;

namespace {

struct Commands final : RecordCommands {
    ProvisionOptions provision;
    RecordsOptions records;
    CLI::App* provisionCmd = nullptr;
    CLI::App* recordsCmd = nullptr;
    CLI::App* recordsListCmd = nullptr;
    CLI::App* recordsExportCmd = nullptr;
    CLI::App* recordsShowCmd = nullptr;
    CLI::App* recordsInitCmd = nullptr;
    CLI::App* recordsCheckCmd = nullptr;
    CLI::App* recordsReportCmd = nullptr;
    UpdateMakeOptions updateMake;
    ReceiptOptions receipt;
    CLI::App* updateMakeCmd = nullptr;
    CLI::App* recordsReceiptCmd = nullptr;
    // The record's module, loaded for the first command that uses the record.
    const RecordModule* module = nullptr;
    ~Commands() override
    {
        if (module)
            module->endQt();
    }
    const RecordModule* loaded(const Output& out, int& exitCode)
    {
        std::string error;
        if (!module && (module = loadRecordModule(error)) != nullptr)
            module->startQt(out.global().json, text::language().c_str());
        if (!module)
            exitCode = out.error(exitcode::kRecordsFailed, error);
        return module;
    }

    std::optional<int> runWithoutKey(const Output& out, bool json) override;
    std::optional<int> runWithKey(KeyDevice& device, const Output& out) override;
    bool takesManyKeys() const override { return *provisionCmd && provision.loop; }
};

} // namespace

std::unique_ptr<RecordCommands> addRecordCommands(CLI::App& app)
{
    auto c = std::make_unique<Commands>();
    c->provisionCmd = app.add_subcommand(
        "provision", say(KRV_TEXT("keravon", "Program the attached key from a profile, verify and record it")));
    c->provisionCmd->add_option("PROFILE", c->provision.profile, say(KRV_TEXT("keravon", "The profile (JSON)")))
        ->required();
    c->provisionCmd
        ->add_option(
            "--records", c->provision.records,
            say(KRV_TEXT("keravon", "The record: an SQLite file or postgresql://... (default in the XDG data folder)")))
        ->type_name("WHERE");
    c->provisionCmd->add_option("--station", c->provision.station,
                                say(KRV_TEXT("keravon", "This station's name in the record (default: host name)")));
    c->provisionCmd
        ->add_option("--operator", c->provision.operatorName,
                     say(KRV_TEXT("keravon", "The person at the station, recorded in each row")))
        ->type_name("NAME");
    c->provisionCmd
        ->add_option("--lot", c->provision.lot, say(KRV_TEXT("keravon", "The lot or work order, recorded in each row")))
        ->type_name("LOT");
    c->provisionCmd->add_flag("--reissue", c->provision.reissue,
                              say(KRV_TEXT("keravon", "Program a key already recorded as issued")));
    c->provisionCmd->add_flag(
        "--new-record", c->provision.newRecord,
        say(KRV_TEXT("keravon", "Create the record when it is not there (else a missing record is an error)")));
    c->provisionCmd
        ->add_option("--log", c->provision.log,
                     say(KRV_TEXT("keravon", "Append one JSON line for every key to this file (0600)")))
        ->type_name("FILE");
    c->provisionCmd->add_flag_callback(
        "--no-bell", [commands = c.get()] { commands->provision.bell = false; },
        say(KRV_TEXT("keravon", "With --loop: no bell on a failure")));
    CLI::Option* loopFlag = c->provisionCmd->add_flag(
        "--loop", c->provision.loop,
        say(KRV_TEXT("keravon", "A production line: program each key attached, once, until Ctrl+C")));
    c->provisionCmd
        ->add_option("--settle", c->provision.settleMs,
                     say(KRV_TEXT("keravon",
                                  "With --loop: milliseconds a new key must stay before it is touched (default 500)")))
        ->type_name("MS")
        ->check(CLI::Range(0, 60000).description(""))
        ->needs(loopFlag);
    c->provisionCmd
        ->add_option(
            "--on-result", c->provision.onResult,
            say(KRV_TEXT(
                "keravon",
                "With --loop: run COMMAND (by /bin/sh) after each key, its result as JSON on its standard input")))
        ->type_name("COMMAND")
        ->needs(loopFlag);
    c->provisionCmd
        ->add_option("--on-result-timeout", c->provision.resultSeconds,
                     say(KRV_TEXT("keravon", "End the --on-result command after this many seconds (default 10)")))
        ->type_name("S")
        ->check(CLI::Range(1, 600).description(""))
        ->needs(loopFlag);
    c->provisionCmd
        ->add_flag(
            "--on-result-required", c->provision.resultRequired,
            say(KRV_TEXT("keravon",
                         "Stop the line when the --on-result command fails (else it is said and the line goes on)")))
        ->needs(loopFlag);
    c->provisionCmd
        ->add_option(
            "--stop-after-failures", c->provision.alarms.failuresInARow,
            say(KRV_TEXT("keravon",
                         "With --loop: stop when this many keys failed one after the other (default 3, 0: never)")))
        ->type_name("N")
        ->check(CLI::Range(0, 1000000).description(""))
        ->needs(loopFlag);
    c->provisionCmd
        ->add_option(
            "--min-yield", c->provision.alarms.minYield,
            say(KRV_TEXT(
                "keravon",
                "With --loop: stop when fewer than PERCENT of the last --yield-over keys were issued (0: never, "
                "the default)")))
        ->type_name("PERCENT")
        ->check(CLI::Range(0, 100).description(""))
        ->needs(loopFlag);
    c->provisionCmd
        ->add_option("--yield-over", c->provision.alarms.yieldOver,
                     say(KRV_TEXT("keravon",
                                  "With --min-yield: the yield of this many last keys issued or failed (default 20)")))
        ->type_name("M")
        ->check(CLI::Range(1, 100000).description(""))
        ->needs(loopFlag);
    c->provisionCmd
        ->add_option("--count", c->provision.count, say(KRV_TEXT("keravon", "With --loop: stop after this many keys")))
        ->type_name("N")
        ->check(CLI::Range(1, 1000000).description(""))
        ->needs(loopFlag);
    c->recordsCmd = app.add_subcommand("records", say(KRV_TEXT("keravon", "The record of issued keys")));
    c->recordsCmd->require_subcommand(1);
    c->recordsCmd
        ->add_option("--records", c->records.records,
                     say(KRV_TEXT("keravon", "The record: an SQLite file or postgresql://...")))
        ->type_name("WHERE");
    c->recordsListCmd = c->recordsCmd->add_subcommand("list", say(KRV_TEXT("keravon", "Every recorded key")));
    c->recordsExportCmd =
        c->recordsCmd->add_subcommand("export", say(KRV_TEXT("keravon", "Every recorded key, as CSV (or --json)")));
    c->recordsListCmd->add_flag("--csv", c->records.csv, say(KRV_TEXT("keravon", "As CSV")));
    c->recordsExportCmd->add_flag("--csv", c->records.csv, say(KRV_TEXT("keravon", "As CSV (the default)")));
    c->recordsShowCmd = c->recordsCmd->add_subcommand("show", say(KRV_TEXT("keravon", "The records of one key")));
    c->recordsShowCmd->add_option("SERIAL", c->records.serial, say(KRV_TEXT("keravon", "The key's serial number")))
        ->required();
    c->recordsInitCmd = c->recordsCmd->add_subcommand(
        "init", say(KRV_TEXT("keravon", "Create the record (an SQLite file, or the tables on a server)")));
    c->recordsCheckCmd = c->recordsCmd->add_subcommand(
        "check", say(KRV_TEXT("keravon", "Compare the attached key with its last issued row (a returned key)")));
    c->recordsCheckCmd->add_flag(
        "--integrity", c->records.integrity,
        say(KRV_TEXT("keravon",
                     "Check the record itself instead: every page and index, and its rules (no key needed)")));
    RecordsOptions& r = c->records;
    c->recordsReportCmd = c->recordsCmd->add_subcommand(
        "report", say(KRV_TEXT("keravon",
                               "The record at a glance: one HTML page with charts that opens offline (or JSON, CSV)")));
    c->recordsReportCmd
        ->add_option("-o,--output", r.output, say(KRV_TEXT("keravon", "The file to write (default, or -: stdout)")))
        ->type_name("FILE");
    c->recordsReportCmd->add_option("--format", r.format, say(KRV_TEXT("keravon", "html (the default), json or csv")))
        ->check(CLI::IsMember({"html", "json", "csv"}));
    c->recordsReportCmd->add_option("--profile", r.profile, say(KRV_TEXT("keravon", "Only the keys of this profile")))
        ->type_name("NAME");
    c->recordsReportCmd->add_option("--station", r.station, say(KRV_TEXT("keravon", "Only the keys of this station")))
        ->type_name("NAME");
    c->recordsReportCmd
        ->add_option("--since", r.since,
                     say(KRV_TEXT("keravon", "Only keys started from then on (UTC, YYYY-MM-DD[THH[:MM]])")))
        ->type_name("TIME");
    c->recordsReportCmd
        ->add_option("--until", r.until, say(KRV_TEXT("keravon", "Only keys started up to then, with it (UTC)")))
        ->type_name("TIME");
    c->recordsReceiptCmd = c->recordsCmd->add_subcommand(
        "receipt",
        say(KRV_TEXT("keravon", "Check a key's receipt of a field update, and record the state the key holds now")));
    c->recordsReceiptCmd
        ->add_option("FILE", c->receipt.file, say(KRV_TEXT("keravon", "The receipt (SERIAL-N.keravon-receipt)")))
        ->required();
    c->recordsReceiptCmd
        ->add_option("--profile", c->receipt.profile,
                     say(KRV_TEXT("keravon", "The profile the key was issued with (its authSlot)")))
        ->type_name("FILE")
        ->required();
    c->recordsReceiptCmd->add_option("--station", c->receipt.station,
                                     say(KRV_TEXT("keravon", "This station's name in the record")));

    UpdateMakeOptions& m = c->updateMake;
    c->updateMakeCmd = app.get_subcommand("update")->add_subcommand(
        "make", say(KRV_TEXT("keravon", "Make an update file for an issued key, from what the record says it holds")));
    c->updateMakeCmd->add_option("SERIAL", m.serial, say(KRV_TEXT("keravon", "The key's serial number")))
        ->required()
        ->type_name("N");
    c->updateMakeCmd
        ->add_option("--profile", m.profile,
                     say(KRV_TEXT("keravon", "The profile the key was issued with (its authSlot)")))
        ->type_name("FILE")
        ->required();
    c->updateMakeCmd
        ->add_option("--to", m.to, say(KRV_TEXT("keravon", "A new profile: the key gets what it gives (no key slot)")))
        ->type_name("FILE");
    c->updateMakeCmd
        ->add_option("--set-word", m.setWords,
                     say(KRV_TEXT("keravon", "ADDRESS=VALUE: the word gets VALUE (repeatable)")))
        ->type_name("A=V");
    c->updateMakeCmd
        ->add_option("--set-counter", m.setCounters,
                     say(KRV_TEXT("keravon", "N=VALUE: counter N gets VALUE (repeatable)")))
        ->type_name("N=V");
    c->updateMakeCmd->add_option("--product-id", m.productId, say(KRV_TEXT("keravon", "The key's new product ID")))
        ->type_name("ID");
    c->updateMakeCmd
        ->add_option("--licence-expires", m.licenceExpires,
                     say(KRV_TEXT("keravon", "The licence's new last day (YYYY-MM-DD or never), signed")))
        ->type_name("DAY");
    c->updateMakeCmd
        ->add_option("--licence-features", m.licenceFeatures,
                     say(KRV_TEXT("keravon", "The licence's new features, signed")))
        ->type_name("N");
    c->updateMakeCmd
        ->add_option("--licence-seats", m.licenceSeats, say(KRV_TEXT("keravon", "The licence's new seats, signed")))
        ->type_name("N");
    c->updateMakeCmd
        ->add_option("--valid-until", m.validUntil,
                     say(KRV_TEXT("keravon", "The last day it may be applied (YYYY-MM-DD, UTC)")))
        ->type_name("DAY");
    c->updateMakeCmd
        ->add_option("--valid-days", m.validDays,
                     say(KRV_TEXT("keravon", "Days from today it may be applied (default 30)")))
        ->type_name("N")
        ->check(CLI::Range(0, 3660).description(""));
    c->updateMakeCmd
        ->add_option("--out", m.outFolder, say(KRV_TEXT("keravon", "The folder the update file goes to (default .)")))
        ->type_name("PATH");
    c->updateMakeCmd->add_option("--station", m.station,
                                 say(KRV_TEXT("keravon", "This station's name in the record (default: host name)")));
    c->updateMakeCmd
        ->add_option("--records", m.records, say(KRV_TEXT("keravon", "The record: an SQLite file or postgresql://...")))
        ->type_name("WHERE");
    return c;
}

std::optional<int> Commands::runWithoutKey(const Output& out, bool json)
{
    Commands* c = this;
    // provision and records check work on the key: they are run with it.
    if (*c->provisionCmd || (*c->recordsCheckCmd && !c->records.integrity) || (!*c->recordsCmd && !*c->updateMakeCmd))
        return std::nullopt;
    int exitCode = 0;
    const RecordModule* m = loaded(out, exitCode);
    if (!m)
        return exitCode;
    if (*c->updateMakeCmd)
        return m->updateMake(out, c->updateMake);
    if (*c->recordsReceiptCmd) {
        c->receipt.records = c->records.records;
        return m->recordsReceipt(out, c->receipt);
    }
    if (*c->recordsInitCmd)
        return m->recordsInit(out, c->records);
    if (*c->recordsCheckCmd)
        return m->recordsIntegrity(out, c->records);
    if (*c->recordsReportCmd)
        return m->recordsReport(out, c->records);
    if (*c->recordsListCmd || *c->recordsExportCmd || *c->recordsShowCmd) {
        if (*c->recordsExportCmd && !json)
            c->records.csv = true;
        return m->recordsList(out, c->records); // show has the serial set
    }
    return std::nullopt;
}

// The counterpart for the two commands that need the device. The first test lets only those
// through, so after the check branch what remains is provision.
std::optional<int> Commands::runWithKey(KeyDevice& device, const Output& out)
{
    Commands* c = this;
    if (!*c->recordsCheckCmd && !*c->provisionCmd)
        return std::nullopt;
    int exitCode = 0;
    const RecordModule* m = loaded(out, exitCode);
    if (!m)
        return exitCode;
    if (*c->recordsCheckCmd)
        return m->recordsCheck(device, out, c->records);
    return m->provision(device, out, c->provision);
}

const RecordModule* loadRecordModule(std::string& error)
{
    using Entry = const RecordModule* (*)();
    const auto entry =
        reinterpret_cast<Entry>(ownModuleEntry({KRV_RECORD_MODULE_RELATIVE, KRV_RECORD_MODULE_BUILT},
                                               "keravonRecordModule", "the record's module", "keravon", error));
    return entry ? entry() : nullptr; // kept loaded for the rest of the run
}

} // namespace cli
