// The simulated key's state file: its JSON form, its place, and the calls run on it under the lock. The
// system's part (reading, replacing, locking) is in StateFilePosix.cpp and StateFileWin32.cpp.
#include "keysim/StateFile.hpp"
#include "common/JsonMembers.hpp"
#include "common/UserFolders.hpp"
#include "keysim/StateFileSystem.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace keysim {

using nlohmann::json;

namespace {

constexpr size_t kMaxFileBytes = 1 << 20;

std::function<void()>& beforeRenameHook()
{
    static std::function<void()> hook;
    return hook;
}

// Reads the state file (see statefs::readState) and parses it; `seen` takes the file's stamp.
LoadResult readStateFile(const std::string& path, FileStamp* seen)
{
    statefs::Read read = statefs::readState(path, kMaxFileBytes);
    if (!read.error.empty())
        return {std::nullopt, read.error, read.missing};
    if (seen)
        *seen = read.stamp;
    return parseState(read.text);
}

bool syncWanted()
{
    const char* sync = std::getenv("KRV_SIM_SYNC");
    return !(sync && std::string(sync) == "0");
}

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// Member names are checked as they are read; the place of a fault is spelled out only when there is one.
const json& member(const json& obj, const char* name, const char* where)
{
    auto it = obj.find(name);
    if (it == obj.end())
        fail(std::string(where) + name + " is missing");
    return *it;
}

void onlyMembers(const json& obj, std::initializer_list<const char*> names, const std::string& where)
{
    if (!obj.is_object())
        fail((where.empty() ? std::string("the file") : where) + " is not an object");
    if (const auto name = jsonmembers::unknown(obj, names))
        fail((where.empty() ? "" : where + ".") + "'" + *name + "' is not a member of the state file");
}

bool asU32(const json& value, uint32_t& out)
{
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > 0xFFFFFFFFull)
            return false;
        out = static_cast<uint32_t>(value.get<uint64_t>());
        return true;
    }
    if (!value.is_number_integer())
        return false;
    const int64_t v = value.get<int64_t>();
    if (v < 0 || v > 0xFFFFFFFFll)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

uint32_t u32(const json& value, const char* where)
{
    uint32_t out = 0;
    if (!asU32(value, out))
        fail(std::string(where) + " is not a whole number from 0 to 4294967295");
    return out;
}

// A signed whole number within [min, max]; a number past 64 bits never wraps into range.
bool asInt(const json& value, int64_t min, int64_t max, int64_t& out)
{
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(max))
            return false;
        out = static_cast<int64_t>(value.get<uint64_t>());
        return out >= min;
    }
    if (!value.is_number_integer())
        return false;
    out = value.get<int64_t>();
    return out >= min && out <= max;
}

std::vector<uint32_t> words(const json& value, const char* where, size_t limit)
{
    if (!value.is_array())
        fail(std::string(where) + " is not an array");
    if (value.size() > limit)
        fail(std::string(where) + " holds " + std::to_string(value.size()) + " entries, over the limit of " +
             std::to_string(limit));
    std::vector<uint32_t> out(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (!asU32(value[i], out[i]))
            fail(std::string(where) + "[" + std::to_string(i) + "] is not a whole number from 0 to 4294967295");
    }
    return out;
}

std::vector<Fault> faultList(const json& faults, const std::string& name)
{
    if (!faults.is_array())
        fail(name + " is not an array");
    std::vector<Fault> out;
    for (size_t i = 0; i < faults.size(); ++i) {
        const std::string where = name + "[" + std::to_string(i) + "]";
        const json& f = faults[i];
        onlyMembers(f, {"call", "code", "at"}, where);
        const json& call = member(f, "call", "faults[].");
        if (!call.is_string() || !callFromName(call.get<std::string>()))
            fail(where + ".call does not name one of the nine operations");
        int64_t code = 0;
        if (!asInt(member(f, "code", "faults[]."), INT32_MIN, INT32_MAX, code))
            fail(where + ".code is not a 32-bit whole number");
        Fault fault{*callFromName(call.get<std::string>()), std::nullopt, static_cast<int32_t>(code)};
        if (auto at = f.find("at"); at != f.end() && !at->is_null()) {
            int64_t value = 0;
            if (!asInt(*at, INT32_MIN, INT32_MAX, value))
                fail(where + ".at is not a 32-bit whole number");
            fault.at = value;
        }
        out.push_back(fault);
    }
    return out;
}

// The tray of a state file of the tray's format: the keys waiting, each with its faults.
Tray trayOf(const json& t)
{
    onlyMembers(t, {"auto_swap", "product_id", "waiting"}, "tray");
    Tray tray;
    const json& autoSwap = member(t, "auto_swap", "tray.");
    if (!autoSwap.is_boolean())
        fail("tray.auto_swap is not true or false");
    tray.autoSwap = autoSwap.get<bool>();
    tray.productId = u32(member(t, "product_id", "tray."), "tray.product_id");
    const json& waiting = member(t, "waiting", "tray.");
    if (!waiting.is_array())
        fail("tray.waiting is not an array");
    if (waiting.size() > kMaxTrayKeys)
        fail("tray.waiting holds " + std::to_string(waiting.size()) + " keys, over the limit of " +
             std::to_string(kMaxTrayKeys));
    for (size_t i = 0; i < waiting.size(); ++i) {
        const std::string where = "tray.waiting[" + std::to_string(i) + "]";
        onlyMembers(waiting[i], {"faults", "serial"}, where);
        TrayKey key;
        key.serial = u32(member(waiting[i], "serial", "tray.waiting[]."), (where + ".serial").c_str());
        key.faults = faultList(member(waiting[i], "faults", "tray.waiting[]."), where + ".faults");
        tray.waiting.push_back(std::move(key));
    }
    return tray;
}

KeyState fromJson(const json& j)
{
    if (!j.is_object())
        fail("the file is not an object");
    const json& format = member(j, "format", "");
    if (!format.is_number_integer() ||
        (format.get<int64_t>() != kFormatVersion && format.get<int64_t>() != kTrayFormatVersion))
        fail("format is not " + std::to_string(kFormatVersion) + " or " + std::to_string(kTrayFormatVersion));
    if (format.get<int64_t>() == kTrayFormatVersion)
        onlyMembers(j,
                    {"format", "config", "product_id", "attached", "latency_ms", "memory", "counters", "key_slots",
                     "faults", "tray"},
                    "");
    else
        onlyMembers(
            j,
            {"format", "config", "product_id", "attached", "latency_ms", "memory", "counters", "key_slots", "faults"},
            "");
    KeyState s;
    const json& c = member(j, "config", "");
    onlyMembers(c,
                {"type_code", "reserved", "software_version", "hardware_version", "serial_number", "memory_size",
                 "counter_count", "key_slot_count"},
                "config");
    s.config.TypeCode = u32(member(c, "type_code", "config."), "config.type_code");
    s.config.Reserved = u32(member(c, "reserved", "config."), "config.reserved");
    s.config.SoftwareVersion = u32(member(c, "software_version", "config."), "config.software_version");
    s.config.HardwareVersion = u32(member(c, "hardware_version", "config."), "config.hardware_version");
    s.config.SerialNumber = u32(member(c, "serial_number", "config."), "config.serial_number");
    s.config.MemorySize = u32(member(c, "memory_size", "config."), "config.memory_size");
    s.config.CounterCount = u32(member(c, "counter_count", "config."), "config.counter_count");
    s.config.KeySlotCount = u32(member(c, "key_slot_count", "config."), "config.key_slot_count");
    s.productId = u32(member(j, "product_id", ""), "product_id");
    const json& attached = member(j, "attached", "");
    if (!attached.is_boolean())
        fail("attached is not true or false");
    s.attached = attached.get<bool>();
    s.latencyMs = u32(member(j, "latency_ms", ""), "latency_ms");
    s.memory = words(member(j, "memory", ""), "memory", kMaxMemoryWords);
    s.counters = words(member(j, "counters", ""), "counters", kMaxCounters);
    const json& slots = member(j, "key_slots", "");
    if (!slots.is_array())
        fail("key_slots is not an array");
    if (slots.size() > kMaxKeySlots)
        fail("key_slots holds " + std::to_string(slots.size()) + " keys, over the limit of 64");
    s.keySlots.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const json& key = slots[i];
        bool ok = key.is_array() && key.size() == 4;
        for (size_t w = 0; ok && w < 4; ++w)
            ok = asU32(key[w], s.keySlots[i][w]);
        if (!ok)
            fail("key_slots[" + std::to_string(i) + "] is not four words from 0 to 4294967295");
    }
    s.faults = faultList(member(j, "faults", ""), "faults");
    if (format.get<int64_t>() == kTrayFormatVersion)
        s.tray = trayOf(member(j, "tray", ""));
    if (const std::string problem = validate(s); !problem.empty())
        fail(problem);
    return s;
}

// The line and column of a byte offset, for a parse error that must not quote the text (it may be a key).
std::string position(const std::string& text, size_t byte)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What the process knows of the state file: the parsed state and the file it came from.
struct Cache {
    std::mutex mutex;
    bool valid = false;
    std::string path;
    FileStamp st;
    FileStamp dir; // a writer that died mid-save changed the folder, and leaves work for the next call
    KeyState state;
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

StateLocation stateLocation()
{
    if (const char* explicitPath = std::getenv("KRV_SIM_STATE"); explicitPath && *explicitPath)
        return {explicitPath, false, {}};
    const std::string base = userfolders::base(userfolders::Kind::State);
    if (base.empty())
        return {{}, false, "no state file: set KRV_SIM_STATE to a file, or XDG_STATE_HOME or HOME to your own folder"};
#if defined(_WIN32)
    return {base + "\\keravon\\simulated-key.json", true, {}};
#else
    return {base + "/keravon/simulated-key.json", true, {}};
#endif
}

std::string statePath()
{
    return stateLocation().path;
}

void createStateFolder(const std::string& path)
{
    statefs::makeDirectories(statefs::directoryOf(path));
}

std::string saveState(const std::string& path, const KeyState& state)
{
    return statefs::replaceState(path, toJson(state), syncWanted(), beforeRenameHook());
}

void removeStaleTemporaries(const std::string& path)
{
    statefs::removeTemporaries(path);
}

int lockTimeoutMs()
{
    if (const char* value = std::getenv("KRV_SIM_LOCK_TIMEOUT_MS"); value && *value) {
        char* end = nullptr;
        const long ms = std::strtol(value, &end, 10);
        if (end && *end == '\0' && ms >= 0 && ms <= 600000)
            return static_cast<int>(ms);
    }
    return 3000;
}

LoadResult parseState(const std::string& text)
{
    try {
        // Duplicate members are refused: with "last one wins" a file could say two things at once.
        std::vector<std::vector<std::string>> seen;
        std::string duplicate;
        const json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
            if (event == json::parse_event_t::object_start) {
                seen.emplace_back();
            } else if (event == json::parse_event_t::object_end) {
                if (!seen.empty())
                    seen.pop_back();
            } else if (event == json::parse_event_t::key && !seen.empty()) {
                const std::string& key = parsed.get_ref<const std::string&>();
                for (const std::string& k : seen.back())
                    if (k == key && duplicate.empty())
                        duplicate = key;
                seen.back().push_back(key);
            }
            return true;
        };
        const json j = json::parse(text, check);
        if (!duplicate.empty())
            return {std::nullopt, "the member '" + duplicate + "' appears twice", false};
        return {fromJson(j), {}, false};
    } catch (const json::parse_error& e) {
        return {std::nullopt, "not valid JSON at " + position(text, e.byte > 0 ? e.byte - 1 : 0), false};
    } catch (const json::exception&) {
        return {std::nullopt, "not a valid state file", false};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what(), false};
    }
}

LoadResult loadState(const std::string& path)
{
    return readStateFile(path, nullptr);
}
namespace {

// Writes the state in the layout nlohmann's dump(1) gives (members sorted, one value a line, one blank of
// indent a level), by hand: a save is on every write's path, and building a JSON tree for it cost more than
// the rest of a fast-mode save.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : m_out(out) {}
    void open(char bracket)
    {
        m_out += bracket;
        m_first.push_back(true);
    }
    void close(char bracket)
    {
        const bool empty = m_first.back();
        m_first.pop_back();
        if (!empty) {
            m_out += '\n';
            m_out.append(m_first.size(), ' ');
        }
        m_out += bracket;
    }
    void key(std::string_view name)
    {
        next();
        m_out += '"';
        m_out += name;
        m_out += "\": ";
    }
    void element() { next(); }
    void number(int64_t value)
    {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
        m_out.append(buf, end);
    }
    void text(std::string_view value) // only names of this file's own making: nothing to escape
    {
        m_out += '"';
        m_out += value;
        m_out += '"';
    }
    void words(const uint32_t* first, size_t count)
    {
        open('[');
        for (size_t i = 0; i < count; ++i) {
            element();
            number(first[i]);
        }
        close(']');
    }
    void faults(const std::vector<Fault>& list)
    {
        open('[');
        for (const Fault& f : list) {
            element();
            open('{');
            if (f.at) {
                key("at");
                number(*f.at);
            }
            key("call");
            text(callName(f.call));
            key("code");
            number(f.code);
            close('}');
        }
        close(']');
    }

private:
    void next()
    {
        if (!m_first.back())
            m_out += ',';
        m_first.back() = false;
        m_out += '\n';
        m_out.append(m_first.size(), ' ');
    }
    std::string& m_out;
    std::vector<bool> m_first;
};

} // namespace

std::string toJson(const KeyState& s, bool withKeys)
{
    std::string out;
    out.reserve(16 * (s.memory.size() + s.counters.size() + 5 * s.keySlots.size()) + 512);
    JsonWriter w(out);
    w.open('{');
    w.key("attached");
    out += s.attached ? "true" : "false";
    w.key("config");
    w.open('{');
    const std::pair<std::string_view, uint32_t> config[] = {{"counter_count", s.config.CounterCount},
                                                            {"hardware_version", s.config.HardwareVersion},
                                                            {"key_slot_count", s.config.KeySlotCount},
                                                            {"memory_size", s.config.MemorySize},
                                                            {"reserved", s.config.Reserved},
                                                            {"serial_number", s.config.SerialNumber},
                                                            {"software_version", s.config.SoftwareVersion},
                                                            {"type_code", s.config.TypeCode}};
    for (const auto& [name, value] : config) {
        w.key(name);
        w.number(value);
    }
    w.close('}');
    w.key("counters");
    w.words(s.counters.data(), s.counters.size());
    w.key("faults");
    w.faults(s.faults);
    w.key("format");
    w.number(s.tray ? kTrayFormatVersion : kFormatVersion);
    w.key("key_slots");
    w.open('[');
    for (const auto& key : s.keySlots) {
        w.element();
        if (withKeys)
            w.words(key.data(), key.size());
        else
            w.text(key != std::array<uint32_t, 4>{0, 0, 0, 0} ? "set" : "empty");
    }
    w.close(']');
    w.key("latency_ms");
    w.number(s.latencyMs);
    w.key("memory");
    w.words(s.memory.data(), s.memory.size());
    w.key("product_id");
    w.number(s.productId);
    if (s.tray) {
        w.key("tray");
        w.open('{');
        w.key("auto_swap");
        out += s.tray->autoSwap ? "true" : "false";
        w.key("product_id");
        w.number(s.tray->productId);
        w.key("waiting");
        w.open('[');
        for (const TrayKey& key : s.tray->waiting) {
            w.element();
            w.open('{');
            w.key("faults");
            w.faults(key.faults);
            w.key("serial");
            w.number(key.serial);
            w.close('}');
        }
        w.close(']');
        w.close('}');
    }
    w.close('}');
    out += '\n';
    return out;
}

void setBeforeRenameHook(std::function<void()> hook)
{
    beforeRenameHook() = std::move(hook);
}

int32_t transact(const std::string& path, const std::function<Outcome(KeyState&)>& op, uint32_t* latencyMs)
{
    if (path.empty())
        return statusCode(KeyStatus::KeyNotFound);
    StateLock lock(path);
    if (lock.busy())
        return statusCode(KeyStatus::PortBusy);
    if (!lock.held())
        return statusCode(KeyStatus::KeyNotFound);

    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.mutex);
    FileStamp st;
    const bool exists = statefs::stampOf(path, st);
    const FileStamp& dir = lock.folder();
    bool created = false;
    if (!(c.valid && c.path == path && exists && st == c.st && dir == c.dir)) {
        c.valid = false;
        removeStaleTemporaries(path);
        LoadResult loaded = readStateFile(path, &st);
        if (!loaded.state) {
            if (!loaded.missing)
                return statusCode(KeyStatus::KeyNotFound); // a damaged file is kept for its owner to look at
            loaded.state = defaultKey();
            created = true;
        }
        c.state = std::move(*loaded.state);
        c.path = path;
        c.st = st;
        c.dir = dir;
        c.valid = !created;
    }
    // The operation works on the kept state itself; should its change not reach the disk, the kept state is
    // dropped and the next call reads the file again.
    if (latencyMs)
        *latencyMs = c.state.latencyMs;
    const Outcome outcome = op(c.state);
    if (outcome.changed || created) {
        if (!saveState(path, c.state).empty()) {
            c.valid = false;
            return statusCode(KeyStatus::KeyNotFound); // a change that did not reach the disk did not happen
        }
        c.valid = statefs::stampOf(path, c.st) && lock.refreshFolder();
        c.dir = lock.folder();
    }
    return outcome.code;
}

} // namespace keysim
