#include "records/Reprint.hpp"

#include "engine/ExitCodes.hpp"
#include "platform/Platform.hpp"
#include "provision/Check.hpp"
#include "records/KeyLog.hpp"
#include "records/RowText.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace records {

using provision::Records;
using provision::Row;

using nlohmann::json;

Reprinted reprintLabel(Records& record, const provision::Job& job, const Reprint& r)
{
    Reprinted done;
    if (r.command.empty()) {
        done.failed = text::say(KRV_TEXT("keravon", "no result command is given (--on-result) to print a label again"));
        return done;
    }
    if (r.reason.empty()) {
        done.failed = text::say(KRV_TEXT("keravon", "say why the label is printed again"));
        return done;
    }
    if (const std::string bad = provision::lineOfTextProblem(r.reason, "reason"); !bad.empty()) {
        done.failed = text::say(KRV_TEXT("keravon", "the reason is not %1"), {bad});
        return done;
    }
    text::Line error;
    std::vector<Row> rows = record.list(r.serial, error);
    if (!error.empty()) {
        done.failed = error.said();
        return done;
    }
    std::erase_if(rows, [&](const Row& row) { return row.profile != job.profile.name; });
    const Row* key = provision::lastHeld(rows, r.serial);
    if (!key) {
        done.failed = text::say(KRV_TEXT("keravon", "the record holds no key with serial %1 issued as %2"),
                                {std::to_string(r.serial), job.profile.name});
        return done;
    }
    done.keyRow = key->id;
    json told = rowJson(*key);
    // Why, and who printed it again where and when, as a station tells of a key.
    told["reprint"] = toldJson(json{{"reason", r.reason}}, job);
    const std::string failed = platform::runCommand(r.command, told.dump() + "\n", r.timeoutMs);
    done.commandRan = failed.empty();
    Row row;
    row.serial = key->serial;
    row.productId = key->productId;
    row.profile = key->profile;
    row.profileSha256 = key->profileSha256;
    row.memorySha256 = key->memorySha256;
    row.counters = key->counters;
    row.checkValues = key->checkValues;
    row.station = job.stationName;
    row.operatorName = job.operatorName;
    row.result = "reprinted";
    row.code = failed.empty() ? 0 : exitcode::kOutputFailed;
    row.detail = json{{"of", key->id}, {"reason", r.reason}, {"command", failed.empty() ? "ran" : failed}}.dump();
    const std::optional<int64_t> id = record.append(row, error);
    done.row = id.value_or(0);
    if (!failed.empty())
        done.failed = text::say(KRV_TEXT("keravon", "the result command failed: %1"), {failed});
    else if (!id)
        done.failed = text::say(KRV_TEXT("keravon", "the label was printed again, but the record cannot keep it: %1"),
                                {error.said()});
    return done;
}

} // namespace records
