// The issuer's commands of field updates: `update make` writes the update the issuer's logic makes ready and
// records it, `records receipt` records the row a checked receipt gives.
#include "cli/UpdateIssue.hpp"

#include "engine/ExitCodes.hpp"
#include "engine/ImageFile.hpp"
#include "engine/ProcessGuard.hpp"
#include "platform/Platform.hpp"
#include "records/Records.hpp"
#include "text/Speech.hpp"
#include "update/FieldUpdate.hpp"
#include "update/Issuer.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace cli {

using text::say;

namespace {

using nlohmann::json;

// Writes the update's file and records its row. The update's number is the key's own, drawn once: the record
// keeps it as drawn with the update's row, so that two makes at once never give two updates one number; one
// drawn meanwhile (its number kept, or its file there) is passed over. nullopt once both are written (`result`
// the file's JSON, with `warning` when there is one), else the exit code said (a dry run's too).
std::optional<int> writeUpdate(const Output& out, const UpdateMakeOptions& o, provision::Records& record,
                               update::Update& u, const engine::Key& key, provision::Row& row, json& result,
                               const std::string& warning)
{
    const std::string said =
        warning.empty() ? std::string() : say(KRV_TEXT("keravon", "warning: %1"), {warning}) + "\n";
    constexpr int kTries = 16;
    text::Line error;
    for (int attempt = 0;; ++attempt) {
        u.mac = update::macWithKey(update::canonicalText(u), key);
        const std::string text = update::encode(u);
        const std::string name = update::fileName(u.serial, u.number, update::kUpdateSuffix);
        const std::string path = (std::filesystem::path(o.outFolder) / name).string();
        result = json::parse(text);
        result["file"] = path;
        if (!warning.empty())
            result["warning"] = warning;
        if (out.global().dryRun) {
            result["dryRun"] = true;
            return out.finish(
                result, text + said + say(KRV_TEXT("keravon", "would write %1; nothing was written"), {path}) + "\n");
        }
        const bool there = platform::exists(path); // another make's file of this number: its number is taken
        if (const std::string failed = there ? std::string() : platform::writeNewPrivateFile(path, text);
            !failed.empty())
            return out.error(exitcode::kOutputFailed, failed);
        json detail = update::detailOf(row);
        detail.update(
            json{{"update", u.number}, {"sha256", update::digestOf(u)}, {"validUntil", u.validUntil}, {"file", name}});
        row.detail = detail.dump();
        bool taken = there;
        if (!there &&
            record.append(row, provision::Records::Kept{"update " + std::to_string(u.serial), u.number}, taken, error))
            return std::nullopt;
        if (!there)
            std::remove(path.c_str()); // an update the record does not know could never be taken back
        if (!taken)
            return out.error(exitcode::kRecordsFailed,
                             say(KRV_TEXT("keravon", "%1; no update was made"), {error.said()}));
        if (attempt + 1 == kTries)
            return out.error(
                exitcode::kRecordsFailed,
                say(KRV_TEXT("keravon", "update numbers up to %1 for the key with serial %2 were all taken "
                                        "meanwhile; no update was made"),
                    {std::to_string(u.number), out.serial(u.serial)}));
        ++u.number;
    }
}

std::unique_ptr<provision::Records> openRecord(const std::string& where, text::Line& error)
{
    return records::open(where, records::Open::Existing, error);
}

// The command line's reader of numbers, for the issuer's logic.
update::NumberReader numbersOf(const Output& out)
{
    return [&out](const std::string& text, uint64_t maximum) { return out.scanNumber(text, maximum); };
}

} // namespace

int updateMake(const Output& out, const UpdateMakeOptions& o)
{
    const update::Issuer issuer(o.profile);
    if (!issuer.profile())
        return out.error(issuer.refusal().code, issuer.refusal().message);
    const auto serial = out.scanSerial(o.serial);
    if (!serial)
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "the serial %1 is not a whole number"), {o.serial}));
    std::string validUntil = o.validUntil.empty() ? update::daysFromToday(o.validDays) : o.validUntil;
    if (!update::isDate(validUntil) || validUntil < update::today())
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "--valid-until takes a day from today on, as YYYY-MM-DD")));
    text::Line error;
    const std::unique_ptr<provision::Records> record = openRecord(o.records, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    const std::vector<provision::Row> rows = record->list(static_cast<uint32_t>(*serial), error);
    if (!error.empty())
        return out.error(exitcode::kRecordsFailed, error);
    const update::Asked asked{
        o.profile, o.to, o.setWords, o.setCounters, o.productId, o.licenceExpires, o.licenceFeatures, o.licenceSeats};
    update::Refusal refusal;
    std::optional<engine::Key> key;
    const processguard::WipedAtExit<std::optional<engine::Key>> wipeKey{key};
    std::optional<update::Ready> made =
        update::ready(issuer, static_cast<uint32_t>(*serial), rows, asked, numbersOf(out), validUntil,
                      records::stationName(o.station), out.serial(*serial), record->where(), key, refusal);
    if (!made)
        return out.error(refusal.code, refusal.message);
    update::Update& u = made->update;
    json result;
    if (const std::optional<int> ended = writeUpdate(out, o, *record, u, *key, made->row, result, made->warning))
        return *ended;
    result["record"] = made->row.id;
    return out.finish(
        result,
        (made->warning.empty() ? std::string() : say(KRV_TEXT("keravon", "warning: %1"), {made->warning}) + "\n") +
            say(KRV_TEXT("keravon", "made update %1 for the key with serial %2 (%3, valid until %4): %5"),
                {std::to_string(u.number), out.serial(u.serial),
                 counted(u.changes.size(), KRV_TEXT("keravon", "%1 change"), KRV_TEXT("keravon", "%1 changes")),
                 u.validUntil, result["file"].get<std::string>()}) +
            "\n");
}

int recordsReceipt(const Output& out, const ReceiptOptions& o)
{
    const update::Issuer issuer(o.profile);
    if (!issuer.profile())
        return out.error(issuer.refusal().code, issuer.refusal().message);
    std::string text;
    if (std::string error = imagefile::loadText(o.file, text); !error.empty())
        return out.error(exitcode::kInvalidInput, error);
    const update::DecodedReceipt decoded = update::decodeReceipt(text);
    if (!decoded.receipt)
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "%1: %2; nothing was recorded"), {o.file, decoded.error}));
    const update::Receipt& r = *decoded.receipt;
    text::Line error;
    const std::unique_ptr<provision::Records> record = openRecord(o.records, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    const std::vector<provision::Row> rows = record->list(r.serial, error);
    if (!error.empty())
        return out.error(exitcode::kRecordsFailed, error);
    update::Refusal refusal;
    std::optional<update::Received> got = update::received(issuer, r, rows, o.file, records::stationName(o.station),
                                                           out.serial(r.serial), record->where(), refusal);
    if (!got)
        return out.error(refusal.code, refusal.message);
    if (!got->row)
        return out.finish(
            json{{"serial", r.serial}, {"update", r.update}, {"record", got->recorded}, {"written", false}},
            say(KRV_TEXT("keravon", "the receipt of update %1 for the key with serial %2 is recorded already (row "
                                    "%3); nothing was recorded"),
                {std::to_string(r.update), out.serial(r.serial), std::to_string(got->recorded)}) +
                "\n");
    provision::Row& row = *got->row;
    if (!record->append(row, error))
        return out.error(exitcode::kRecordsFailed,
                         say(KRV_TEXT("keravon", "%1; nothing was recorded"), {error.said()}));
    return out.finish(json{{"serial", r.serial}, {"update", r.update}, {"record", row.id}, {"written", true}},
                      say(KRV_TEXT("keravon", "recorded the receipt of update %1 for the key with serial %2: row %3 "
                                              "holds what the key holds now"),
                          {std::to_string(r.update), out.serial(r.serial), std::to_string(row.id)}) +
                          "\n");
}

} // namespace cli
