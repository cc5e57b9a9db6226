// One key programmed from a profile: checked, written, read back, recorded.
#include "Provision.hpp"

#include "Engine.hpp"
#include "ExitCodes.hpp"
#include "KeyFile.hpp"
#include "NumberFormat.hpp"
#include "ProcessGuard.hpp"
#include "Profile.hpp"
#include "Records.hpp"

#include <QCryptographicHash>
#include <QString>
#include <QSysInfo>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <iostream>
#include <signal.h>
#include <unistd.h>

namespace cli {

namespace {

using nlohmann::json;

std::string sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string sha256(const std::vector<uint32_t>& words)
{
    QByteArray bytes;
    for (uint32_t w : words) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>((w >> shift) & 0xFF)); // little-endian words
    }
    return sha256(bytes);
}


std::string joined(const std::vector<uint32_t>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

// The check value a slot must have: the profile's, else the one recorded for the profile's last key.
std::optional<uint32_t> expectedCheck(const profile::Slot& slot, const std::string& recorded)
{
    if (slot.checkValue)
        return slot.checkValue;
    const std::string prefix = std::to_string(slot.slot) + "=";
    for (size_t start = 0; start < recorded.size();) {
        size_t end = recorded.find(',', start);
        if (end == std::string::npos)
            end = recorded.size();
        const std::string item = recorded.substr(start, end - start);
        if (item.rfind(prefix, 0) == 0)
            return static_cast<uint32_t>(std::strtoul(item.c_str() + prefix.size(), nullptr, 16));
        start = end + 1;
    }
    return std::nullopt;
}

// A CSV field, quoted when it holds a comma, a quote or a line end (quotes doubled).
std::string csvField(const std::string& value)
{
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

json rowJson(const records::Row& r)
{
    return {{"id", r.id},           {"serial", r.serial},   {"productId", r.productId},
            {"profile", r.profile}, {"profileSha256", r.profileSha256}, {"memorySha256", r.memorySha256},
            {"counters", r.counters}, {"checkValues", r.checkValues}, {"drawn", r.drawn},
            {"station", r.station}, {"started", r.started}, {"ended", r.ended},
            {"result", r.result},   {"step", r.step},       {"code", r.code}};
}

// Ctrl+C (or SIGTERM) asks the station to stop at the next step boundary; a second one ends it at once.
volatile std::sig_atomic_t g_stopAsked = 0;

void askToStop(int signal)
{
    if (g_stopAsked) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_stopAsked = 1;
}

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait between polls ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int prepare(Station& st, const Output& out)
{
    const ProvisionOptions& o = st.options;
    const profile::Loaded loaded = profile::load(o.profile);
    if (!loaded.profile)
        return out.error(exitcode::kInvalidInput, loaded.error + "; nothing was written");
    st.profile = *loaded.profile;
    for (const profile::Slot& slot : st.profile.keySlots) {
        keyfile::Read read = keyfile::readFile(slot.keyFile);
        if (!read.key)
            return out.error(exitcode::kInvalidInput, read.error + "; nothing was written");
        st.keys.push_back(*read.key);
        processguard::wipe(read.key);
    }
    std::string error;
    st.record = records::Records::open(o.records, error);
    if (!st.record)
        return out.error(exitcode::kRecordsFailed, error);
    st.stationName = o.station.empty() ? QSysInfo::machineHostName().toStdString() : o.station;
    st.profileSha256 = sha256(QByteArray::fromStdString(st.profile.text));
    return 0;
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

KeyResult refusal(int exitCode, const std::string& message, uint32_t serial)
{
    return {exitCode, "refused", json{{"serial", serial}}, message};
}

} // namespace

KeyResult programKey(KeyDevice& device, const Output& out, Station& st, const engine::Properties& key)
{
    const profile::Profile& p = st.profile;
    const uint32_t serial = key.config.SerialNumber;
    std::string error;
    if (std::string problem = profile::checkAgainst(p, key.config); !problem.empty())
        return refusal(exitcode::kInvalidInput, st.options.profile + ": " + problem + "; nothing was written", serial);
    const std::optional<bool> issued = st.record->issued(p.name, serial, error);
    if (!issued)
        return refusal(exitcode::kRecordsFailed, error, serial);
    if (*issued && !st.options.reissue) {
        return refusal(exitcode::kRefused,
                       "the key with serial " + out.number(serial) + " is recorded as issued for " + p.name +
                           "; nothing was written (--reissue programs it again)",
                       serial);
    }
    const std::string what = "program the key with serial " + out.number(serial) + " as " + p.name;
    if (out.global().dryRun)
        return {0, "dry run", json{{"serial", serial}, {"profile", p.name}, {"dryRun", true}},
                "would " + what + "; nothing was written\n"};
    if (const int refused = st.confirm(what); refused != 0)
        return {refused, "refused", json{{"serial", serial}}, {}}; // the question said so already

    // The started row, with the numbers drawn for this key, goes in before the first write.
    std::vector<records::Draw> draws;
    for (const profile::Field& f : p.fields) {
        if (f.kind == profile::Field::Kind::Sequence)
            draws.push_back({f.sequence, f.value});
    }
    records::Row row;
    row.serial = serial;
    row.productId = p.productId;
    row.profile = p.name;
    row.profileSha256 = st.profileSha256;
    row.counters = joined(p.counters);
    row.station = st.stationName;
    std::vector<uint32_t> drawn;
    // The image depends on the drawn numbers; its digest is filled in once they are known.
    if (!st.record->start(row, draws, drawn, error))
        return refusal(exitcode::kRecordsFailed, error, serial);
    const std::vector<uint32_t> memory = profile::memoryFor(p, serial, drawn);
    row.memorySha256 = sha256(memory);

    const auto completed = [&](const std::string& result, const std::string& step, int32_t code, int exitCode,
                               const std::string& message) {
        row.result = result;
        row.step = step;
        row.code = code;
        std::string recordError;
        std::string text = message;
        if (!st.record->finish(row, recordError))
            text += "; and the record could not be completed: " + recordError;
        return KeyResult{exitCode, result,
                         json{{"serial", serial}, {"step", step}, {"deviceCode", code}, {"record", row.id}}, text};
    };
    const auto failed = [&](const std::string& step, int32_t code, int exitCode, const std::string& message) {
        return completed("failed", step, code, exitCode, what + ": " + step + ": " + message);
    };
    const auto deviceFailed = [&](const std::string& step, int32_t code) {
        return failed(step, code, code >= 1 && code <= 8 ? code : exitcode::kDeviceOther, out.deviceText(code));
    };
    // Between two steps a stop that was asked for ends the key; the message says what the key holds. The
    // writes go in this order, and `written` counts those done.
    const std::vector<std::string> writes = {"memory", "counters", "key slots", "product ID"};
    size_t written = 0;
    const auto stopped = [&](const std::string& next) {
        const std::vector<std::string> done(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(written));
        const std::vector<std::string> missing(writes.begin() + static_cast<std::ptrdiff_t>(written), writes.end());
        const std::string state =
            done.empty() ? "nothing was written to the key with serial " + out.number(serial)
                         : "the key with serial " + out.number(serial) + " holds the profile's " + listed(done) +
                               (missing.empty() ? ", not verified" : "; not written: " + listed(missing));
        return completed("interrupted", next, 0, exitcode::kInterrupted,
                         "stopped before " + next + ": " + state + "; it is recorded as interrupted");
    };

    uint32_t productId = key.productId;
    const engine::Blocks blocks = engine::blocksToWrite(memory, nullptr, {}, true);
    if (!memory.empty()) {
        if (g_stopAsked)
            return stopped("write memory");
        st.showStep("writing memory", 0);
        if (const engine::Transfer t = engine::writeMemory(device, productId, memory, blocks); !t.ok())
            return deviceFailed("write memory", t.code);
    }
    ++written;
    if (!p.counters.empty()) {
        if (g_stopAsked)
            return stopped("write counters");
        st.showStep("writing counters", 1);
        if (const engine::Transfer t = engine::writeCounters(device, productId, p.counters); !t.ok())
            return deviceFailed("write counters", t.code);
    }
    ++written;
    if (g_stopAsked)
        return stopped("write key slots");
    st.showStep("writing keys", 2);
    for (size_t i = 0; i < p.keySlots.size(); ++i) {
        if (const int32_t code = engine::writeKey(device, productId, p.keySlots[i].slot, st.keys[i]); code != 0)
            return deviceFailed("write key slot " + std::to_string(p.keySlots[i].slot), code);
    }
    ++written;
    if (p.productId != productId) {
        if (g_stopAsked)
            return stopped("write product ID");
        if (const int32_t code = engine::writeProductId(device, productId, p.productId); code != 0)
            return deviceFailed("write product ID", code);
        productId = p.productId;
    }
    ++written;

    // Everything is read back; a key slot by its check value.
    if (g_stopAsked)
        return stopped("verify");
    st.showStep("verifying", 3);
    const auto mismatch = [&](const std::string& step, const engine::Verification& v) {
        if (v.code != 0)
            return deviceFailed(step, v.code);
        return failed(step, 0, exitcode::kVerifyMismatch, "what was read back differs from what was written");
    };
    if (const engine::Verification v = engine::verifyProductId(device, p.productId); !v.ok())
        return mismatch("verify product ID", v);
    if (!memory.empty()) {
        if (const engine::Verification v = engine::verifyMemory(device, productId, memory, blocks); !v.ok())
            return mismatch("verify memory", v);
    }
    std::vector<std::pair<uint32_t, uint32_t>> counters;
    for (uint32_t i = 0; i < p.counters.size(); ++i)
        counters.emplace_back(i, p.counters[i]);
    if (const engine::Verification v = engine::verifyCounters(device, productId, counters); !v.ok())
        return mismatch("verify counters", v);
    const std::string recorded = st.record->lastCheckValues(p.name, error);
    std::string checks;
    json checkList = json::object();
    for (const profile::Slot& slot : p.keySlots) {
        const engine::CheckValue check = engine::checkValue(device, productId, slot.slot);
        const std::string step = "verify key slot " + std::to_string(slot.slot);
        if (check.code != 0)
            return deviceFailed(step, check.code);
        const std::optional<uint32_t> expected = expectedCheck(slot, recorded);
        checks += (checks.empty() ? "" : ",") + std::to_string(slot.slot) + "=" + checkValueText(check.value);
        row.checkValues = checks;
        if (expected && *expected != check.value)
            return failed(step, 0, exitcode::kVerifyMismatch,
                          "the check value is " + checkValueText(check.value) + ", the profile's key gives " + checkValueText(*expected));
        checkList[std::to_string(slot.slot)] = checkValueText(check.value);
    }
    row.result = "issued";
    if (!st.record->finish(row, error))
        return {exitcode::kRecordsFailed, "failed", json{{"serial", serial}, {"record", row.id}},
                "the key with serial " + out.number(serial) + " is programmed and verified, but " + error};
    json drawnJson = json::array();
    for (uint32_t d : drawn)
        drawnJson.push_back(d);
    return {0,
            "issued",
            {{"serial", serial},
             {"profile", p.name},
             {"productId", p.productId},
             {"drawn", drawnJson},
             {"checkValues", checkList},
             {"record", row.id}},
            "issued the key with serial " + out.number(serial) + " as " + p.name +
                (drawn.empty() ? "" : " (drawn: " + row.drawn + ")") + ", verified and recorded\n"};
}

namespace {

// One key's outcome as a command's result: the result on stdout, an error on stderr.
int report(const Output& out, const KeyResult& r)
{
    if (r.exitCode == 0) {
        json object = r.detail;
        if (r.result == "issued")
            object["result"] = "issued";
        return out.finish(object, r.message);
    }
    return r.message.empty() ? r.exitCode : out.error(r.exitCode, r.message, r.detail);
}

// In a loop every key gives one JSON object on stdout, a failed one too; in text, failures go to stderr.
bool reportInLoop(const Output& out, const KeyResult& r)
{
    json object = r.detail;
    object["result"] = r.result;
    if (r.exitCode != 0) {
        object["error"] = r.message;
        object["exitCode"] = r.exitCode;
        if (!out.global().json) {
            out.error(r.exitCode, r.message);
            return true;
        }
    }
    return out.result(object, r.message);
}

void pause(int ms)
{
    if (g_stopAsked || ms <= 0)
        return;
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&wait, nullptr); // a signal ends it early
}

int loop(KeyDevice& device, const Output& out, Station& st)
{
    const ProvisionOptions& o = st.options;
    int issued = 0;
    int failed = 0;
    int refused = 0;
    int firstFailure = 0;
    const auto counts = [&] {
        return std::to_string(issued) + " issued, " + std::to_string(failed) + " failed" +
               (refused ? ", " + std::to_string(refused) + " refused" : "");
    };
    std::string current;
    st.showStep = [&](const std::string& what, uint32_t) { out.status(counts() + " | " + current + ": " + what); };
    uint32_t lastSerial = 0; // the key handled last
    bool awaitingRemoval = false; // it has not been seen removed yet
    int handled = 0;
    int exitCode = 0;
    while (!g_stopAsked && (o.count == 0 || handled < o.count)) {
        out.status(counts() + " | " + (awaitingRemoval ? "remove the key" : "waiting for a key"));
        engine::Properties key = engine::readProperties(device);
        if (!key.ok()) {
            if (key.code == 1)
                awaitingRemoval = false; // removed
            pause(o.pollMs);
            continue;
        }
        if (awaitingRemoval && lastSerial == key.config.SerialNumber) {
            pause(o.pollMs); // the same key, never removed: it is not programmed twice
            continue;
        }
        // A new key: it must still be there, the same one, after the settle time.
        const uint32_t serial = key.config.SerialNumber;
        pause(o.settleMs);
        if (g_stopAsked)
            break;
        key = engine::readProperties(device);
        if (!key.ok() || key.config.SerialNumber != serial)
            continue;
        current = "serial " + out.number(serial);
        const KeyResult r = programKey(device, out, st, key);
        ++handled;
        lastSerial = serial;
        awaitingRemoval = true;
        if (r.result == "issued")
            ++issued;
        else if (r.result == "refused")
            ++refused;
        else if (r.exitCode != 0)
            ++failed;
        if (r.exitCode != 0 && firstFailure == 0)
            firstFailure = r.exitCode;
        if (!reportInLoop(out, r)) {
            exitCode = exitcode::kOutputFailed;
            break;
        }
        if (r.exitCode == exitcode::kInterrupted) {
            exitCode = exitcode::kInterrupted;
            break;
        }
        if (r.exitCode == exitcode::kRecordsFailed) {
            out.error(exitcode::kRecordsFailed, "the record cannot be written; the station stops");
            break;
        }
    }
    out.done();
    if (exitCode == 0)
        exitCode = firstFailure;
    if (!out.global().json)
        std::cerr << "keravon: " << (g_stopAsked ? "stopped; " : "done; ") << counts() << "\n";
    return exitCode;
}

} // namespace

int provision(KeyDevice& device, const Output& out, const ProvisionOptions& o)
{
    // Everything given is read and checked before the key is touched.
    Station st(o);
    if (const int failed = prepare(st, out); failed != 0)
        return failed;
    catchStopSignals();
    if (o.loop) {
        // Asked once for the whole run; the keys themselves are not asked about.
        if (!out.global().dryRun) {
            if (const int refused = out.confirm("program every key attached as " + st.profile.name); refused != 0)
                return refused;
        }
        return loop(device, out, st);
    }
    st.showStep = [&out](const std::string& what, uint32_t step) { out.progress(what, step, 4); };
    st.confirm = [&out](const std::string& what) { return out.confirm(what); };
    const engine::Properties key = engine::readProperties(device);
    if (!key.ok())
        return out.deviceError(key.code, key.lookedUp ? "reading the configuration" : "looking up the key");
    return report(out, programKey(device, out, st, key));
}

int recordsList(const Output& out, const RecordsOptions& o)
{
    std::string error;
    std::unique_ptr<records::Records> record = records::Records::open(o.records, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    std::optional<uint32_t> serial;
    if (!o.serial.empty()) {
        const auto value = numbers::scanValue(o.serial, 0xFFFFFFFFull);
        if (!value)
            return out.error(exitcode::kInvalidInput, "the serial " + o.serial + " is not a whole number");
        serial = static_cast<uint32_t>(*value);
    }
    const std::vector<records::Row> rows = record->list(serial, error);
    if (!error.empty())
        return out.error(exitcode::kRecordsFailed, error);
    if (serial && rows.empty())
        return out.error(exitcode::kInvalidInput, "no record of the key with serial " + o.serial);
    json list = json::array();
    std::string text = o.csv ? "id,serial,product_id,profile,result,step,code,station,started,ended,drawn,check_values,"
                               "memory_sha256,profile_sha256\n"
                             : "";
    for (const records::Row& r : rows) {
        list.push_back(rowJson(r));
        if (o.csv) {
            const std::vector<std::string> fields = {std::to_string(r.id), std::to_string(r.serial),
                                                     std::to_string(r.productId), r.profile, r.result, r.step,
                                                     std::to_string(r.code), r.station, r.started, r.ended, r.drawn,
                                                     r.checkValues, r.memorySha256, r.profileSha256};
            for (size_t i = 0; i < fields.size(); ++i)
                text += (i ? "," : "") + csvField(fields[i]);
            text += "\n";
        } else {
            text += std::to_string(r.id) + "  " + out.number(r.serial) + "  " + r.profile + "  " + r.result +
                    (r.step.empty() ? "" : " (" + r.step + ", code " + std::to_string(r.code) + ")") + "  " +
                    r.started + (r.drawn.empty() ? "" : "  " + r.drawn) + "\n";
        }
    }
    return out.finish(json{{"records", list}}, text);
}

} // namespace cli
