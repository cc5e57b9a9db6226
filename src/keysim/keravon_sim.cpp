// keravon-sim: creates, shows and changes the simulated key that libKrvW32 serves, for people and test
// benches alike. Key words are never printed: a slot shows only whether it is set.
#include "Version.hpp"
#include "keysim/StateFile.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace keysim;

constexpr int kUsageError = 1; // the command line is wrong; nothing was changed
constexpr int kStateError = 2; // the state file is damaged or cannot be used
constexpr int kRefused = 3;    // the command is refused as it stands (create over an existing key)

// What the help says beside the commands' own lines.
const char* const kFooter =
    R"(The state file is FILE, else $KRV_SIM_STATE, else $XDG_STATE_HOME/keravon/simulated-key.json.
Numbers are decimal or, with 0x in front, hexadecimal; versions are MAJOR.MINOR. CALL is one of the nine
operations (KrvReadData or ReadData, ...). Key words are never printed: a slot shows only set or empty.

Exit codes: 0 done, 1 usage error (nothing changed), 2 state file damaged or unusable, 3 refused
(create over an existing key, a fault for a serial that is not on the tray).

Example: keravon-sim create --force --memory 64 --counters 16 --slots 4
See keravon-sim(1) (man keravon-sim) for every command.)";

struct UsageError {
    std::string what;
};

struct Refused {
    std::string what;
};

// --help or --version: the text to print, and nothing else to do.
struct Finished {
    std::string text;
};

[[noreturn]] void notANumberFrom(int64_t min, int64_t max, const std::string& what)
{
    throw UsageError{what + " must be a number from " + std::to_string(min) + " to " + std::to_string(max)};
}

int64_t inRange(int64_t v, int64_t min, int64_t max, const std::string& what)
{
    if (v < min || v > max)
        notANumberFrom(min, max, what);
    return v;
}

int64_t number(const std::string& text, int64_t min, int64_t max, const std::string& what)
{
    try {
        size_t used = 0;
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        // Digits only (a sign in decimal): no blanks or signs for stoll to skip.
        for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!(hex ? std::isxdigit(c) : (std::isdigit(c) || (i == 0 && c == '-' && text.size() > 1))))
                throw std::invalid_argument("not a number");
        }
        const long long v = std::stoll(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
        if (used == (hex ? text.size() - 2 : text.size()))
            return inRange(v, min, max, what);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    notANumberFrom(min, max, what);
}

uint32_t version(const std::string& text, const std::string& what)
{
    const auto dot = text.find('.');
    if (dot == std::string::npos)
        return static_cast<uint32_t>(number(text, 0, 0xFFFFFFFFll, what));
    const auto major = number(text.substr(0, dot), 0, 65535, what + " major");
    const auto minor = number(text.substr(dot + 1), 0, 65535, what + " minor");
    return static_cast<uint32_t>((major << 16) | minor);
}

std::string versionText(uint32_t v)
{
    return std::to_string(v >> 16) + "." + (v % 65536 < 10 ? "0" : "") + std::to_string(v % 65536);
}

void resize(KeyState& s)
{
    s.memory.resize(s.config.MemorySize, 0);
    s.counters.resize(s.config.CounterCount, 0);
    s.keySlots.resize(s.config.KeySlotCount, {0, 0, 0, 0});
}

// The command line as given, every value still text: the checks below turn it into a Request before anything
// is touched, so that a usage error changes nothing, not even the folder or the lock.
struct Given {
    std::string state;
    // create
    std::string model, softwareVersion, hardwareVersion, serial, productId, memory, counters, slots;
    bool force = false;
    // show
    bool json = false;
    // set-word, set-counter, latency
    std::string address, counter, value, latency;
    std::vector<std::string> words;
    // fault add
    std::string call, code, at, faultSerial;
    // tray
    std::string serials, count, firstSerial;
    bool autoSwap = false;
};

uint32_t word(const std::string& text, const std::string& what)
{
    return static_cast<uint32_t>(number(text, 0, 0xFFFFFFFFll, what));
}

Fault faultOf(const Given& g)
{
    const auto call = callFromName(g.call);
    if (!call)
        throw UsageError{"CALL is not one of the nine operations (KrvReadData or ReadData, ...)"};
    Fault fault{*call, std::nullopt, static_cast<int32_t>(number(g.code, INT32_MIN, INT32_MAX, "code"))};
    if (!g.at.empty())
        fault.at = number(g.at, INT32_MIN, INT32_MAX, "--at");
    return fault;
}

std::vector<uint32_t> traySerials(const Given& g)
{
    std::vector<uint32_t> serials;
    const bool listed = !g.serials.empty();
    if (listed == (!g.count.empty() || !g.firstSerial.empty()))
        throw UsageError{"tray needs either --serials or --count and --first-serial"};
    if (listed) {
        for (size_t start = 0; start <= g.serials.size();) {
            size_t end = g.serials.find(',', start);
            if (end == std::string::npos)
                end = g.serials.size();
            serials.push_back(word(g.serials.substr(start, end - start), "serial number"));
            start = end + 1;
        }
    } else {
        if (g.count.empty() || g.firstSerial.empty())
            throw UsageError{"tray needs both --count and --first-serial"};
        const int64_t count = number(g.count, 1, static_cast<int64_t>(kMaxTrayKeys) + 1, "count");
        const int64_t first = number(g.firstSerial, 0, 0xFFFFFFFFll, "first serial");
        if (first + count - 1 > 0xFFFFFFFFll)
            throw UsageError{"the serials run past 4294967295"};
        for (int64_t i = 0; i < count; ++i)
            serials.push_back(static_cast<uint32_t>(first + i));
    }
    if (serials.size() > kMaxTrayKeys + 1)
        throw UsageError{"a tray holds at most " + std::to_string(kMaxTrayKeys + 1) + " keys"};
    return serials;
}

std::string attachedText(const KeyState& s)
{
    const size_t waiting = s.tray ? s.tray->waiting.size() : 0;
    if (!s.attached)
        return "no key is attached; the tray is empty";
    return "the key with serial " + std::to_string(s.config.SerialNumber) + " is attached; " + std::to_string(waiting) +
           (waiting == 1 ? " key waits" : " keys wait");
}

KeyState createKey(const Given& g)
{
    KeyState s = defaultKey();
    if (!g.model.empty())
        s.config.TypeCode = word(g.model, "model");
    if (!g.softwareVersion.empty())
        s.config.SoftwareVersion = version(g.softwareVersion, "software version");
    if (!g.hardwareVersion.empty())
        s.config.HardwareVersion = version(g.hardwareVersion, "hardware version");
    if (!g.serial.empty())
        s.config.SerialNumber = word(g.serial, "serial number");
    if (!g.productId.empty())
        s.productId = static_cast<uint32_t>(number(g.productId, 0, kMaxProductId, "product ID"));
    if (!g.memory.empty())
        s.config.MemorySize = static_cast<uint32_t>(number(g.memory, 0, kMaxMemoryWords, "memory size"));
    if (!g.counters.empty())
        s.config.CounterCount = static_cast<uint32_t>(number(g.counters, 0, kMaxCounters, "counter count"));
    if (!g.slots.empty())
        s.config.KeySlotCount = static_cast<uint32_t>(number(g.slots, 0, kMaxKeySlots, "slot count"));
    // Model 1 has no data memory and no counters; its record says so unless sizes are given.
    if (s.config.TypeCode == 1 && g.memory.empty() && g.counters.empty()) {
        s.config.MemorySize = 0;
        s.config.CounterCount = 0;
    }
    resize(s);
    return s;
}

void show(const KeyState& s, bool asJson)
{
    if (asJson) {
        std::cout << toJson(s, false);
        return;
    }
    const KeyConfig& c = s.config;
    std::cout << "attached:         " << (s.attached ? "yes" : "no") << "\n"
              << "product ID:       " << s.productId << "\n"
              << "model:            " << c.TypeCode << "\n"
              << "serial number:    " << c.SerialNumber << "\n"
              << "software version: " << versionText(c.SoftwareVersion) << "\n"
              << "hardware version: " << versionText(c.HardwareVersion) << "\n"
              << "memory:           " << c.MemorySize << " words\n"
              << "counters:         " << c.CounterCount << "\n"
              << "key slots:        " << c.KeySlotCount << "\n"
              << "latency:          " << s.latencyMs << " ms\n";
    char line[32];
    for (size_t w = 0; w < s.memory.size(); w += 8) {
        std::snprintf(line, sizeof line, "memory %4zu:", w);
        std::cout << line;
        for (size_t i = w; i < w + 8 && i < s.memory.size(); ++i) {
            std::snprintf(line, sizeof line, " %08X", s.memory[i]);
            std::cout << line;
        }
        std::cout << "\n";
    }
    for (size_t i = 0; i < s.counters.size(); ++i)
        std::cout << "counter " << i << ": " << s.counters[i] << "\n";
    for (size_t i = 0; i < s.keySlots.size(); ++i)
        std::cout << "key slot " << i << ": "
                  << (s.keySlots[i] != std::array<uint32_t, 4>{0, 0, 0, 0} ? "set" : "empty") << "\n";
    for (const Fault& f : s.faults) {
        std::cout << "fault: " << callName(f.call);
        if (f.at)
            std::cout << " at " << *f.at;
        std::cout << " answers " << f.code << "\n";
    }
    if (s.tray) {
        std::cout << "tray:             " << s.tray->waiting.size() << " keys wait"
                  << (s.tray->autoSwap ? ", swapped in after a removal is seen" : "") << "\n";
        for (const TrayKey& key : s.tray->waiting)
            std::cout << "waiting: serial " << key.serial << (key.faults.empty() ? "" : " (with faults)") << "\n";
    }
}

// What the command line names in place of a command: an unknown word, or nothing.
std::string commandMissing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--state")
            ++i;
        else if (arg.rfind("--state=", 0) != 0)
            return arg.rfind('-', 0) == 0 ? "unknown option: " + arg : "unknown command: " + arg;
    }
    return "no command";
}

// One command, checked: what it does to the key (true when the key changed and must be saved).
struct Request {
    std::string name;                // "detach", "fault add", ...
    std::string state;               // --state, else the default place
    std::optional<KeyState> created; // create: the new key
    bool force = false;
    bool path = false;   // path: only print where the state is
    bool reports = true; // says what it did (show and fault list print the key instead)
    std::function<bool(KeyState&)> change;
};

// A change of the key's data memory: the words from the address on.
std::function<bool(KeyState&)> setWords(const Given& g)
{
    const int64_t first = number(g.address, 0, kMaxMemoryWords - 1, "word address");
    std::vector<uint32_t> words;
    for (const std::string& w : g.words)
        words.push_back(word(w, "word"));
    return [first, words](KeyState& s) {
        if (s.memory.empty())
            throw UsageError{"the key has no data memory"};
        inRange(first, 0, static_cast<int64_t>(s.memory.size()) - 1, "word address");
        if (static_cast<size_t>(first) + words.size() > s.memory.size())
            throw UsageError{"the words run past the end of the memory"};
        std::copy(words.begin(), words.end(), s.memory.begin() + first);
        return true;
    };
}

// A change of one counter.
std::function<bool(KeyState&)> setOneCounter(const Given& g)
{
    const int64_t n = number(g.counter, 0, kMaxCounters - 1, "counter");
    const uint32_t value = word(g.value, "value");
    return [n, value](KeyState& s) {
        if (s.counters.empty())
            throw UsageError{"the key has no counters"};
        inRange(n, 0, static_cast<int64_t>(s.counters.size()) - 1, "counter");
        s.counters[static_cast<size_t>(n)] = value;
        return true;
    };
}

// The faults of the key with this serial: the attached one's, or one's on the tray.
std::vector<Fault>& faultsOf(KeyState& s, std::optional<uint32_t> serial)
{
    if (!serial || *serial == s.config.SerialNumber)
        return s.faults;
    for (size_t i = 0; s.tray && i < s.tray->waiting.size(); ++i) {
        if (s.tray->waiting[i].serial == *serial)
            return s.tray->waiting[i].faults;
    }
    throw Refused{"no key with serial " + std::to_string(*serial) + " is attached or on the tray"};
}

// A fault added to the attached key, or to the key of the serial given.
std::function<bool(KeyState&)> addFault(const Given& g)
{
    const Fault f = faultOf(g);
    std::optional<uint32_t> serial;
    if (!g.faultSerial.empty())
        serial = word(g.faultSerial, "--serial");
    return [f, serial](KeyState& s) {
        faultsOf(s, serial).push_back(f);
        return true;
    };
}

bool listFaults(KeyState& s)
{
    for (const Fault& f : s.faults)
        std::cout << callName(f.call) << (f.at ? " at " + std::to_string(*f.at) : "") << " answers " << f.code << "\n";
    return false;
}

// A tray of blank keys of these serials, the first attached now.
std::function<bool(KeyState&)> makeTray(const Given& g)
{
    const std::vector<uint32_t> serials = traySerials(g);
    return [serials, autoSwap = g.autoSwap](KeyState& s) {
        s.tray = Tray{s.productId, autoSwap, {}};
        for (uint32_t serial : serials)
            s.tray->waiting.push_back({serial, {}});
        attachNext(s);
        return true;
    };
}

// Parses the command line; help and the version end it (Finished), a mistake is said (UsageError).
void parseOrThrow(CLI::App& app, const CLI::App& fault, int argc, char** argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) { // --help, --version
        throw Finished{e.get_name() == "CallForVersion" ? std::string("keravon-sim ") + krv::kVersion + "\n"
                                                        : app.help()};
    } catch (const CLI::ParseError& e) {
        if (app.get_subcommands().empty() && e.get_name() == "RequiredError")
            throw UsageError{commandMissing(argc, argv)};
        const auto parsedSub = [&] {
            return !fault.get_subcommands([](const CLI::App* c) { return c->parsed(); }).empty();
        };
        if (fault.parsed() && e.get_name() == "RequiredError" && !parsedSub())
            throw UsageError{"fault needs add, list or clear"};
        throw UsageError{e.what()};
    }
}

// The commands, defined once for the parser and the help.
Request parse(int argc, char** argv)
{
    Given g;
    CLI::App app{"keravon-sim: creates, shows and changes the simulated key that libKrvW32 serves.", "keravon-sim"};
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("keravon-sim ") + krv::kVersion);
    app.add_option("--state", g.state, "The state file")->type_name("FILE")->check([](const std::string& v) {
        return v.empty() ? std::string("--state needs a file") : std::string();
    });
    app.require_subcommand(1);

    CLI::App* create = app.add_subcommand("create", "A new key (the default key where an option is left out)");
    create->add_option("--model", g.model, "Model (1 has no memory or counters)")->type_name("N");
    create->add_option("--software-version", g.softwareVersion, "MAJOR.MINOR")->type_name("V");
    create->add_option("--hardware-version", g.hardwareVersion, "MAJOR.MINOR")->type_name("V");
    create->add_option("--serial", g.serial, "Serial number")->type_name("N");
    create->add_option("--product-id", g.productId, "0 to 65535")->type_name("N");
    create->add_option("--memory", g.memory, "Data memory, 0 to 256 words")->type_name("WORDS");
    create->add_option("--counters", g.counters, "Counters, 0 to 64")->type_name("N");
    create->add_option("--slots", g.slots, "Key slots, 0 to 64")->type_name("N");
    create->add_flag("--force", g.force, "Replace an existing key");
    CLI::App* show =
        app.add_subcommand("show", "The key, its memory, counters, faults; key slots only as set or empty");
    show->add_flag("--json", g.json, "As the state file's JSON, without key words");
    CLI::App* setWord = app.add_subcommand("set-word", "Data memory words from ADDR on");
    setWord->add_option("ADDR", g.address)->required();
    setWord->add_option("VALUE", g.words)->required();
    CLI::App* setCounter = app.add_subcommand("set-counter", "One counter");
    setCounter->add_option("N", g.counter)->required();
    setCounter->add_option("VALUE", g.value)->required();
    CLI::App* attach = app.add_subcommand("attach", "Plug the key in");
    CLI::App* detach = app.add_subcommand("detach", "Pull the key out");
    CLI::App* latency = app.add_subcommand("latency", "Wait MS milliseconds in every call");
    latency->add_option("MS", g.latency)->required();
    CLI::App* fault = app.add_subcommand("fault", "Faults: a call answers a code of its own");
    fault->require_subcommand(1);
    CLI::App* faultAdd = fault->add_subcommand("add", "CALL answers CODE, at address, counter or slot N only");
    faultAdd->add_option("CALL", g.call)->required();
    faultAdd->add_option("CODE", g.code)->required();
    faultAdd->add_option("--at", g.at, "Only at this address, counter or slot")->type_name("N");
    faultAdd->add_option("--serial", g.faultSerial, "For the key of this serial (attached or on the tray)")
        ->type_name("S");
    CLI::App* faultList = fault->add_subcommand("list", "The faults of the attached key");
    CLI::App* faultClear = fault->add_subcommand("clear", "Remove the attached key's faults");
    CLI::App* tray = app.add_subcommand("tray", "Blank keys presented one after the other, the first attached now");
    tray->footer("The tray's keys have the model, sizes and product ID of the key as it is.");
    tray->add_option("--serials", g.serials, "Keys with these serials")->type_name("S,S,...");
    tray->add_option("--count", g.count, "This many keys (with --first-serial)")->type_name("N");
    tray->add_option("--first-serial", g.firstSerial, "Serials from S on, one after the other")->type_name("S");
    tray->add_flag("--auto-swap", g.autoSwap, "Attach the next key as soon as a call has found this one removed");
    CLI::App* next = app.add_subcommand("next", "Remove the current key and attach the next one of the tray");
    CLI::App* path = app.add_subcommand("path", "Print the state file's path");

    parseOrThrow(app, *fault, argc, argv);

    Request r;
    r.name = app.get_subcommands().front()->get_name();
    if (create->parsed()) {
        r.created = createKey(g);
        r.force = g.force;
    } else if (show->parsed()) {
        r.reports = false;
        r.change = [json = g.json](KeyState& s) {
            ::show(s, json);
            return false;
        };
    } else if (setWord->parsed()) {
        r.name += " " + g.address;
        r.change = setWords(g);
    } else if (setCounter->parsed()) {
        r.name += " " + g.counter;
        r.change = setOneCounter(g);
    } else if (attach->parsed() || detach->parsed()) {
        r.change = [on = attach->parsed()](KeyState& s) {
            s.attached = on;
            return true;
        };
    } else if (latency->parsed()) {
        r.name += " " + g.latency;
        const auto ms = static_cast<uint32_t>(number(g.latency, 0, kMaxLatencyMs, "latency"));
        r.change = [ms](KeyState& s) {
            s.latencyMs = ms;
            return true;
        };
    } else if (faultAdd->parsed()) {
        r.name = "fault add";
        r.change = addFault(g);
    } else if (faultList->parsed()) {
        r.reports = false;
        r.change = listFaults;
    } else if (faultClear->parsed()) {
        r.name = "fault clear";
        r.change = [](KeyState& s) {
            s.faults.clear();
            return true;
        };
    } else if (tray->parsed()) {
        r.change = makeTray(g);
    } else if (next->parsed()) {
        r.change = [](KeyState& s) {
            attachNext(s);
            return true;
        };
    } else if (path->parsed()) {
        r.path = true;
    }
    if (!g.state.empty())
        r.state = g.state;
    return r;
}

// Whether stdout took everything; a lost output is a failure, not a success.
int finished(int code)
{
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "keravon-sim: cannot write the output\n";
        return kStateError;
    }
    return code;
}

int run(int argc, char** argv)
{
    const Request r = parse(argc, argv);
    StateLocation where{r.state, false, {}};
    if (r.state.empty())
        where = stateLocation();
    if (where.path.empty()) {
        std::cerr << "keravon-sim: " << where.error << "\n";
        return kStateError;
    }
    const std::string& path = where.path;
    if (r.path) {
        std::cout << path << "\n";
        return finished(0);
    }
    if (where.isDefault)
        createStateFolder(path);

    StateLock lock(path);
    if (!lock.held()) {
        std::cerr << "keravon-sim: " << lock.error() << "\n";
        return kStateError;
    }
    removeStaleTemporaries(path);
    LoadResult loaded = loadState(path);
    std::optional<KeyState> state;
    std::string done;
    if (r.created) {
        if (!loaded.missing && !r.force) {
            std::cerr << "keravon-sim: " << path << " exists; add --force to replace it\n";
            return kRefused;
        }
        state = r.created;
        done = "created a key (model " + std::to_string(state->config.TypeCode) + ", serial " +
               std::to_string(state->config.SerialNumber) + ") in " + path;
    } else {
        if (!loaded.state && !loaded.missing) {
            std::cerr << "keravon-sim: " << path << ": " << loaded.error << "\n";
            return kStateError;
        }
        const bool created = !loaded.state;
        state = loaded.state ? *loaded.state : defaultKey();
        if (!r.change(*state) && !created)
            return finished(0);
        done = r.name == "tray" || r.name == "next" ? attachedText(*state) : r.name + ": done";
    }
    if (const std::string err = saveState(path, *state); !err.empty()) {
        std::cerr << "keravon-sim: " << err << "\n";
        return kStateError;
    }
    if (r.reports)
        std::cout << done << "\n";
    return finished(0);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const Finished& f) {
        std::cout << f.text;
        return finished(0);
    } catch (const UsageError& e) {
        std::cerr << "keravon-sim: " << e.what << " (keravon-sim --help)\n";
        return kUsageError;
    } catch (const Refused& e) {
        std::cerr << "keravon-sim: " << e.what << "\n";
        return kRefused;
    } catch (const std::exception& e) {
        std::cerr << "keravon-sim: " << e.what() << "\n";
        return kStateError;
    }
}
