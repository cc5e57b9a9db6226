// The commands of `keravon`. Each binds the device library, does its work through the device seam, and
// reports through Output: text for people, one JSON object with --json; errors on stderr.
#include "cli/Commands.hpp"
#include "Version.hpp"

#include "cli/Completion.hpp"
#include "cli/Conformance.hpp"
#include "cli/KeyCommands.hpp"
#include "cli/LicenceCommands.hpp"
#include "cli/Output.hpp"
#include "cli/RecordCommands.hpp"
#include "cli/UpdateApply.hpp"
#include "device/DeviceLibrary.hpp"
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Trace.hpp"
#include "numbers/NumberFormat.hpp"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace cli {

namespace {

using nlohmann::json;

json libraryJson(const DeviceLibrary& device)
{
    return {{"path", device.boundPath()}, {"fileVersion", device.fileVersion()}};
}

std::unique_ptr<DeviceLibrary> bindLibrary(const Global& g, const Output& out, int& exitCode)
{
    std::string error;
    const std::optional<std::string> file = chooseLibrary(g.library, g.simulated, error);
    std::unique_ptr<DeviceLibrary> library = file ? DeviceLibrary::bind(*file, error) : nullptr;
    if (!library)
        exitCode = out.error(exitcode::kNoLibrary, error);
    return library;
}

int info(KeyDevice& device, const DeviceLibrary& library, const Output& out)
{
    uint32_t productId = 0;
    if (const int32_t code = device.readProductId(&productId); code != KeyStatus::Ok)
        return out.deviceError(code, "looking up the key");
    KeyConfig c{};
    if (const int32_t code = device.readConfig(productId, 0, &c); code != KeyStatus::Ok)
        return out.deviceError(code, "reading the configuration");
    const std::string model = keylogic::familyMark(c.HardwareVersion) + keylogic::modelMark(c.TypeCode);
    const json object = {
        {"model", model},
        {"typeCode", c.TypeCode},
        {"serial", c.SerialNumber},
        {"productId", productId},
        {"softwareVersion", keylogic::versionText(c.SoftwareVersion)},
        {"hardwareVersion", keylogic::versionText(c.HardwareVersion)},
        {"memoryWords", c.MemorySize},
        {"counterCount", c.CounterCount},
        {"keySlotCount", c.KeySlotCount},
        {"library", libraryJson(library)},
        {"simulated", device.simulated()},
    };
    std::string text;
    text += "model:            " + model + "\n";
    text += "serial:           " + out.serial(c.SerialNumber) + "\n";
    text += "product ID:       " + out.number(productId) + "\n";
    text += "software version: " + keylogic::versionText(c.SoftwareVersion) + "\n";
    text += "hardware version: " + keylogic::versionText(c.HardwareVersion) + "\n";
    text += "memory:           " + std::to_string(c.MemorySize) + " words\n";
    text += "counters:         " + std::to_string(c.CounterCount) + "\n";
    text += "key slots:        " + std::to_string(c.KeySlotCount) + "\n";
    text += "library:          " + library.boundPath() + " (version " + library.fileVersion() + ")\n";
    text += std::string("simulated:        ") + (device.simulated() ? "true" : "false") + "\n";
    return out.finish(object, text);
}

int conformanceCommand(KeyDevice& device, const DeviceLibrary& library, const Output& out,
                       const conformance::Options& options)
{
    // The destructive checks write like any other command: asked first, or only said with --dry-run.
    if (options.destructive) {
        std::vector<std::string> changes = {"memory, counters and the product ID are written and put back"};
        if (options.slot)
            changes.push_back("key slot " + std::to_string(*options.slot) +
                              " is overwritten with test keys, and its key cannot be put back");
        std::string what = "run the destructive checks: " + changes[0];
        for (size_t i = 1; i < changes.size(); ++i)
            what += "; " + changes[i];
        if (out.global().dryRun) {
            return out.finish(json{{"dryRun", true}, {"wouldChange", changes}, {"library", libraryJson(library)}},
                              "would " + what + "; nothing was written\n");
        }
        if (const int refused = out.confirm(what); refused != 0)
            return refused;
    }
    conformance::Options held = options;
    if (options.destructive)
        held.serial = out.global().expectedSerial;
    const std::vector<conformance::Check> checks = conformance::run(device, held);
    int swapped = 0;
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    json list = json::array();
    std::string text;
    for (const conformance::Check& c : checks) {
        if (c.name == conformance::kSameKey && c.verdict == conformance::Verdict::Failed)
            swapped = out.error(exitcode::kRefused, c.detail);
        passed += c.verdict == conformance::Verdict::Passed;
        failed += c.verdict == conformance::Verdict::Failed;
        skipped += c.verdict == conformance::Verdict::Skipped;
        const std::string verdict = conformance::verdictName(c.verdict);
        json item = {{"name", c.name}, {"result", verdict}};
        if (!c.detail.empty())
            item["detail"] = c.detail;
        list.push_back(item);
        text +=
            verdict + std::string(8 - verdict.size(), ' ') + c.name + (c.detail.empty() ? "" : ": " + c.detail) + "\n";
    }
    text += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed" +
            (skipped ? ", " + std::to_string(skipped) + " skipped" : "") + "\n";
    const json object = {{"library", libraryJson(library)},
                         {"destructive", options.destructive},
                         {"checks", list},
                         {"passed", passed},
                         {"failed", failed},
                         {"skipped", skipped}};
    return out.finish(object, text, swapped ? swapped : failed == 0 ? exitcode::kSuccess : exitcode::kChecksFailed);
}

// A parser's message with every long number of the command line replaced by its position: a key word typed
// in the wrong place ("The following arguments were not expected: 0xD6E7F809 ...") must not come back on
// the screen or in a log.
std::string withoutNumbersGiven(std::string message, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t digits = arg.size() - (arg.rfind("0x", 0) == 0 || arg.rfind("0X", 0) == 0 ? 2 : 0);
        bool number = digits >= 5;
        for (size_t c = arg.size() - digits; number && c < arg.size(); ++c)
            number = std::isxdigit(static_cast<unsigned char>(arg[c])) != 0;
        if (!number)
            continue;
        const std::string place = "(argument " + std::to_string(i) + ")";
        for (size_t at; (at = message.find(arg)) != std::string::npos;)
            message.replace(at, arg.size(), place);
    }
    return message;
}

// Whether the attached key has the serial given with --expect-serial: 0, or the exit code with the error said.
int expectedKey(KeyDevice& device, const Output& out)
{
    const engine::Properties key = engine::readProperties(device);
    if (!key.ok())
        return out.deviceError(key.code, key.lookedUp ? "reading the configuration" : "looking up the key");
    return out.otherThanExpected(key.config.SerialNumber);
}

// A slot number: a whole number from 0 (the key says how many it has).
const CLI::Validator kSlotNumber(
    [](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 9 &&
                            std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
        return digits ? std::string() : "a slot number (0, 1, 2, ...) is expected";
    },
    "SLOT");

const char* const kGlobalOptions =
    "Options of keravon that apply here too: --json, --hex, --lang en|de, "
    "--library PATH, --simulated; for a write --yes, --dry-run, --no-verify, --expect-serial N.";

// The number of single-character edits between two words, for "did you mean".
size_t distance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The nearest of `names` to `word`, when it is near enough to be a typing slip.
std::string nearest(const std::string& word, const std::vector<std::string>& names)
{
    std::string best;
    size_t bestDistance = 3;
    for (const std::string& name : names) {
        if (const size_t d = distance(word, name); d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<std::string> subcommandNames(const CLI::App& cmd)
{
    std::vector<std::string> names;
    for (const CLI::App* sub : cmd.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// "; did you mean --format?" for a long option near one of this level's or of those above it, else "".
std::string nearestOption(const CLI::App& level, const std::string& name)
{
    if (name.rfind("--", 0) != 0)
        return {};
    std::vector<std::string> names;
    for (const CLI::App* owner = &level; owner; owner = owner->get_parent()) {
        for (const CLI::Option* o : owner->get_options()) {
            for (const std::string& n : o->get_lnames())
                names.push_back("--" + n);
        }
    }
    const std::string near = nearest(name, names);
    return near.empty() ? std::string() : "; did you mean " + near + "?";
}

// An option word: one of this level's or of those above it is passed over, with its value when it takes
// one (an option's value is not a command word; i moves past it); another is said.
std::string passOption(CLI::App& level, const std::string& path, const std::string& arg, int& i)
{
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = nullptr;
    for (CLI::App* owner = &level; owner && !option; owner = owner->get_parent())
        option = owner->get_option_no_throw(name);
    if (!option && name != "--help" && name != "-h" && name != "--version")
        return name + " is not an option of " + path + nearestOption(level, name) + " (" + path +
               " --help lists its options; a command's own options go after it)";
    if (option && option->get_expected_min() > 0 && arg.find('=') == std::string::npos)
        ++i;
    return {};
}

// A command word that is no command of its level ("keravon memroy read"), named with the nearest one; ""
// when the command words are all known (or there is none, which the parser then says).
std::string unknownCommand(CLI::App& app, int argc, char** argv)
{
    CLI::App* level = &app;
    std::string path = "keravon";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        if (!arg.empty() && arg[0] == '-') {
            if (const std::string unknown = passOption(*level, path, arg, i); !unknown.empty())
                return unknown;
            continue;
        }
        const std::vector<std::string> names = subcommandNames(*level);
        if (names.empty())
            return {};
        if (std::find(names.begin(), names.end(), arg) == names.end()) {
            if (arg.size() > 40 || arg.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") != std::string::npos)
                return "'" + path + "' has no such command (" + path + " --help lists them)";
            const std::string near = nearest(arg, names);
            return "'" + arg + "' is not a command of " + path +
                   (near.empty() ? "" : "; did you mean '" + near + "'?") + " (" + path + " --help lists them)";
        }
        level = level->get_subcommand(arg);
        path += " " + arg;
        if (level->get_subcommands([](const CLI::App*) { return true; }).empty())
            return {};
    }
    return {};
}

// The deepest command the parser took, and its path ("keravon memory read").
const CLI::App& deepest(const CLI::App& app)
{
    const CLI::App* cmd = &app;
    for (;;) {
        const std::vector<const CLI::App*> parsed = cmd->get_subcommands([](const CLI::App* c) { return c->parsed(); });
        if (parsed.empty())
            return *cmd;
        cmd = parsed.front();
    }
}
std::string pathOf(const CLI::App& cmd)
{
    return cmd.get_parent() ? pathOf(*cmd.get_parent()) + " " + cmd.get_name() : std::string("keravon");
}

// Arguments the command does not take: an option is named with the command whose help lists the right ones;
// other words by their position only (a key word may be among them).
std::string extrasMessage(CLI::App& app, int argc, char** argv, const CLI::ExtrasError& e)
{
    const CLI::App& cmd = deepest(app);
    const std::string path = pathOf(cmd);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() > 1 && arg[0] == '-' && std::string(e.what()).find(arg) != std::string::npos &&
            arg.find_first_of("0123456789") == std::string::npos)
            return arg + " is not an option of " + path + nearestOption(cmd, arg.substr(0, arg.find('='))) + " (" +
                   path + " --help lists its options)";
    }
    return withoutNumbersGiven(e.what(), argc, argv) + " (" + path + " --help)";
}

// The device the commands talk to: the library, or a trace of its calls when --trace or KRV_TRACE asks for
// one (kept in `traced`); nullptr with `exitCode` set when the trace cannot be opened.
KeyDevice* deviceToUse(DeviceLibrary& library, std::unique_ptr<trace::TracedDevice>& traced, const Global& g,
                       const Output& out, int& exitCode)
{
    const std::string file = trace::traceFile(g.trace);
    if (file.empty())
        return &library;
    std::string error;
    traced = trace::TracedDevice::open(library, file, std::string("keravon ") + krv::kVersion, error);
    if (!traced)
        exitCode = out.error(exitcode::kOutputFailed, error);
    return traced.get();
}

// The right key before anything else: a command given the serial it is meant for touches no other key. 0,
// or the exit code of the refusal.
int theNamedKey(KeyDevice& device, const Output& out, const Global& g, const RecordCommands* recordCommands)
{
    if (!g.expectedSerial)
        return 0;
    if (recordCommands && recordCommands->takesManyKeys())
        return out.error(exitcode::kUsage, "--expect-serial names one key; a production line (--loop) takes many");
    return expectedKey(device, out);
}

// One example of each command, as its help shows it; a group's is one of its commands'.
const std::map<std::string, std::string>& examples()
{
    static const std::map<std::string, std::string> kExamples = {
        {"keravon", "keravon --simulated info"},
        {"keravon info", "keravon --json info"},
        {"keravon conformance", "keravon conformance --library /opt/vendor/lib/libKrvW32.so.1"},
        {"keravon memory", "keravon memory read -o memory.json"},
        {"keravon memory read", "keravon memory read -o memory.json"},
        {"keravon memory write", "keravon --expect-serial 10000001 memory write memory.json --yes"},
        {"keravon counters", "keravon counters read -o counters.json"},
        {"keravon counters read", "keravon counters read -o counters.json"},
        {"keravon counters write", "keravon counters write --set 3=100 --yes"},
        {"keravon product-id", "keravon product-id set 0x1234 --yes"},
        {"keravon product-id set", "keravon product-id set 0x1234 --yes"},
        {"keravon key", "keravon key generate --out customer.key --slot 1 --yes"},
        {"keravon key write", "keravon key write --slot 1 --key-file customer.key --yes"},
        {"keravon key generate", "keravon key generate --out customer.key --slot 1 --yes"},
        {"keravon encrypt", "keravon encrypt --slot 1 0x01234567 0x89abcdef"},
        {"keravon decrypt", "keravon decrypt --slot 1 0x01234567 0x89abcdef"},
        {"keravon completion", "keravon completion bash > ~/.local/share/bash-completion/completions/keravon"},
        {"keravon backup", "keravon backup -o bench-key.json"},
        {"keravon restore", "keravon --expect-serial 10000001 restore bench-key.json --yes"},
        {"keravon check-value", "keravon check-value --slot 1"},
        {"keravon licence", "keravon licence show --public-key licence.key.pub"},
        {"keravon licence keygen", "keravon licence keygen --out licence.key"},
        {"keravon licence show", "keravon licence show --public-key licence.key.pub"},
        {"keravon licence table", "keravon licence table --profile product-l.json --slot 1 --count 64 -o challenges.h"},
        {"keravon update", "keravon --simulated update apply 9001-1.keravon-update --yes"},
        {"keravon update apply", "keravon --simulated update apply 9001-1.keravon-update --yes"},
        {"keravon update make",
         "keravon update make 9001 --profile product-a.json --records issued.sqlite --set-counter 2=70"},
        {"keravon provision", "keravon provision product-a.json --records issued.sqlite --loop --yes"},
        {"keravon records", "keravon records --records issued.sqlite list"},
        {"keravon records list", "keravon records --records issued.sqlite list"},
        {"keravon records export", "keravon records --records issued.sqlite export > issued.csv"},
        {"keravon records show", "keravon records --records issued.sqlite show 501"},
        {"keravon records init", "keravon records --records issued.sqlite init"},
        {"keravon records check", "keravon records --records issued.sqlite check"},
        {"keravon records report", "keravon records --records issued.sqlite report -o report.html"},
        {"keravon records receipt",
         "keravon records --records issued.sqlite receipt --profile product-a.json 9001-1.keravon-receipt"},
    };
    return kExamples;
}

// A command's help ends with an example of it and where the whole story is.
std::string footerOf(const CLI::App& cmd)
{
    const auto example = examples().find(pathOf(cmd));
    const std::string shown = example == examples().end() ? std::string() : "Example: " + example->second + "\n";
    return shown + "See keravon(1) (man keravon) for every command.";
}

// Every subcommand's help names the options that apply to it from the top, one example and the manual page.
void addFooters(CLI::App& cmd)
{
    for (CLI::App* sub : cmd.get_subcommands([](const CLI::App*) { return true; })) {
        sub->footer(footerOf(*sub) + "\n" + kGlobalOptions);
        addFooters(*sub);
    }
}

// Parses the command line; when it ends there (help, the version, a mistake said), the exit code.
std::optional<int> parseOrSay(CLI::App& app, int argc, char** argv, Global& g)
{
    if (const std::string unknown = unknownCommand(app, argc, argv); !unknown.empty()) {
        for (int i = 1; i < argc; ++i)
            g.json = g.json || std::string(argv[i]) == "--json"; // the error in the form asked for
        return Output(g).error(exitcode::kUsage, unknown);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ExtrasError& e) {
        return Output(g).error(exitcode::kUsage, extrasMessage(app, argc, argv, e));
    } catch (const CLI::ArgumentMismatch& e) {
        // A block of the cipher is two words: said so, with the command's own help (its words are not repeated).
        const std::string what = e.what();
        if (what.rfind("WORDS:", 0) == 0)
            return Output(g).error(exitcode::kUsage,
                                   "a block is two words, WORD0 WORD1 (" + pathOf(deepest(app)) + " --help)");
        return Output(g).error(exitcode::kUsage, withoutNumbersGiven(what, argc, argv) + " (keravon --help)");
    } catch (const CLI::ParseError& e) {
        return Output(g).error(exitcode::kUsage, withoutNumbersGiven(e.what(), argc, argv) + " (keravon --help)");
    }
    return std::nullopt;
}

// Given is given: an empty or padded serial (an unset variable in a script) is refused, never taken as "any
// key". 0, or the exit code of the refusal.
int takeExpectedSerial(const Output& out, Global& g)
{
    const bool padded = g.expectSerial.find_first_of(" \t\r\n\v\f") != std::string::npos;
    const auto expected = padded ? std::nullopt : out.scanSerial(g.expectSerial);
    if (!expected)
        return out.error(exitcode::kUsage, "--expect-serial takes a serial number (keravon info shows the key's)");
    g.expectedSerial = static_cast<uint32_t>(*expected);
    return 0;
}

// A new signing key, a challenge table, or a new key file alone (`keyFileAlone`), needs no key: its exit code,
// or nothing.
std::optional<int> runWithoutKey(const Output& out, const LicenceCommands& licence, bool keyFileAlone,
                                 const SlotOptions& slots)
{
    if (*licence.keygen)
        return licenceKeygen(out, licence);
    if (*licence.table)
        return licenceTable(out, licence);
    if (keyFileAlone)
        return keyGenerate(nullptr, out, slots);
    return std::nullopt;
}

} // namespace

int run(int argc, char** argv)
{
    CLI::App app{"keravon: inspect and program the attached Keravon key."};
    app.set_version_flag("--version", std::string("keravon ") + krv::kVersion);
    app.require_subcommand(1);
    app.fallthrough();
    Global g;
    app.add_flag("--json", g.json, "Print one JSON object on stdout (errors as JSON on stderr)");
    app.add_flag("--hex", g.hex, "Print values in hexadecimal, and read the values given here as hexadecimal");
    app.add_option("--lang", g.lang, "Language of the key's texts: en or de (default from the environment)")
        ->check(CLI::IsMember({"en", "de"}));
    app.add_option("--library", g.library, "Bind the device library at PATH (else KRV_LIBRARY, else by name)")
        ->type_name("PATH");
    app.add_flag("--simulated", g.simulated, "Use the simulated key");
    app.add_flag("-y,--yes", g.yes, "Write without asking");
    app.add_flag("--dry-run", g.dryRun, "Say what a write would write, and write nothing");
    app.add_flag("--no-verify", g.noVerify, "Do not read back what was written");
    app.add_option("--trace", g.trace,
                   "Append every device call to FILE, one JSON line each, no key words (else KRV_TRACE)")
        ->type_name("FILE");
    CLI::Option* expectOption =
        app.add_option("--expect-serial", g.expectSerial,
                       "Touch the key only when the attached one has this serial (see keravon info)")
            ->type_name("N");

    CLI::App* infoCmd = app.add_subcommand("info", "The attached key's properties and the library bound");
    conformance::Options checks;
    CLI::App* conformanceCmd =
        app.add_subcommand("conformance", "Check that the device library behaves as the tool relies on");
    conformanceCmd->add_flag("--destructive", checks.destructive,
                             "Also check writes (memory, counters, product ID); what is changed is put back");
    int slot = -1;
    CLI::Option* slotOption =
        conformanceCmd->add_option("--slot", slot, "A key slot that the destructive checks may overwrite");

    ImageOptions image;
    const auto formatOption = [&image](CLI::App* cmd) {
        cmd->add_option("--format", image.format, "json, hex or csv (default: by the file's name, else json)")
            ->check(CLI::IsMember({"json", "hex", "csv"}));
    };
    CLI::App* memoryCmd = app.add_subcommand("memory", "Read or write the data memory");
    memoryCmd->require_subcommand(1);
    CLI::App* memoryRead = memoryCmd->add_subcommand("read", "Read the whole memory into a file or onto stdout");
    memoryRead->add_option("-o,--output", image.file, "The image file to write (default, or -: stdout)")
        ->type_name("FILE");
    formatOption(memoryRead);
    CLI::App* memoryWrite = memoryCmd->add_subcommand("write", "Write a memory image file to the key");
    memoryWrite->add_option("FILE", image.file, "The memory image")->required();
    formatOption(memoryWrite);
    memoryWrite->add_flag("--all-blocks", image.allBlocks, "Write every block, not only those that differ");
    memoryWrite->add_flag("--any-key", image.anyKey, "Write an image read from a key with another serial");

    CLI::App* countersCmd = app.add_subcommand("counters", "Read or write the counters");
    countersCmd->require_subcommand(1);
    CLI::App* countersRead = countersCmd->add_subcommand("read", "Read every counter into a file or onto stdout");
    countersRead->add_option("-o,--output", image.file, "The counter file to write (default, or -: stdout)")
        ->type_name("FILE");
    formatOption(countersRead);
    CLI::App* countersWrite =
        countersCmd->add_subcommand("write", "Write a counter file, or single counters, to the key");
    countersWrite->add_option("FILE", image.file, "The counter file");
    countersWrite->add_option("--set", image.sets, "N=VALUE: counter N gets VALUE (repeatable)");
    formatOption(countersWrite);
    countersWrite->add_flag("--any-key", image.anyKey, "Write a file read from a key with another serial");

    std::string newId;
    CLI::App* productIdCmd = app.add_subcommand("product-id", "Change the key's product ID");
    productIdCmd->require_subcommand(1);
    CLI::App* productIdSetCmd = productIdCmd->add_subcommand("set", "Give the key a new product ID");
    productIdSetCmd->add_option("ID", newId, "The new product ID, 0 to 65535")->required();

    SlotOptions slots;
    CLI::App* keyCmd = app.add_subcommand("key", "Write keys into key slots");
    keyCmd->require_subcommand(1);
    CLI::App* keyWriteCmd = keyCmd->add_subcommand("write", "Write the key of a key file into a slot");
    keyWriteCmd->add_option("--slot", slots.slot, "The key slot")->required()->check(kSlotNumber);
    keyWriteCmd->add_option("--key-file", slots.keyFile, "A file of four words, readable by you alone");
    keyWriteCmd->add_flag("--key-stdin", slots.keyStdin, "Read the four words from standard input");
    CLI::App* keyGenerateCmd = keyCmd->add_subcommand("generate", "Make a new random key in a new file");
    keyGenerateCmd->add_option("--out", slots.out, "The new key file (mode 0600)")->required();
    CLI::Option* generateSlot =
        keyGenerateCmd->add_option("--slot", slots.slot, "Also write it into this slot")->check(kSlotNumber);

    CLI::App* encryptCmd = app.add_subcommand("encrypt", "Let the key encrypt one 64-bit block");
    CLI::App* decryptCmd = app.add_subcommand("decrypt", "Let the key decrypt one 64-bit block");
    for (CLI::App* cmd : {encryptCmd, decryptCmd}) {
        cmd->add_option("--slot", slots.slot, "The key slot")->required()->check(kSlotNumber);
        cmd->add_option("WORDS", slots.words, "WORD0 WORD1")->required()->expected(2);
    }
    std::string shell;
    CLI::App* completionCmd =
        app.add_subcommand("completion", "Print the shell completion script for bash, zsh or fish");
    completionCmd->add_option("SHELL", shell, "bash, zsh or fish")
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    ImageOptions backupOptions;
    CLI::App* backupCmd =
        app.add_subcommand("backup", "The whole key (product ID, memory, counters) into one file; no key slot");
    backupCmd->add_option("-o,--output", backupOptions.file, "The backup file (default, or -: stdout)")
        ->type_name("FILE");
    CLI::App* restoreCmd = app.add_subcommand("restore", "Write a backup back to its key, and read it all back");
    restoreCmd->add_option("FILE", backupOptions.file, "The backup file")->required();
    CLI::App* checkCmd = app.add_subcommand("check-value", "The check value of the key in a slot");
    checkCmd->add_option("--slot", slots.slot, "The key slot")->required()->check(kSlotNumber);

    std::string updateFile;
    CLI::App* updateCmd = app.add_subcommand("update", "Field updates of an issued key (docs/updates.md)");
    updateCmd->require_subcommand(1);
    CLI::App* updateApplyCmd = updateCmd->add_subcommand(
        "apply", "Apply an update file to the attached key, and write the key's receipt beside it");
    updateApplyCmd->add_option("FILE", updateFile, "The update (SERIAL-N.keravon-update)")->required();

    const std::unique_ptr<LicenceCommands> licence = addLicenceCommands(app);
    const std::unique_ptr<RecordCommands> recordCommands = addRecordCommands(app);

    app.footer(footerOf(app));
    addFooters(app);
    if (const std::optional<int> ended = parseOrSay(app, argc, argv, g))
        return *ended;
    Output out(g);
    if (expectOption->count()) {
        if (const int refused = takeExpectedSerial(out, g); refused != 0)
            return refused;
    }
    if (slotOption->count() && !checks.destructive)
        return out.error(exitcode::kUsage, "--slot needs --destructive");
    if (slotOption->count())
        checks.slot = slot;

    if (*completionCmd) {
        std::cout << completionScript(app, shell) << std::flush;
        return std::cout ? exitcode::kSuccess : exitcode::kOutputFailed;
    }
    if (recordCommands) {
        if (const std::optional<int> done = recordCommands->runWithoutKey(out, g.json))
            return *done;
    }
    if (const std::optional<int> done = runWithoutKey(out, *licence, *keyGenerateCmd && !generateSlot->count(), slots))
        return *done;
    int exitCode = 0;
    std::unique_ptr<DeviceLibrary> library = bindLibrary(g, out, exitCode);
    if (!library)
        return exitCode;
    // With a trace asked for, every call goes through it.
    std::unique_ptr<trace::TracedDevice> traced;
    KeyDevice* const device = deviceToUse(*library, traced, g, out, exitCode);
    if (!device)
        return exitCode;
    if (const int refused = theNamedKey(*device, out, g, recordCommands.get()); refused != 0)
        return refused;
    // The commands that talk to the key, each with what it runs.
    const std::array<std::pair<const CLI::App*, std::function<int()>>, 16> byKey = {{
        {infoCmd, [&] { return info(*device, *library, out); }},
        {conformanceCmd, [&] { return conformanceCommand(*device, *library, out, checks); }},
        {memoryRead, [&] { return cli::memoryRead(*device, out, image); }},
        {memoryWrite, [&] { return cli::memoryWrite(*device, out, image); }},
        {countersRead, [&] { return cli::countersRead(*device, out, image); }},
        {countersWrite, [&] { return cli::countersWrite(*device, out, image); }},
        {productIdSetCmd, [&] { return productIdSet(*device, out, newId); }},
        {keyWriteCmd, [&] { return keyWrite(*device, out, slots); }},
        {keyGenerateCmd, [&] { return keyGenerate(device, out, slots); }},
        {encryptCmd, [&] { return cipher(*device, out, slots, 0); }},
        {decryptCmd, [&] { return cipher(*device, out, slots, 1); }},
        {checkCmd, [&] { return checkValue(*device, out, slots); }},
        {backupCmd, [&] { return backupKey(*device, out, backupOptions); }},
        {restoreCmd, [&] { return restoreKey(*device, out, backupOptions); }},
        {updateApplyCmd, [&] { return updateApply(*device, out, updateFile); }},
        {licence->show, [&] { return licenceShow(*device, out, *licence); }},
    }};
    for (const auto& [cmd, command] : byKey) {
        if (cmd->parsed())
            return command();
    }
    if (recordCommands) {
        if (const std::optional<int> done = recordCommands->runWithKey(*device, out))
            return *done;
    }
    return out.error(exitcode::kUsage, "no command (keravon --help)");
}

} // namespace cli
