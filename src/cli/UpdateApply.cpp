// `keravon update apply FILE`: an update checked by the key itself, then written where it is not yet, read
// back whole, and answered by the key's receipt beside the file.
#include "cli/UpdateApply.hpp"
#include "cli/HeldKey.hpp"
#include "cli/KeyCommands.hpp"
#include "cli/WriteSteps.hpp"
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/ImageFile.hpp"
#include "platform/Platform.hpp"
#include "text/Speech.hpp"
#include "update/FieldUpdate.hpp"

#include <filesystem>

namespace cli {

namespace {

using nlohmann::json;
using text::say;
using update::Holds;

// What the update covers of the key: the product ID it answers to, the first `words` words, the first
// `counters` counters. A failed read's device code (0 when none) and what it was reading.
struct Read {
    int32_t code = 0;
    std::string during;
};
Read readState(KeyDevice& device, uint32_t productId, uint32_t words, uint32_t counters, update::CoveredState& state)
{
    state.productId = productId;
    state.memory.assign(words, 0);
    state.counters.assign(counters, 0);
    if (const engine::Transfer t = engine::readMemory(device, productId, words, state.memory.data()); !t.ok())
        return {t.code, say(KRV_TEXT("keravon", "reading the memory"))};
    if (const engine::Transfer t = engine::readCounters(device, productId, counters, state.counters.data()); !t.ok())
        return {t.code, say(KRV_TEXT("keravon", "reading counter %1"), {std::to_string(t.failedAt)})};
    return {};
}

// What the writes sent, read back into `state`, which holds the rest as it was read moments before them: each
// written block and counter. A product ID written makes every read answer to the new one, so the whole of the
// update's state is read back then.
Read readBackWritten(KeyDevice& device, uint32_t productId, const engine::Blocks& blocks,
                     const std::vector<std::pair<uint32_t, uint32_t>>& counters, bool productIdWritten,
                     update::CoveredState& state)
{
    if (productIdWritten)
        return readState(device, productId, static_cast<uint32_t>(state.memory.size()),
                         static_cast<uint32_t>(state.counters.size()), state);
    const auto whole = static_cast<uint32_t>(state.memory.size()) / keylogic::kBlockWords;
    for (uint32_t b = 0; b < whole; ++b) {
        const uint32_t first = b * keylogic::kBlockWords;
        if (!blocks.test(b))
            continue;
        if (const int32_t code =
                device.readData(productId, static_cast<int32_t>(first), keylogic::kBlockWords, &state.memory[first]);
            code != KeyStatus::Ok)
            return {code, say(KRV_TEXT("keravon", "reading the memory"))};
    }
    for (const auto& [index, value] : counters) {
        if (const int32_t code = device.readCounter(productId, static_cast<int32_t>(index), &state.counters.at(index));
            code != KeyStatus::Ok)
            return {code, say(KRV_TEXT("keravon", "reading counter %1"), {std::to_string(index)})};
    }
    return {};
}

std::string refusal(const std::string& why)
{
    return say(KRV_TEXT("keravon", "%1; nothing was written"), {why});
}

// The update's file, read and checked against the key attached: its serial, the key's own MAC, the date.
// 0, or the exit code of the refusal.
int checkedUpdate(KeyDevice& device, const Output& out, const std::string& file, update::Update& u,
                  engine::Properties& key)
{
    std::string text;
    if (std::string error = imagefile::loadText(file, text); !error.empty())
        return out.error(exitcode::kInvalidInput, error);
    update::DecodedUpdate decoded = update::decodeUpdate(text);
    if (!decoded.update)
        return out.error(exitcode::kInvalidInput, say(KRV_TEXT("keravon", "%1: %2"), {file, refusal(decoded.error)}));
    u = *decoded.update;
    if (const int failed = openKey(device, out, key, false); failed != 0)
        return failed;
    const uint32_t serial = key.config.SerialNumber;
    if (serial != u.serial)
        return out.error(
            exitcode::kRefused,
            refusal(
                say(KRV_TEXT("keravon", "%1 is an update for the key with serial %2, the attached key has serial %3"),
                    {file, out.serial(u.serial), out.serial(serial)})),
            json{{"updateSerial", u.serial}, {"serial", serial}});
    if (u.authSlot < 0 || static_cast<uint32_t>(u.authSlot) >= key.config.KeySlotCount)
        return out.error(exitcode::kVerifyMismatch,
                         refusal(say(KRV_TEXT("keravon", "the key has no slot %1 to confirm %2"),
                                     {std::to_string(u.authSlot), file})));
    const update::KeyMac mac = update::macByKey(device, key.productId, u.authSlot, update::canonicalText(u));
    if (mac.code != KeyStatus::Ok)
        return out.deviceError(mac.code, say(KRV_TEXT("keravon", "letting the key check the update")));
    if (mac.mac != u.mac)
        return out.error(exitcode::kVerifyMismatch,
                         refusal(say(KRV_TEXT("keravon", "the key does not confirm %1: it was changed, or made for "
                                                         "another key or with another key slot"),
                                     {file})));
    if (update::today() > u.validUntil)
        return out.error(exitcode::kInvalidInput,
                         refusal(say(KRV_TEXT("keravon", "%1 was valid until %2"), {file, u.validUntil})));
    return 0;
}

// The key's receipt for the update, made by the key and written beside the update's file once the key is
// seen to be the one held. `holds` is what was last read from it, the update's state. 0, or the exit code
// with the error said.
int writeReceipt(KeyDevice& device, const Output& out, HeldKey& held, const std::string& file, const update::Update& u,
                 const engine::Properties& key, const update::CoveredState& holds, json& result)
{
    update::Receipt receipt{u.serial, u.number, update::digestOf(u), holds, {}};
    // The receipt tells the issuer what the key now holds: its whole memory, read now when the update did
    // not cover it.
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    const Read read = holds.memory.size() == words
                          ? Read{}
                          : readState(device, held.productId(), words, u.counterCount, receipt.state);
    const update::KeyMac mac =
        read.code == 0 ? update::macByKey(device, held.productId(), u.authSlot, update::canonicalText(receipt))
                       : update::KeyMac{read.code, {}};
    // What another key answered is never this key's receipt.
    if (const int swapped = held.afterWrites(); swapped != 0)
        return swapped;
    if (read.code != KeyStatus::Ok)
        return out.deviceError(read.code, say(KRV_TEXT("keravon", "%1 for the receipt"), {read.during}));
    if (mac.code != KeyStatus::Ok)
        return out.deviceError(mac.code, say(KRV_TEXT("keravon", "letting the key sign the receipt")));
    receipt.mac = mac.mac;
    const std::filesystem::path beside = std::filesystem::path(file).parent_path();
    const std::string path = (beside / update::fileName(u.serial, u.number, update::kReceiptSuffix)).string();
    if (const std::string error = platform::replaceFile(path, update::encode(receipt)); !error.empty())
        return out.error(exitcode::kOutputFailed,
                         say(KRV_TEXT("keravon", "the key holds update %1, but its receipt could not be written: %2 "
                                                 "(apply the same file again to write it)"),
                             {std::to_string(u.number), error}));
    result["file"] = path;
    return 0;
}

// What is left of the update goes to the held key (the blocks of its changed words, its changed counters, the
// product ID last), and what was written is read back: with the rest as read before the writes, the key must
// hold the state the update makes. 0, or the exit code with the error said.
int writeAndReadBack(KeyDevice& device, const Output& out, HeldKey& held, const update::Update& u,
                     const engine::Properties& key, const update::CoveredState& target,
                     const std::vector<update::Change>& left, uint32_t& pid, json& result)
{
    engine::Blocks blocks;
    std::vector<std::pair<uint32_t, uint32_t>> counters;
    for (const update::Change& c : left) {
        if (c.kind == update::Change::Kind::Word)
            blocks.set(c.index / keylogic::kBlockWords);
        else if (c.kind == update::Change::Kind::Counter)
            counters.emplace_back(c.index, c.to);
    }
    const backup::Backup image{u.serial, key.config.TypeCode, {}, target.productId, target.memory, {}};
    if (const int failed = writeDifferences(out, held, image, blocks, counters, pid); failed != 0)
        return failed;
    // Read back: each written block and counter, the rest as read before (it is what the target holds there).
    update::CoveredState readBack = target;
    const Read read = readBackWritten(device, pid, blocks, counters, pid != key.productId, readBack);
    // A read-back that fails or differs on a key swapped meanwhile tells of the swap, not of the key.
    if (const int swapped = held.afterWrites(); swapped != 0)
        return swapped;
    if (read.code != KeyStatus::Ok)
        return out.deviceError(read.code, say(KRV_TEXT("keravon", "%1 back"), {read.during}));
    if (readBack != target)
        return out.error(
            exitcode::kVerifyMismatch,
            say(KRV_TEXT("keravon", "update %1 was written, but the key reads back otherwise; no receipt was written"),
                {std::to_string(u.number)}),
            result);
    return 0;
}

// The number of the last update the key took, where it keeps it (the update's counter), into `taken`: an
// update is taken once, in its order. 0, or the exit code of the refusal said.
int checkTaken(KeyDevice& device, const Output& out, const update::Update& u, uint32_t productId, Holds holds,
               std::optional<uint32_t>& taken, json& result)
{
    if (!u.updateCounter)
        return 0;
    uint32_t value = 0;
    if (const int32_t code = device.readCounter(productId, static_cast<int32_t>(*u.updateCounter), &value);
        code != KeyStatus::Ok)
        return out.deviceError(code,
                               say(KRV_TEXT("keravon", "reading counter %1"), {std::to_string(*u.updateCounter)}));
    taken = value;
    result["taken"] = value;
    if (value > u.number || (value == u.number && holds != Holds::Applied))
        return out.error(
            exitcode::kVerifyMismatch,
            refusal(say(KRV_TEXT("keravon", "the key has taken update %1: update %2 is not for it any more"),
                        {std::to_string(value), std::to_string(u.number)})),
            result);
    if (value + 1 < u.number)
        return out.error(exitcode::kVerifyMismatch,
                         refusal(say(KRV_TEXT("keravon", "the key has taken update %1, not update %2: its updates are "
                                                         "applied in their order"),
                                     {std::to_string(value), std::to_string(u.number - 1)})),
                         result);
    return 0;
}

// The update's number written into its counter, the update's last write, and read back. 0, or the exit code
// with the error said.
int countTaken(KeyDevice& device, const Output& out, HeldKey& held, const update::Update& u, uint32_t pid)
{
    const uint32_t counter = *u.updateCounter;
    if (const int failed = held.writeCounters({{counter, u.number}}, {}); failed != 0)
        return failed;
    uint32_t value = 0;
    const int32_t code = device.readCounter(pid, static_cast<int32_t>(counter), &value);
    if (const int swapped = held.afterWrites(); swapped != 0)
        return swapped;
    if (code != KeyStatus::Ok)
        return out.deviceError(code, say(KRV_TEXT("keravon", "reading counter %1 back"), {std::to_string(counter)}));
    if (value != u.number)
        return out.error(
            exitcode::kVerifyMismatch,
            say(KRV_TEXT("keravon", "update %1 was written, but counter %2 reads back %3; no receipt was written"),
                {std::to_string(u.number), std::to_string(counter), std::to_string(value)}));
    return 0;
}

} // namespace

int updateApply(KeyDevice& device, const Output& out, const std::string& file)
{
    update::Update u;
    engine::Properties key;
    if (const int refused = checkedUpdate(device, out, file, u, key); refused != 0)
        return refused;
    // Memory the update covers is the key's whole blocks.
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    update::CoveredState now;
    if (const Read read = readState(device, key.productId, u.memoryWords == 0 ? 0 : words, u.counterCount, now);
        read.code != KeyStatus::Ok)
        return out.deviceError(read.code, read.during);
    const Holds holds = update::classify(u, now);
    json result = {{"serial", u.serial}, {"update", u.number}, {"changeCount", u.changes.size()}};
    std::optional<uint32_t> taken;
    if (const int refused = checkTaken(device, out, u, key.productId, holds, taken, result); refused != 0)
        return refused;
    if (holds == Holds::Other)
        return out.error(exitcode::kVerifyMismatch,
                         refusal(say(KRV_TEXT("keravon", "the key holds neither the state update %1 was made for nor "
                                                         "that state with part of the update written (it was changed "
                                                         "since, or another update came first)"),
                                     {std::to_string(u.number)})),
                         result);
    const update::CoveredState target = update::withChanges(now, u.changes);
    const std::vector<update::Change> left = update::changesBetween(now, target);
    // The update's number goes into its counter last, once everything else was read back.
    const bool counts = taken && *taken + 1 == u.number;
    std::string text;
    uint32_t pid = key.productId;
    HeldKey held(device, out, u.serial, pid);
    result["written"] = !left.empty() || counts;
    if (left.empty() && !counts) {
        text = say(KRV_TEXT("keravon", "the key with serial %1 holds update %2 already; nothing was written"),
                   {out.serial(u.serial), std::to_string(u.number)}) +
               "\n";
        if (out.global().dryRun) {
            result["dryRun"] = true;
            return out.finish(result, text);
        }
    } else {
        const std::string changes =
            holds == Holds::HalfApplied
                ? counted(left.size(), KRV_TEXT("keravon", "%1 change left"), KRV_TEXT("keravon", "%1 changes left"))
                : counted(left.size(), KRV_TEXT("keravon", "%1 change"), KRV_TEXT("keravon", "%1 changes"));
        const std::string what = say(KRV_TEXT("keravon", "apply update %1 to the key with serial %2 (%3)"),
                                     {std::to_string(u.number), out.serial(u.serial), changes});
        if (const auto stop = dryRunOrRefused(out, result, what))
            return *stop;
        if (const int failed = writeAndReadBack(device, out, held, u, key, target, left, pid, result); failed != 0)
            return failed;
        if (counts) {
            if (const int failed = countTaken(device, out, held, u, pid); failed != 0)
                return failed;
        }
        text = say(KRV_TEXT("keravon", "applied update %1 to the key with serial %2: %3 written and read back"),
                   {std::to_string(u.number), out.serial(u.serial),
                    counted(left.size(), KRV_TEXT("keravon", "%1 change"), KRV_TEXT("keravon", "%1 changes"))}) +
               "\n";
    }
    // The key holds the update's state now: read at the start, or read back after the writes.
    if (const int failed = writeReceipt(device, out, held, file, u, key, target, result); failed != 0)
        return failed;
    return out.finish(
        result, text + say(KRV_TEXT("keravon", "the key's receipt: %1"), {result["file"].get<std::string>()}) + "\n");
}

std::unique_ptr<UpdateCommands> addUpdateCommands(CLI::App& app)
{
    auto c = std::make_unique<UpdateCommands>();
    CLI::App* updateCmd =
        app.add_subcommand("update", say(KRV_TEXT("keravon", "Field updates of an issued key (docs/updates.md)")));
    updateCmd->require_subcommand(1);
    c->apply = updateCmd->add_subcommand(
        "apply",
        say(KRV_TEXT("keravon", "Apply an update file to the attached key, and write the key's receipt beside it")));
    c->apply->add_option("FILE", c->file, say(KRV_TEXT("keravon", "The update (SERIAL-N.keravon-update)")))->required();
    return c;
}

std::optional<int> UpdateCommands::runWithKey(KeyDevice& device, const Output& out) const
{
    if (apply->parsed())
        return updateApply(device, out, file);
    return std::nullopt;
}

} // namespace cli
