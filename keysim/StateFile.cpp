// JSON form, lock and atomic replacement of the simulated key's state file.
#include "StateFile.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keysim {

using nlohmann::json;

namespace {

constexpr std::streamsize kMaxFileBytes = 1 << 20;

std::function<void()>& beforeRenameHook()
{
    static std::function<void()> hook;
    return hook;
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void makeDirectories(const std::string& dir)
{
    if (dir.empty() || dir == "." || dir == "/")
        return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return;
    makeDirectories(directoryOf(dir));
    ::mkdir(dir.c_str(), 0700);
}

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

const json& member(const json& obj, const char* name, const std::string& where)
{
    if (!obj.is_object())
        fail(where + " is not an object");
    auto it = obj.find(name);
    if (it == obj.end())
        fail(where + name + " is missing");
    return *it;
}

uint32_t u32(const json& value, const std::string& where)
{
    if (!value.is_number_integer() || value.is_number_float())
        fail(where + " is not a whole number");
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > 0xFFFFFFFFull)
            fail(where + " is over 4294967295");
        return static_cast<uint32_t>(value.get<uint64_t>());
    }
    const int64_t v = value.get<int64_t>();
    if (v < 0 || v > 0xFFFFFFFFll)
        fail(where + " is outside 0 to 4294967295");
    return static_cast<uint32_t>(v);
}

std::vector<uint32_t> words(const json& value, const std::string& where, size_t limit)
{
    if (!value.is_array())
        fail(where + " is not an array");
    if (value.size() > limit)
        fail(where + " holds " + std::to_string(value.size()) + " entries, over the limit of " + std::to_string(limit));
    std::vector<uint32_t> out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
        out.push_back(u32(value[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

KeyState fromJson(const json& j)
{
    const json& format = member(j, "format", "");
    if (!format.is_number_integer() || format.get<int64_t>() != kFormatVersion)
        fail("format is not " + std::to_string(kFormatVersion));
    KeyState s;
    const json& c = member(j, "config", "");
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
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string where = "key_slots[" + std::to_string(i) + "]";
        auto key = words(slots[i], where, 4);
        if (key.size() != 4)
            fail(where + " does not hold four words");
        s.keySlots.push_back({key[0], key[1], key[2], key[3]});
    }
    const json& faults = member(j, "faults", "");
    if (!faults.is_array())
        fail("faults is not an array");
    for (size_t i = 0; i < faults.size(); ++i) {
        const std::string where = "faults[" + std::to_string(i) + "]";
        const json& f = faults[i];
        const json& call = member(f, "call", where + ".");
        if (!call.is_string() || !callFromName(call.get<std::string>()))
            fail(where + ".call does not name one of the nine operations");
        const json& code = member(f, "code", where + ".");
        if (!code.is_number_integer() || code.get<int64_t>() < INT32_MIN || code.get<int64_t>() > INT32_MAX)
            fail(where + ".code is not a 32-bit whole number");
        Fault fault{*callFromName(call.get<std::string>()), std::nullopt, static_cast<int32_t>(code.get<int64_t>())};
        if (auto at = f.find("at"); at != f.end() && !at->is_null()) {
            if (!at->is_number_integer())
                fail(where + ".at is not a whole number");
            fault.at = at->get<int64_t>();
        }
        s.faults.push_back(fault);
    }
    if (const std::string problem = validate(s); !problem.empty())
        fail(problem);
    return s;
}

} // namespace

std::string statePath()
{
    if (const char* explicitPath = std::getenv("KRV_SIM_STATE"); explicitPath && *explicitPath)
        return explicitPath;
    std::string base;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/state";
    else
        base = "/tmp";
    return base + "/keravon/simulated-key.json";
}

LoadResult parseState(const std::string& text)
{
    try {
        return {fromJson(json::parse(text)), {}, false};
    } catch (const json::exception& e) {
        return {std::nullopt, std::string("not valid JSON: ") + e.what(), false};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what(), false};
    }
}

LoadResult loadState(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return {std::nullopt, "no such file", true};
        return {std::nullopt, std::string("cannot be read: ") + std::strerror(errno), false};
    }
    std::string text;
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > static_cast<size_t>(kMaxFileBytes))
            return {std::nullopt, "is larger than 1 MiB", false};
    }
    return parseState(text);
}

std::string toJson(const KeyState& s, bool withKeys)
{
    json slots = json::array();
    for (const auto& key : s.keySlots) {
        if (withKeys)
            slots.push_back(key);
        else
            slots.push_back(key != std::array<uint32_t, 4>{0, 0, 0, 0} ? "set" : "empty");
    }
    json faults = json::array();
    for (const Fault& f : s.faults) {
        json jf = {{"call", std::string(callName(f.call))}, {"code", f.code}};
        if (f.at)
            jf["at"] = *f.at;
        faults.push_back(jf);
    }
    const json j = {{"format", kFormatVersion},
                    {"config",
                     {{"type_code", s.config.TypeCode},
                      {"reserved", s.config.Reserved},
                      {"software_version", s.config.SoftwareVersion},
                      {"hardware_version", s.config.HardwareVersion},
                      {"serial_number", s.config.SerialNumber},
                      {"memory_size", s.config.MemorySize},
                      {"counter_count", s.config.CounterCount},
                      {"key_slot_count", s.config.KeySlotCount}}},
                    {"product_id", s.productId},
                    {"attached", s.attached},
                    {"latency_ms", s.latencyMs},
                    {"memory", s.memory},
                    {"counters", s.counters},
                    {"key_slots", slots},
                    {"faults", faults}};
    return j.dump(1) + "\n";
}

std::string saveState(const std::string& path, const KeyState& state)
{
    const std::string dir = directoryOf(path);
    makeDirectories(dir);
    std::string tmp = path + ".tmpXXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    const std::string text = toJson(state);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string err = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return "cannot write " + tmp + ": " + err;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return "cannot flush " + tmp;
    }
    if (beforeRenameHook())
        beforeRenameHook()();
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string err = std::strerror(errno);
        ::unlink(tmp.c_str());
        return "cannot replace " + path + ": " + err;
    }
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

void setBeforeRenameHook(std::function<void()> hook)
{
    beforeRenameHook() = std::move(hook);
}

StateLock::StateLock(const std::string& path)
{
    makeDirectories(directoryOf(path));
    m_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

StateLock::~StateLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing drops the lock
}

int32_t transact(const std::string& path, const std::function<Outcome(KeyState&)>& op, uint32_t* latencyMs)
{
    StateLock lock(path);
    if (!lock.held())
        return kNotFound;
    LoadResult loaded = loadState(path);
    bool created = false;
    if (!loaded.state) {
        if (!loaded.missing)
            return kNotFound; // a damaged file is kept for its owner to look at
        loaded.state = defaultKey();
        created = true;
    }
    KeyState& state = *loaded.state;
    if (latencyMs)
        *latencyMs = state.latencyMs;
    const Outcome outcome = op(state);
    if (outcome.changed || created) {
        if (!saveState(path, state).empty())
            return kNotFound; // a change that did not reach the disk did not happen
    }
    return outcome.code;
}

} // namespace keysim
