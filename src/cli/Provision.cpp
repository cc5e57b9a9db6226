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

} // namespace

int provision(KeyDevice& device, const Output& out, const ProvisionOptions& o)
{
    // Everything given is read and checked before the key is touched.
    const profile::Loaded loaded = profile::load(o.profile);
    if (!loaded.profile)
        return out.error(exitcode::kInvalidInput, loaded.error + "; nothing was written");
    const profile::Profile& p = *loaded.profile;
    std::vector<engine::Key> keys;
    const processguard::WipedAtExit wiped(keys); // on every way out, success or not
    for (const profile::Slot& slot : p.keySlots) {
        keyfile::Read read = keyfile::readFile(slot.keyFile);
        if (!read.key)
            return out.error(exitcode::kInvalidInput, read.error + "; nothing was written");
        keys.push_back(*read.key);
        processguard::wipe(read.key);
    }
    std::string error;
    const std::string where = o.records.empty() ? records::defaultLocation() : o.records;
    std::unique_ptr<records::Records> record = records::Records::open(where, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);

    const engine::Properties key = engine::readProperties(device);
    if (!key.ok())
        return out.deviceError(key.code, key.lookedUp ? "reading the configuration" : "looking up the key");
    const uint32_t serial = key.config.SerialNumber;
    if (std::string problem = profile::checkAgainst(p, key.config); !problem.empty()) {
        return out.error(exitcode::kInvalidInput, o.profile + ": " + problem + "; nothing was written");
    }
    const std::optional<bool> issued = record->issued(p.name, serial, error);
    if (!issued)
        return out.error(exitcode::kRecordsFailed, error);
    if (*issued && !o.reissue) {
        return out.error(exitcode::kRefused,
                         "the key with serial " + out.number(serial) + " is recorded as issued for " + p.name +
                             "; nothing was written (--reissue programs it again)",
                         json{{"serial", serial}});
    }
    const std::string what = "program the key with serial " + out.number(serial) + " as " + p.name;
    if (out.global().dryRun) {
        return out.finish(json{{"serial", serial}, {"profile", p.name}, {"dryRun", true}},
                          "would " + what + "; nothing was written\n");
    }
    if (const int refused = out.confirm(what); refused != 0)
        return refused;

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
    row.profileSha256 = sha256(QByteArray::fromStdString(p.text));
    row.counters = joined(p.counters);
    row.station = o.station.empty() ? QSysInfo::machineHostName().toStdString() : o.station;
    std::vector<uint32_t> drawn;
    // The image depends on the drawn numbers; its digest is filled in once they are known.
    if (!record->start(row, draws, drawn, error))
        return out.error(exitcode::kRecordsFailed, error);
    const std::vector<uint32_t> memory = profile::memoryFor(p, serial, drawn);
    row.memorySha256 = sha256(memory);

    uint32_t productId = key.productId;
    const auto failed = [&](const std::string& step, int32_t code, int exitCode, const std::string& message) {
        row.result = "failed";
        row.step = step;
        row.code = code;
        std::string recordError;
        if (!record->finish(row, recordError))
            out.error(exitcode::kRecordsFailed, recordError);
        return out.error(exitCode, what + ": " + step + ": " + message,
                         json{{"serial", serial}, {"step", step}, {"deviceCode", code}});
    };
    const auto deviceFailed = [&](const std::string& step, int32_t code) {
        return failed(step, code, code >= 1 && code <= 8 ? code : exitcode::kDeviceOther, out.deviceText(code));
    };

    const engine::Blocks blocks = engine::blocksToWrite(memory, nullptr, {}, true);
    if (!memory.empty()) {
        out.progress("writing memory", 0, 4);
        if (const engine::Transfer t = engine::writeMemory(device, productId, memory, blocks); !t.ok())
            return deviceFailed("write memory", t.code);
    }
    if (!p.counters.empty()) {
        out.progress("writing counters", 1, 4);
        if (const engine::Transfer t = engine::writeCounters(device, productId, p.counters); !t.ok())
            return deviceFailed("write counters", t.code);
    }
    out.progress("writing keys", 2, 4);
    for (size_t i = 0; i < p.keySlots.size(); ++i) {
        if (const int32_t code = engine::writeKey(device, productId, p.keySlots[i].slot, keys[i]); code != 0)
            return deviceFailed("write key slot " + std::to_string(p.keySlots[i].slot), code);
    }
    if (p.productId != productId) {
        if (const int32_t code = engine::writeProductId(device, productId, p.productId); code != 0)
            return deviceFailed("write product ID", code);
        productId = p.productId;
    }

    // Everything is read back; a key slot by its check value.
    out.progress("verifying", 3, 4);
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
    const std::string recorded = record->lastCheckValues(p.name, error);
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
    row.checkValues = checks;
    row.result = "issued";
    if (!record->finish(row, error))
        return out.error(exitcode::kRecordsFailed, "the key is programmed and verified, but " + error);
    json drawnJson = json::array();
    for (uint32_t d : drawn)
        drawnJson.push_back(d);
    const json result = {{"serial", serial},     {"profile", p.name},     {"productId", p.productId},
                         {"drawn", drawnJson},   {"checkValues", checkList}, {"record", row.id},
                         {"result", "issued"}};
    return out.finish(result, "issued the key with serial " + out.number(serial) + " as " + p.name +
                                  (drawn.empty() ? "" : " (drawn: " + row.drawn + ")") + ", verified and recorded\n");
}

int recordsList(const Output& out, const RecordsOptions& o)
{
    std::string error;
    const std::string where = o.records.empty() ? records::defaultLocation() : o.records;
    std::unique_ptr<records::Records> record = records::Records::open(where, error);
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
