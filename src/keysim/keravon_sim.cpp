// keravon-sim: creates, shows and changes the simulated key that libKrvW32 serves, for people and test
// benches alike. Key words are never printed: a slot shows only whether it is set.
#include "keysim/StateFile.hpp"
#include "Version.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace keysim;

constexpr int kUsageError = 1;   // the command line is wrong; nothing was changed
constexpr int kStateError = 2;   // the state file is damaged or cannot be used
constexpr int kRefused = 3;      // the command is refused as it stands (create over an existing key)

const char* const kUsage = R"(usage: keravon-sim [--state FILE] COMMAND [ARGS]
       keravon-sim --help | --version

The state file is FILE, else $KRV_SIM_STATE, else $XDG_STATE_HOME/keravon/simulated-key.json.
Numbers are decimal or, with 0x in front, hexadecimal; versions are MAJOR.MINOR.

commands:
  create [--model N] [--software-version V] [--hardware-version V] [--serial N]
         [--product-id N] [--memory WORDS] [--counters N] [--slots N] [--force]
                          a new key (the default key where an option is left out)
  show [--json]           the key, its memory, counters, faults; key slots only as set or empty
  set-word ADDR VALUE...  data memory words from ADDR on
  set-counter N VALUE     one counter
  attach | detach         plug the key in or pull it out
  latency MS              wait MS milliseconds in every call
  fault add CALL CODE [--at N] [--serial S]
                          CALL (KrvReadData or ReadData, ...) answers CODE, at address, counter or slot N only;
                          with --serial, for the key of serial S (the attached one or one on the tray)
  fault list | fault clear
  tray (--serials S,S,... | --count N --first-serial S) [--auto-swap]
                          blank keys with these serials, presented one after the other (the model, sizes
                          and product ID of the key as it is); the first is attached now. With --auto-swap
                          the next one is attached as soon as a call has found the current one removed
  next                    remove the current key and attach the next one of the tray
  path                    print the state file's path

Exit codes: 0 done, 1 usage error (nothing changed), 2 state file damaged or unusable, 3 refused
(create over an existing key, a fault for a serial that is not on the tray).
)";

struct UsageError {
    std::string what;
};

struct Refused {
    std::string what;
};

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
        if (used == (hex ? text.size() - 2 : text.size()) && v >= min && v <= max)
            return v;
    } catch (const std::exception&) {
    }
    throw UsageError{what + " must be a number from " + std::to_string(min) + " to " + std::to_string(max)};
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

struct FaultAdd {
    Fault fault;
    std::optional<uint32_t> serial;
};

// fault add CALL CODE [--at N] [--serial S]
FaultAdd faultAdd(const std::vector<std::string>& args)
{
    if (args.size() < 3 || args.size() % 2 == 0)
        throw UsageError{"fault add needs CALL CODE [--at N] [--serial S]"};
    const auto call = callFromName(args[1]);
    if (!call)
        throw UsageError{"CALL is not one of the nine operations (KrvReadData or ReadData, ...)"};
    FaultAdd out{{*call, std::nullopt, static_cast<int32_t>(number(args[2], INT32_MIN, INT32_MAX, "code"))}, {}};
    for (size_t i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == "--at" && !out.fault.at)
            out.fault.at = number(args[i + 1], INT32_MIN, INT32_MAX, "--at");
        else if (args[i] == "--serial" && !out.serial)
            out.serial = static_cast<uint32_t>(number(args[i + 1], 0, 0xFFFFFFFFll, "--serial"));
        else
            throw UsageError{"unknown or repeated option " + args[i]};
    }
    return out;
}

struct TrayArgs {
    std::vector<uint32_t> serials;
    bool autoSwap = false;
};

// tray (--serials S,S,... | --count N --first-serial S) [--auto-swap]
TrayArgs trayArgs(const std::vector<std::string>& args)
{
    TrayArgs out;
    std::optional<int64_t> count;
    std::optional<int64_t> first;
    bool listed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--auto-swap") {
            out.autoSwap = true;
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError{"option " + opt + " needs a value"};
        const std::string& v = args[++i];
        if (opt == "--serials" && !listed) {
            listed = true;
            for (size_t start = 0; start <= v.size();) {
                size_t end = v.find(',', start);
                if (end == std::string::npos)
                    end = v.size();
                out.serials.push_back(
                    static_cast<uint32_t>(number(v.substr(start, end - start), 0, 0xFFFFFFFFll, "serial number")));
                start = end + 1;
            }
        } else if (opt == "--count" && !count) {
            count = number(v, 1, static_cast<int64_t>(kMaxTrayKeys) + 1, "count");
        } else if (opt == "--first-serial" && !first) {
            first = number(v, 0, 0xFFFFFFFFll, "first serial");
        } else {
            throw UsageError{"unknown or repeated option " + opt};
        }
    }
    if (listed == (count || first))
        throw UsageError{"tray needs either --serials or --count and --first-serial"};
    if (!listed) {
        if (!count || !first)
            throw UsageError{"tray needs both --count and --first-serial"};
        if (*first + *count - 1 > 0xFFFFFFFFll)
            throw UsageError{"the serials run past 4294967295"};
        for (int64_t i = 0; i < *count; ++i)
            out.serials.push_back(static_cast<uint32_t>(*first + i));
    }
    if (out.serials.size() > kMaxTrayKeys + 1)
        throw UsageError{"a tray holds at most " + std::to_string(kMaxTrayKeys + 1) + " keys"};
    return out;
}

std::string attachedText(const KeyState& s)
{
    const size_t waiting = s.tray ? s.tray->waiting.size() : 0;
    if (!s.attached)
        return "no key is attached; the tray is empty";
    return "the key with serial " + std::to_string(s.config.SerialNumber) + " is attached; " +
           std::to_string(waiting) + (waiting == 1 ? " key waits" : " keys wait");
}

KeyState createKey(const std::vector<std::string>& args, bool& force)
{
    KeyState s = defaultKey();
    bool sized = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--force") {
            force = true;
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError{"option " + opt + " needs a value"};
        const std::string& v = args[++i];
        if (opt == "--model")
            s.config.TypeCode = static_cast<uint32_t>(number(v, 0, 0xFFFFFFFFll, "model"));
        else if (opt == "--software-version")
            s.config.SoftwareVersion = version(v, "software version");
        else if (opt == "--hardware-version")
            s.config.HardwareVersion = version(v, "hardware version");
        else if (opt == "--serial")
            s.config.SerialNumber = static_cast<uint32_t>(number(v, 0, 0xFFFFFFFFll, "serial number"));
        else if (opt == "--product-id")
            s.productId = static_cast<uint32_t>(number(v, 0, kMaxProductId, "product ID"));
        else if ((opt == "--memory" || opt == "--counters") && (sized = true, false))
            ;
        else if (opt == "--memory")
            s.config.MemorySize = static_cast<uint32_t>(number(v, 0, kMaxMemoryWords, "memory size"));
        else if (opt == "--counters")
            s.config.CounterCount = static_cast<uint32_t>(number(v, 0, kMaxCounters, "counter count"));
        else if (opt == "--slots")
            s.config.KeySlotCount = static_cast<uint32_t>(number(v, 0, kMaxKeySlots, "slot count"));
        else
            throw UsageError{"unknown option " + opt};
    }
    // Model 1 has no data memory and no counters; its record says so unless sizes are given.
    if (s.config.TypeCode == 1 && !sized) {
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

// Applies one command; returns true when the key changed and must be saved.
bool apply(KeyState& s, const std::string& cmd, const std::vector<std::string>& args)
{
    if (cmd == "show" && (args.empty() || (args.size() == 1 && args[0] == "--json"))) {
        show(s, !args.empty());
        return false;
    }
    if ((cmd == "attach" || cmd == "detach") && args.empty()) {
        s.attached = cmd == "attach";
        return true;
    }
    if (cmd == "latency" && args.size() == 1) {
        s.latencyMs = static_cast<uint32_t>(number(args[0], 0, kMaxLatencyMs, "latency"));
        return true;
    }
    if (cmd == "set-word" && args.size() >= 2) {
        if (s.memory.empty())
            throw UsageError{"the key has no data memory"};
        const auto first = number(args[0], 0, static_cast<int64_t>(s.memory.size()) - 1, "word address");
        if (static_cast<size_t>(first) + args.size() - 1 > s.memory.size())
            throw UsageError{"the words run past the end of the memory"};
        for (size_t i = 1; i < args.size(); ++i)
            s.memory[static_cast<size_t>(first) + i - 1] =
                static_cast<uint32_t>(number(args[i], 0, 0xFFFFFFFFll, "word"));
        return true;
    }
    if (cmd == "set-counter" && args.size() == 2) {
        const auto n = number(args[0], 0, static_cast<int64_t>(s.counters.size()) - 1, "counter");
        if (s.counters.empty())
            throw UsageError{"the key has no counters"};
        s.counters[static_cast<size_t>(n)] = static_cast<uint32_t>(number(args[1], 0, 0xFFFFFFFFll, "value"));
        return true;
    }
    if (cmd == "fault" && !args.empty()) {
        if (args[0] == "list" && args.size() == 1) {
            for (const Fault& f : s.faults)
                std::cout << callName(f.call) << (f.at ? " at " + std::to_string(*f.at) : "") << " answers "
                          << f.code << "\n";
            return false;
        }
        if (args[0] == "clear" && args.size() == 1) {
            s.faults.clear();
            return true;
        }
        if (args[0] == "add") {
            const FaultAdd add = faultAdd(args);
            std::vector<Fault>* faults = &s.faults;
            if (add.serial && *add.serial != s.config.SerialNumber) {
                faults = nullptr;
                for (size_t i = 0; s.tray && i < s.tray->waiting.size() && !faults; ++i) {
                    if (s.tray->waiting[i].serial == *add.serial)
                        faults = &s.tray->waiting[i].faults;
                }
                if (!faults)
                    throw Refused{"no key with serial " + std::to_string(*add.serial) + " is attached or on the tray"};
            }
            faults->push_back(add.fault);
            return true;
        }
    }
    if (cmd == "tray") {
        const TrayArgs tray = trayArgs(args);
        s.tray = Tray{s.productId, tray.autoSwap, {}};
        for (uint32_t serial : tray.serials)
            s.tray->waiting.push_back({serial, {}});
        attachNext(s);
        return true;
    }
    if (cmd == "next" && args.empty()) {
        attachNext(s);
        return true;
    }
    throw UsageError{"unknown command or wrong arguments: " + cmd};
}

// Commands and their argument counts are checked before anything is touched, so that a usage error
// changes nothing, not even the folder or the lock.
void checkUsage(const std::string& cmd, const std::vector<std::string>& args)
{
    static const std::vector<std::string> kCommands = {"create", "show", "set-word", "set-counter", "attach", "detach",
                                                   "latency", "fault", "path", "tray", "next"};
    if (std::find(kCommands.begin(), kCommands.end(), cmd) == kCommands.end())
        throw UsageError{"unknown command: " + cmd};
    const bool ok = (cmd == "show" && (args.empty() || (args.size() == 1 && args[0] == "--json"))) ||
                    ((cmd == "attach" || cmd == "detach" || cmd == "path" || cmd == "next") && args.empty()) ||
                    cmd == "tray" ||
                    (cmd == "latency" && args.size() == 1) || (cmd == "set-word" && args.size() >= 2) ||
                    (cmd == "set-counter" && args.size() == 2) || cmd == "create" ||
                    (cmd == "fault" && !args.empty() &&
                     (((args[0] == "list" || args[0] == "clear") && args.size() == 1) ||
                      (args[0] == "add" && args.size() >= 3)));
    if (!ok)
        throw UsageError{"wrong arguments for " + cmd};
    if (cmd == "latency")
        number(args[0], 0, kMaxLatencyMs, "latency");
    if (cmd == "create") {
        bool force = false;
        createKey(args, force);
    }
    if (cmd == "tray")
        trayArgs(args);
    if (cmd == "fault" && args[0] == "add")
        faultAdd(args);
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

int run(std::vector<std::string> args)
{
    std::string path;
    bool explicitPath = false;
    if (!args.empty() && args[0] == "--state") {
        if (args.size() < 2 || args[1].empty())
            throw UsageError{"--state needs a file"};
        path = args[1];
        explicitPath = true;
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return finished(0);
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "keravon-sim " << krv::kVersion << "\n";
        return finished(0);
    }
    if (args.empty())
        throw UsageError{"no command"};
    const std::string cmd = args[0];
    args.erase(args.begin());
    checkUsage(cmd, args);

    StateLocation where{path, false, {}};
    if (!explicitPath)
        where = stateLocation();
    if (where.path.empty()) {
        std::cerr << "keravon-sim: " << where.error << "\n";
        return kStateError;
    }
    path = where.path;
    if (cmd == "path") {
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
    if (cmd == "create") {
        bool force = false;
        KeyState fresh = createKey(args, force);
        if (!loaded.missing && !force) {
            std::cerr << "keravon-sim: " << path << " exists; add --force to replace it\n";
            return kRefused;
        }
        state = fresh;
        done = "created a key (model " + std::to_string(fresh.config.TypeCode) + ", serial " +
               std::to_string(fresh.config.SerialNumber) + ") in " + path;
    } else {
        if (!loaded.state && !loaded.missing) {
            std::cerr << "keravon-sim: " << path << ": " << loaded.error << "\n";
            return kStateError;
        }
        const bool created = !loaded.state;
        state = loaded.state ? *loaded.state : defaultKey();
        if (!apply(*state, cmd, args) && !created)
            return finished(0);
        done = cmd == "tray" || cmd == "next" ? attachedText(*state) : cmd + (args.empty() ? "" : " " + args[0]) + ": done";
    }
    if (const std::string err = saveState(path, *state); !err.empty()) {
        std::cerr << "keravon-sim: " << err << "\n";
        return kStateError;
    }
    if (cmd != "show" && !(cmd == "fault" && args[0] == "list"))
        std::cout << done << "\n";
    return finished(0);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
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
