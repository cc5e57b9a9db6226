// The commands of `keravon`. Each binds the device library, does its work through the device seam, and
// reports through Output: text for people, one JSON object with --json; errors on stderr.
#include "cli/Commands.hpp"
#include "Version.hpp"

#include "cli/Completion.hpp"
#include "cli/DeviceCommands.hpp"
#include "cli/KeyCommands.hpp"
#include "cli/LicenceCommands.hpp"
#include "cli/Output.hpp"
#include "cli/RecordCommands.hpp"
#include "cli/UpdateApply.hpp"
#include "device/DeviceLibrary.hpp"
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/Trace.hpp"
#include "text/Speech.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace cli {

using text::say;

namespace {

// Returns null on failure, and only then sets exitCode. The error text comes from choosing the
// file or from binding it, whichever failed, so the caller needs just one null check and returns
// exitCode.
std::unique_ptr<DeviceLibrary> bindLibrary(const Global& g, const Output& out, int& exitCode)
{
    std::string error;
    const std::optional<std::string> file = chooseLibrary(g.library, g.simulated, error);
    std::unique_ptr<DeviceLibrary> library = file ? DeviceLibrary::bind(*file, error) : nullptr;
    if (!library)
        exitCode = out.error(exitcode::kNoLibrary, error);
    return library;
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
        const std::string place = say(KRV_TEXT("keravon", "(argument %1)"), {std::to_string(i)});
        for (size_t at; (at = message.find(arg)) != std::string::npos;)
            message.replace(at, arg.size(), place);
    }
    return message;
}

// Whether the attached key has the serial given with --expect-serial: 0, or the exit code with the error said.
int expectedKey(KeyDevice& device, const Output& out)
{
    engine::Properties key;
    return openKey(device, out, key, false);
}

// The number of single-character edits between two words, for "did you mean".
size_t distance(const std::string& a, const std::string& b)
{
    // Keeps a single row of the edit-distance table. After round i, row[j] is the number of edits
    // from the first i letters of a to the first j letters of b; it starts as 0, 1, 2, ..., the
    // cost of inserting j letters.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // The value up and to the left is overwritten as the row is filled, so it is carried along
        // in diagonal, with above saving the next one before row[j] changes.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // The cheapest of dropping a letter, adding one, or replacing one, which is free when
            // both letters agree. Two swapped letters count as two edits: "memroy" is 2 away from
            // "memory".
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
    // Starting at 3 with a strict comparison lets only names at most two edits away through, and
    // on a tie the earlier name stays. With none that near the result is empty, which the callers
    // take as nothing to suggest.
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
    // The filter that accepts everything is needed: without a filter, get_subcommands returns only
    // the commands already parsed, and this list is also used before parsing.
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
    return near.empty() ? std::string() : say(KRV_TEXT("keravon", "; did you mean %1?"), {near});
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
        return say(KRV_TEXT("keravon", "%1 is not an option of %2%3 (%2 --help lists its options; a command's own "
                                       "options go after it)"),
                   {name, path, nearestOption(level, name)});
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
                return say(KRV_TEXT("keravon", "'%1' has no such command (%1 --help lists them)"), {path});
            const std::string near = nearest(arg, names);
            return near.empty()
                       ? say(KRV_TEXT("keravon", "'%1' is not a command of %2 (%2 --help lists them)"), {arg, path})
                       : say(KRV_TEXT("keravon", "'%1' is not a command of %2; did you mean '%3'? (%2 --help "
                                                 "lists them)"),
                             {arg, path, near});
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
    // Follows the parsed flags, so it is of use only after parse() has run, even if that failed.
    // When no subcommand was taken it returns the app itself.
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
    // The recursion ends at the app without a parent, which is written as "keravon" however the
    // program was started.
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
            return say(KRV_TEXT("keravon", "%1 is not an option of %2%3 (%2 --help lists its options)"),
                       {arg, path, nearestOption(cmd, arg.substr(0, arg.find('=')))});
    }
    return say(KRV_TEXT("keravon", "%1 (%2 --help)"), {withoutNumbersGiven(e.what(), argc, argv), path});
}

// The device the commands talk to: the library, or a trace of its calls when --trace or KRV_TRACE asks for
// one (kept in `traced`); nullptr with `exitCode` set when the trace cannot be opened.
KeyDevice* deviceToUse(DeviceLibrary& library, std::unique_ptr<trace::TracedDevice>& traced, const Global& g,
                       const Output& out, int& exitCode)
{
    // The pointer returned refers to the caller's library or to the object placed in traced, so
    // both must outlive its use. An empty file name means no trace, and the library is used as it
    // is.
    const std::string file = trace::traceFile(g.trace);
    if (file.empty())
        return &library;
    std::string error;
    traced = trace::TracedDevice::open(library, file, std::string("keravon ") + krv::kVersion, error);
    // A trace that fails to open leaves traced empty, so the return below yields nullptr and the
    // caller ends with the code set here, instead of going on without the trace.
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
        return out.error(
            exitcode::kUsage,
            say(KRV_TEXT("keravon", "--expect-serial names one key; a production line (--loop) takes many")));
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
    const std::string shown =
        example == examples().end() ? std::string() : say(KRV_TEXT("keravon", "Example: %1"), {example->second}) + "\n";
    return shown + say(KRV_TEXT("keravon", "See keravon(1) (man keravon) for every command."));
}

// What every subcommand's help says alike: the options that apply to it from the top, and the names of its
// groups of commands and of options, in the language spoken.
struct CommonHelp {
    std::string globalOptions =
        say(KRV_TEXT("keravon", "Options of keravon that apply here too: --json, --hex, --lang en|de, "
                                "--library PATH, --simulated; for a write --yes, --dry-run, --no-verify, "
                                "--expect-serial N."));
    std::string subcommands = say(KRV_TEXT("keravon", "Subcommands"));
    std::string options = say(KRV_TEXT("keravon", "Options"));
};

// Every subcommand's help names the options that apply to it from the top, one example and the manual page.
void addFooters(CLI::App& cmd, const CommonHelp& common)
{
    for (CLI::App* sub : cmd.get_subcommands([](const CLI::App*) { return true; })) {
        sub->footer(footerOf(*sub) + "\n" + common.globalOptions);
        sub->group(common.subcommands);
        // The help flag each command makes for itself is in CLI11's own group.
        for (CLI::Option* o : sub->get_options()) {
            if (o->get_group() == "Options")
                o->group(common.options);
        }
        addFooters(*sub, common);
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
            return Output(g).error(
                exitcode::kUsage,
                say(KRV_TEXT("keravon", "a block is two words, WORD0 WORD1 (%1 --help)"), {pathOf(deepest(app))}));
        return Output(g).error(
            exitcode::kUsage, say(KRV_TEXT("keravon", "%1 (keravon --help)"), {withoutNumbersGiven(what, argc, argv)}));
    } catch (const CLI::ParseError& e) {
        return Output(g).error(exitcode::kUsage, say(KRV_TEXT("keravon", "%1 (keravon --help)"),
                                                     {withoutNumbersGiven(e.what(), argc, argv)}));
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
        return out.error(
            exitcode::kUsage,
            say(KRV_TEXT("keravon", "--expect-serial takes a serial number (keravon info shows the key's)")));
    g.expectedSerial = static_cast<uint32_t>(*expected);
    return 0;
}

// The options of keravon itself, for every command; the option --expect-serial.
CLI::Option* addGlobalOptions(CLI::App& app, Global& g)
{
    app.add_flag("--json", g.json,
                 say(KRV_TEXT("keravon", "Print one JSON object on stdout (errors as JSON on stderr)")));
    app.add_flag(
        "--hex", g.hex,
        say(KRV_TEXT("keravon", "Print values in hexadecimal, and read the values given here as hexadecimal")));
    const std::vector<std::string> languages = text::languages();
    std::string named = languages.front();
    for (size_t i = 1; i < languages.size(); ++i)
        named = say(i + 1 == languages.size() ? KRV_TEXT("keravon", "%1 or %2") : KRV_TEXT("keravon", "%1, %2"),
                    {named, languages[i]});
    app.add_option("--lang", g.lang,
                   say(KRV_TEXT("keravon", "Language of the key's texts: %1 (default from the environment)"), {named}))
        ->check(CLI::IsMember(languages));
    app.add_option("--library", g.library,
                   say(KRV_TEXT("keravon", "Bind the device library at PATH (else KRV_LIBRARY, else by name)")))
        ->type_name("PATH");
    app.add_flag("--simulated", g.simulated, say(KRV_TEXT("keravon", "Use the simulated key")));
    app.add_flag("-y,--yes", g.yes, say(KRV_TEXT("keravon", "Write without asking")));
    app.add_flag("--dry-run", g.dryRun, say(KRV_TEXT("keravon", "Say what a write would write, and write nothing")));
    app.add_flag("--no-verify", g.noVerify, say(KRV_TEXT("keravon", "Do not read back what was written")));
    app.add_option("--trace", g.trace,
                   say(KRV_TEXT("keravon",
                                "Append every device call to FILE, one JSON line each, no key words (else KRV_TRACE)")))
        ->type_name("FILE");
    return app
        .add_option(
            "--expect-serial", g.expectSerial,
            say(KRV_TEXT("keravon", "Touch the key only when the attached one has this serial (see keravon info)")))
        ->type_name("N");
}

} // namespace

CommandLine::CommandLine() : app(say(KRV_TEXT("keravon", "keravon: inspect and program the attached Keravon key.")))
{
    // The help's own words, in the language spoken: every command takes them from here.
    const std::shared_ptr<CLI::Formatter> words = std::make_shared<CLI::Formatter>();
    for (const char* label :
         {KRV_TEXT("keravon", "Usage"), KRV_TEXT("keravon", "OPTIONS"), KRV_TEXT("keravon", "SUBCOMMAND"),
          KRV_TEXT("keravon", "SUBCOMMANDS"), KRV_TEXT("keravon", "REQUIRED"), KRV_TEXT("keravon", "Positionals"),
          KRV_TEXT("keravon", "Needs"), KRV_TEXT("keravon", "Excludes"), KRV_TEXT("keravon", "Env")})
        words->label(label, say(label));
    app.formatter(words);
    const CommonHelp common;
    app.option_defaults()->group(common.options);
    app.set_help_flag("-h,--help", say(KRV_TEXT("keravon", "Print this help message and exit")));
    app.set_version_flag("--version", std::string("keravon ") + krv::kVersion,
                         say(KRV_TEXT("keravon", "Display program version information and exit")));
    app.require_subcommand(1);
    app.fallthrough();
    expectOption = addGlobalOptions(app, global);
    device = addDeviceCommands(app);
    key = addKeyCommands(app);
    completion = addCompletionCommand(app);
    update = addUpdateCommands(app);
    licence = addLicenceCommands(app);
    records = addRecordCommands(app);
    app.footer(footerOf(app));
    addFooters(app, common);
}

std::string languageAsked(int argc, char** argv)
{
    std::string lang;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--lang" && i + 1 < argc)
            lang = argv[i + 1];
        else if (arg.rfind("--lang=", 0) == 0)
            lang = arg.substr(7);
    }
    const char* environment = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value && !environment)
            environment = value;
    }
    return text::languageOf(lang, environment);
}

int run(int argc, char** argv)
{
    // The help is written as the commands are defined: the language first.
    text::speak(languageAsked(argc, argv));
    CommandLine line;
    CLI::App& app = line.app;
    Global& g = line.global;
    CLI::Option* const expectOption = line.expectOption;
    const std::unique_ptr<DeviceCommands>& device = line.device;
    const std::unique_ptr<KeyCommandLine>& key = line.key;
    const std::unique_ptr<CompletionCommand>& completion = line.completion;
    const std::unique_ptr<UpdateCommands>& update = line.update;
    const std::unique_ptr<LicenceCommands>& licence = line.licence;
    const std::unique_ptr<RecordCommands>& recordCommands = line.records;
    if (const std::optional<int> ended = parseOrSay(app, argc, argv, g))
        return *ended;
    Output out(g);
    if (expectOption->count()) {
        if (const int refused = takeExpectedSerial(out, g); refused != 0)
            return refused;
    }
    if (const int refused = device->takeOptions(out); refused != 0)
        return refused;

    if (const std::optional<int> done = completion->run(app))
        return *done;
    if (recordCommands) {
        if (const std::optional<int> done = recordCommands->runWithoutKey(out, g.json))
            return *done;
    }
    if (const std::optional<int> done = licence->runWithoutKey(out))
        return *done;
    if (const std::optional<int> done = key->runWithoutKey(out))
        return *done;
    int exitCode = 0;
    std::unique_ptr<DeviceLibrary> library = bindLibrary(g, out, exitCode);
    if (!library)
        return exitCode;
    // With a trace asked for, every call goes through it.
    std::unique_ptr<trace::TracedDevice> traced;
    KeyDevice* const attached = deviceToUse(*library, traced, g, out, exitCode);
    if (!attached)
        return exitCode;
    if (const int refused = theNamedKey(*attached, out, g, recordCommands.get()); refused != 0)
        return refused;
    // The commands that talk to the key, each group with what it runs.
    const std::array<std::function<std::optional<int>()>, 5> groups = {
        [&] { return device->runWithKey(*attached, *library, out); },
        [&] { return key->runWithKey(*attached, out); },
        [&] { return update->runWithKey(*attached, out); },
        [&] { return licence->runWithKey(*attached, out); },
        [&] { return recordCommands ? recordCommands->runWithKey(*attached, out) : std::nullopt; },
    };
    for (const auto& group : groups) {
        if (const std::optional<int> done = group())
            return *done;
    }
    return out.error(exitcode::kUsage, say(KRV_TEXT("keravon", "no command (keravon --help)")));
}

} // namespace cli
