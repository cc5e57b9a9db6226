// Reading and programming the key from the command line, on the engine's actions.
#include "cli/KeyCommands.hpp"
#include "cli/HeldKey.hpp"
#include "cli/WriteSteps.hpp"

#include "engine/Backup.hpp"
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyFile.hpp"
#include "engine/ProcessGuard.hpp"
#include "numbers/NumberFormat.hpp"
#include "platform/Platform.hpp"
#include "text/Speech.hpp"
#include "text/TextTables.hpp"

#include <unistd.h>

#include <functional>
#include <optional>

namespace cli {

using nlohmann::json;
using text::say;

std::optional<int> dryRunOrRefused(const Output& out, json& result, const std::string& what, bool stdinTaken)
{
    if (out.global().dryRun) {
        result["dryRun"] = true;
        return out.finish(result, say(KRV_TEXT("keravon", "would %1; nothing was written"), {what}) + "\n");
    }
    if (const int refused = out.confirm(what, stdinTaken); refused != 0)
        return refused;
    return std::nullopt;
}

// The progress line of a long action: one update as each block or counter begins.
engine::Progress progressLine(const Output& out, const char* what)
{
    return [&out, what](const engine::Step& s) {
        if (!s.done)
            out.progress(say(what), s.index, s.total);
    };
}

int openKey(KeyDevice& device, const Output& out, engine::Properties& key, bool storage)
{
    key = engine::readProperties(device);
    if (!key.ok())
        return out.deviceError(key.code, key.lookedUp ? say(KRV_TEXT("keravon", "reading the configuration"))
                                                      : say(KRV_TEXT("keravon", "looking up the key")));
    if (const int other = out.otherThanExpected(key.config.SerialNumber); other != 0)
        return other;
    if (storage && engine::storage(key.config.TypeCode) != engine::Storage::Present)
        return out.error(exitcode::fromDevice(statusCode(KeyStatus::NotSupported)), out.statusText(texts::NotSupported),
                         json{{"deviceCode", statusCode(KeyStatus::NotSupported)}});
    return 0;
}

namespace {

using imagefile::Kind;

// The name of an image's size in every output's vocabulary.
const char* countName(Kind kind)
{
    return kind == Kind::Memory ? "memoryWords" : "counterCount";
}

// The form --format gives, unless the file's name says another: a file named x.csv is never written or read
// as hex. Returns 0, or the exit code with the error said.
int givenFormat(const Output& out, const ImageOptions& o, std::optional<imagefile::Format>& format)
{
    if (o.format.empty())
        return 0;
    format = imagefile::formatFromName(o.format);
    const std::optional<imagefile::Format> named = imagefile::formatOfName(o.file);
    if (format && named && *named != *format)
        return out.error(exitcode::kUsage,
                         say(KRV_TEXT("keravon", "%1 is named as a %2 file, and --format says %3; nothing was done"),
                             {o.file, imagefile::formatName(*named), o.format}));
    return 0;
}

// The image a file holds, decoded in the format given or guessed; errors name the file and the line.
int loadImage(const Output& out, const ImageOptions& o, Kind kind, imagefile::Image& image)
{
    std::optional<imagefile::Format> format;
    if (const int refused = givenFormat(out, o, format); refused != 0)
        return refused;
    std::string text;
    if (std::string error = imagefile::loadText(o.file, text); !error.empty())
        return out.error(exitcode::kInvalidInput, error);
    const imagefile::Decoded decoded =
        imagefile::decode(text, format.value_or(imagefile::guessFormat(o.file, text)), kind);
    if (!decoded.image)
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "%1: %2; nothing was written"), {o.file, decoded.error}));
    image = *decoded.image;
    return 0;
}

// An image read from another key is written only when the user says so.
int checkSerial(const Output& out, const ImageOptions& o, const imagefile::Image& image, uint32_t serial)
{
    if (!image.serial || *image.serial == serial || o.anyKey)
        return 0;
    return out.error(exitcode::kRefused,
                     say(KRV_TEXT("keravon", "%1 was read from the key with serial %2, the attached key has serial "
                                             "%3; nothing was written (--any-key writes it all the same)"),
                         {o.file, out.serial(*image.serial), out.serial(serial)}),
                     json{{"imageSerial", *image.serial}, {"keySerial", serial}});
}

int checkCount(const Output& out, const std::string& file, Kind kind, size_t have, uint32_t want)
{
    if (have == want)
        return 0;
    return out.error(
        exitcode::kInvalidInput,
        say(kind == Kind::Memory
                ? KRV_TEXT("keravon", "%1 holds %2 words, the attached key takes %3; nothing was written")
                : KRV_TEXT("keravon", "%1 holds %2 counters, the attached key takes %3; nothing was written"),
            {file, std::to_string(have), std::to_string(want)}));
}

// Writes the image to the file or, without one (or with "-"), to stdout; with --json and a file, a summary is
// printed.
int emitImage(const Output& out, const ImageOptions& o, const imagefile::Image& image)
{
    const bool toFile = !o.file.empty() && o.file != "-";
    std::optional<imagefile::Format> format;
    if (const int refused = givenFormat(out, o, format); refused != 0)
        return refused;
    if (!format)
        format = toFile ? imagefile::guessFormat(o.file, {}) : imagefile::Format::Json;
    if (!toFile && out.global().json && *format != imagefile::Format::Json)
        return out.error(exitcode::kUsage,
                         say(KRV_TEXT("keravon", "--json prints the JSON form; give -o FILE for the %1 form"),
                             {imagefile::formatName(*format)}));
    const std::string text = imagefile::encode(image, *format);
    if (!toFile) {
        const json object = json::parse(imagefile::encode(image, imagefile::Format::Json));
        return out.finish(object, text);
    }
    if (std::string error = imagefile::saveText(o.file, text); !error.empty())
        return out.error(exitcode::kOutputFailed, error);
    const json object = {{"file", o.file},
                         {"format", imagefile::formatName(*format)},
                         {"serial", image.serial.value_or(0)},
                         {countName(image.kind), image.values.size()}};
    const int entry = image.kind == Kind::Memory ? texts::DataRead : texts::CounterRead;
    return out.finish(object, say(image.kind == Kind::Memory ? KRV_TEXT("keravon", "%1 %2 words to %3 (%4)")
                                                             : KRV_TEXT("keravon", "%1 %2 counters to %3 (%4)"),
                                  {out.statusText(entry), std::to_string(image.values.size()), o.file,
                                   imagefile::formatName(*format)}) +
                                  "\n");
}

// After a write: reads back what was written; a difference is a result of its own, never a success.
int verified(const Output& out, const engine::Verification& v, const char* what)
{
    if (v.code != KeyStatus::Ok)
        return out.deviceError(v.code, say(KRV_TEXT("keravon", "reading back the %1"), {say(what)}));
    if (v.mismatches.empty())
        return 0;
    json list = json::array();
    std::string places;
    for (size_t i = 0; i < v.mismatches.size(); ++i) {
        list.push_back(v.mismatches[i]);
        if (i < 8)
            places += (i ? ", " : "") + out.number(v.mismatches[i]);
    }
    if (v.mismatches.size() > 8)
        places += ", ...";
    return out.error(
        exitcode::kVerifyMismatch,
        say(KRV_TEXT("keravon", "the %1 read back differ from what was written at %2"), {say(what), places}),
        json{{"mismatches", list}});
}

std::string verifiedText(const Output& out)
{
    return (out.global().noVerify ? say(KRV_TEXT("keravon", " (not read back)"))
                                  : say(KRV_TEXT("keravon", " (read back and verified)"))) +
           "\n";
}

// Before a write: with --dry-run, says what would be written and stops there (0); else asks. Empty when the
// write goes ahead.
// After a write: runs each read-back (unless --no-verify) and says in the result whether it did, then looks
// once more that the key read back is the key written; 0 when the key holds what was written.
using ReadBack = std::pair<std::function<engine::Verification()>, const char*>;
// The checks run in the order given and the first that fails ends the command, so a check that
// later ones depend on must come first. `result` is changed in place and is printed by the caller
// only when this returns 0. The functions in `checks` hold references to the caller's variables
// and are run before this returns.
int readBack(const Output& out, json& result, HeldKey& held, std::initializer_list<ReadBack> checks)
{
    // This records that a read-back was asked for, before any has run. It can be set early because
    // on a failure the caller returns without finishing `result`.
    result["verified"] = !out.global().noVerify;
    if (!out.global().noVerify) {
        for (const auto& [verification, what] : checks) {
            const engine::Verification v = verification();
            if (v.ok())
                continue;
            // A read-back that fails or differs on a key swapped meanwhile tells of the swap, not of the key.
            if (const int swapped = held.afterWrites(); swapped != 0)
                return swapped;
            return verified(out, v, what);
        }
    }
    // The look at the key comes last and also runs with --no-verify: leaving out the read-back
    // does not leave out the question whether the same key is still attached.
    return held.afterWrites();
}

// Turns the set of blocks into word addresses, the unit the user sees. With blocks 0 and 2 set,
// the list is 0 and 2 * kBlockWords; an empty set gives an empty list, not null.
json blockAddresses(const engine::Blocks& blocks)
{
    json list = json::array();
    for (uint32_t b = 0; b < engine::kBlocks; ++b) {
        if (blocks.test(b))
            list.push_back(b * keylogic::kBlockWords);
    }
    return list;
}

std::optional<int32_t> slotNumber(const Output& out, const engine::Properties& key, int slot, int& exitCode)
{
    if (slot < 0 || static_cast<uint32_t>(slot) >= key.config.KeySlotCount) {
        // The number is not repeated: a key word typed in the wrong place must not come back on the screen.
        const std::string count = std::to_string(key.config.KeySlotCount);
        exitCode = out.error(
            exitcode::kInvalidInput,
            key.config.KeySlotCount
                ? say(KRV_TEXT("keravon", "the number given to --slot is not a slot of the attached key (it has %1: "
                                          "0 to %2)"),
                      {count, std::to_string(key.config.KeySlotCount - 1)})
                : say(KRV_TEXT("keravon", "the number given to --slot is not a slot of the attached key (it has %1)"),
                      {count}));
        return std::nullopt;
    }
    return slot;
}

// The attached key, and the slot given checked against it first, as every command on a slot does.
int openSlot(KeyDevice& device, const Output& out, int slot, engine::Properties& key)
{
    // Storage is not required here: a command on a slot needs neither memory nor counters, so a
    // key without them is accepted.
    if (const int failed = openKey(device, out, key, false); failed != 0)
        return failed;
    int exitCode = 0;
    return slotNumber(out, key, slot, exitCode) ? 0 : exitCode;
}

// Converts a block number, as the engine reports it in failedAt, into the word address shown to
// the user. The product is formed in 64 bits, so a large block number does not wrap as it would in
// 32.
uint64_t blockAddress(int32_t block)
{
    return uint64_t{static_cast<uint32_t>(block)} * keylogic::kBlockWords;
}

// Writes a key into its slot after the question, and reports it with its check value.
int writeSlot(KeyDevice& device, const Output& out, const engine::Properties& key, int32_t slot,
              const engine::Key& words, bool stdinTaken, json result)
{
    const std::string what = say(KRV_TEXT("keravon", "write a key into slot %1 of the key with serial %2"),
                                 {std::to_string(slot), out.serial(key.config.SerialNumber)});
    if (const auto stop = dryRunOrRefused(out, result, what, stdinTaken))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, key.productId);
    const std::string slotName = say(KRV_TEXT("keravon", "slot %1"), {std::to_string(slot)});
    if (const int failed = held.writeKey(slot, words); failed != 0)
        return failed;
    std::string text = out.statusText(texts::KeyWritten) + " " + slotName;
    // A key slot cannot be read back; its check value must be the one the key written gives.
    const uint32_t expected = engine::checkValueOf(words);
    if (!out.global().noVerify) {
        const engine::CheckValue check = engine::checkValue(device, key.productId, slot);
        // An answer from a key swapped meanwhile tells of the swap, not of the slot.
        if (check.code != KeyStatus::Ok || check.value != expected) {
            if (const int swapped = held.afterWrites(); swapped != 0)
                return swapped;
        }
        if (check.code != KeyStatus::Ok)
            return out.deviceError(check.code, say(KRV_TEXT("keravon", "computing the check value of %1"), {slotName}));
        if (check.value != expected)
            return out.error(exitcode::kVerifyMismatch,
                             say(KRV_TEXT("keravon", "%1 gives the check value %2, the key written gives %3: the "
                                                     "slot does not hold the key written"),
                                 {slotName, checkValueText(check.value), checkValueText(expected)}),
                             json{{"slot", slot},
                                  {"checkValue", checkValueText(check.value)},
                                  {"expectedCheckValue", checkValueText(expected)}});
        text += say(KRV_TEXT("keravon", ", check value %1"), {checkValueText(expected)});
    }
    if (const int stop = held.afterWrites(); stop != 0)
        return stop;
    result["written"] = true;
    result["verified"] = !out.global().noVerify;
    if (!out.global().noVerify)
        result["checkValue"] = checkValueText(expected);
    return out.finish(result, text + "\n");
}

// Reads the key's whole memory or every counter into `values`; 0, or the exit code with the error said.
int readAll(KeyDevice& device, const Output& out, const engine::Properties& key, Kind kind,
            std::vector<uint32_t>& values)
{
    const bool memory = kind == Kind::Memory;
    values.assign(memory ? keylogic::wholeBlockWords(key.config.MemorySize)
                         : keylogic::boundedCounters(key.config.CounterCount),
                  0);
    const engine::Transfer read =
        memory ? engine::readMemory(device, key.productId, key.config.MemorySize, values.data(),
                                    progressLine(out, KRV_TEXT("keravon", "reading block")))
               : engine::readCounters(device, key.productId, key.config.CounterCount, values.data(),
                                      progressLine(out, KRV_TEXT("keravon", "reading counter")));
    if (!read.ok())
        return out.deviceError(
            read.code, memory ? say(KRV_TEXT("keravon", "reading the block at address %1"),
                                    {out.number(blockAddress(read.failedAt))})
                              : say(KRV_TEXT("keravon", "reading counter %1"), {std::to_string(read.failedAt)}));
    return 0;
}

// Reads the whole memory or every counter into an image and puts it out.
int readImage(KeyDevice& device, const Output& out, const ImageOptions& o, Kind kind)
{
    engine::Properties key;
    if (const int failed = openKey(device, out, key, true); failed != 0)
        return failed;
    // The serial goes into the image so that a later write can tell which key it came from;
    // checkSerial compares it with the key attached then.
    imagefile::Image image{kind, key.config.SerialNumber, key.productId, {}};
    if (const int failed = readAll(device, out, key, kind, image.values); failed != 0)
        return failed;
    return emitImage(out, o, image);
}

} // namespace

int memoryRead(KeyDevice& device, const Output& out, const ImageOptions& o)
{
    return readImage(device, out, o, Kind::Memory);
}

int countersRead(KeyDevice& device, const Output& out, const ImageOptions& o)
{
    return readImage(device, out, o, Kind::Counters);
}

int memoryWrite(KeyDevice& device, const Output& out, const ImageOptions& o)
{
    imagefile::Image image;
    if (const int failed = loadImage(out, o, Kind::Memory, image); failed != 0)
        return failed;
    engine::Properties key;
    if (const int failed = openKey(device, out, key, true); failed != 0)
        return failed;
    if (const int failed = checkSerial(out, o, image, key.config.SerialNumber); failed != 0)
        return failed;
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    if (const int failed = checkCount(out, o.file, Kind::Memory, image.values.size(), words); failed != 0)
        return failed;

    // Only the blocks that differ from what the key holds are written, unless every block is asked for.
    std::vector<uint32_t> now(words);
    engine::Blocks nowBlocks;
    if (!o.allBlocks) {
        const engine::Transfer read = engine::readMemory(device, key.productId, words, now.data(),
                                                         progressLine(out, KRV_TEXT("keravon", "reading block")));
        nowBlocks = read.moved; // a block that could not be read is written
    }
    const engine::Blocks blocks = engine::blocksToWrite(image.values, now.data(), nowBlocks, o.allBlocks);
    json result = {{"serial", key.config.SerialNumber}, {"blocks", blockAddresses(blocks)}};
    const std::string what =
        say(KRV_TEXT("keravon", "write %1 of %2 blocks to the key with serial %3"),
            {std::to_string(blocks.count()), std::to_string(words / 16), out.serial(key.config.SerialNumber)});
    if (blocks.none())
        return out.finish(result, say(KRV_TEXT("keravon", "nothing to write: the key holds the image already")) + "\n");
    if (const auto stop = dryRunOrRefused(out, result, what))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, key.productId);
    if (const int failed =
            held.writeMemory(image.values, blocks, progressLine(out, KRV_TEXT("keravon", "writing block")));
        failed != 0)
        return failed;
    if (const int failed = readBack(out, result, held,
                                    {{[&] { return engine::verifyMemory(device, key.productId, image.values, blocks); },
                                      KRV_TEXT("keravon", "words")}});
        failed != 0)
        return failed;
    return out.finish(result,
                      out.statusText(texts::DataWritten) + " " +
                          counted(blocks.count(), KRV_TEXT("keravon", "%1 block"), KRV_TEXT("keravon", "%1 blocks")) +
                          verifiedText(out));
}

// Each --set N=VALUE into `counters`; 0, or the exit code of what is wrong with one.
static int takeSets(const Output& out, const std::vector<std::string>& sets,
                    std::vector<std::pair<uint32_t, uint32_t>>& counters)
{
    for (const std::string& set : sets) {
        const size_t eq = set.find('=');
        const auto index =
            eq == std::string::npos ? std::nullopt : numbers::scanValue(set.substr(0, eq), keylogic::kMaxCounters - 1);
        const auto value =
            eq == std::string::npos ? std::nullopt : out.scanNumber(set.substr(eq + 1), keylogic::kMaxWord);
        if (!index || !value)
            return out.error(
                exitcode::kInvalidInput,
                say(KRV_TEXT("keravon", "--set %1 is not N=VALUE (N from 0 to 63, VALUE from 0 to 4294967295)"),
                    {set}));
        // A counter named twice would be written twice and could never read back as both values.
        const auto twice = [&](const auto& earlier) { return earlier.first == *index; };
        if (std::any_of(counters.begin(), counters.end(), twice))
            return out.error(
                exitcode::kInvalidInput,
                say(KRV_TEXT("keravon", "counter %1 is given twice; nothing was written"), {std::to_string(*index)}));
        counters.emplace_back(static_cast<uint32_t>(*index), static_cast<uint32_t>(*value));
    }
    return 0;
}

int countersWrite(KeyDevice& device, const Output& out, const ImageOptions& o)
{
    std::vector<std::pair<uint32_t, uint32_t>> counters;
    imagefile::Image image;
    if (!o.file.empty() && !o.sets.empty())
        return out.error(exitcode::kUsage, say(KRV_TEXT("keravon", "give a counter file or --set, not both")));
    if (o.file.empty() && o.sets.empty())
        return out.error(exitcode::kUsage, say(KRV_TEXT("keravon", "give a counter file or --set N=VALUE")));
    if (!o.file.empty()) {
        if (const int failed = loadImage(out, o, Kind::Counters, image); failed != 0)
            return failed;
    }
    if (const int failed = takeSets(out, o.sets, counters); failed != 0)
        return failed;
    engine::Properties key;
    if (const int failed = openKey(device, out, key, true); failed != 0)
        return failed;
    const uint32_t count = keylogic::boundedCounters(key.config.CounterCount);
    if (!o.file.empty()) {
        if (const int failed = checkSerial(out, o, image, key.config.SerialNumber); failed != 0)
            return failed;
        if (const int failed = checkCount(out, o.file, Kind::Counters, image.values.size(), count); failed != 0)
            return failed;
        for (uint32_t i = 0; i < count; ++i)
            counters.emplace_back(i, image.values[i]);
    }
    const auto past = std::find_if(counters.begin(), counters.end(), [&](const auto& c) { return c.first >= count; });
    if (past != counters.end())
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "counter %1 is not a counter of the attached key (it has %2)"),
                             {std::to_string(past->first), std::to_string(count)}));
    json list = json::array();
    for (const auto& [index, value] : counters)
        list.push_back({{"counter", index}, {"value", value}});
    json result = {{"serial", key.config.SerialNumber}, {"counters", list}};
    const std::string what =
        say(KRV_TEXT("keravon", "write %1 to the key with serial %2"),
            {counted(counters.size(), KRV_TEXT("keravon", "%1 counter"), KRV_TEXT("keravon", "%1 counters")),
             out.serial(key.config.SerialNumber)});
    if (const auto stop = dryRunOrRefused(out, result, what))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, key.productId);
    if (const int failed = held.writeCounters(counters, progressLine(out, KRV_TEXT("keravon", "writing counter")));
        failed != 0)
        return failed;
    if (const int failed = readBack(out, result, held,
                                    {{[&] { return engine::verifyCounters(device, key.productId, counters); },
                                      KRV_TEXT("keravon", "counters")}});
        failed != 0)
        return failed;
    return out.finish(
        result, out.statusText(texts::CounterWritten) + " " +
                    counted(counters.size(), KRV_TEXT("keravon", "%1 counter"), KRV_TEXT("keravon", "%1 counters")) +
                    verifiedText(out));
}

int productIdSet(KeyDevice& device, const Output& out, const std::string& id)
{
    const auto newId = out.scanNumber(id, keylogic::kMaxProductId);
    if (!newId)
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "the product ID %1 is not a whole number from 0 to 65535"), {id}));
    engine::Properties key;
    if (const int failed = openKey(device, out, key, false); failed != 0)
        return failed;
    const uint32_t productId = key.productId;
    json result = {{"productId", *newId}, {"previous", productId}};
    const std::string what =
        say(KRV_TEXT("keravon", "change the product ID from %1 to %2"), {out.number(productId), out.number(*newId)});
    if (const auto stop = dryRunOrRefused(out, result, what))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, productId);
    if (const int failed = held.writeProductId(static_cast<uint32_t>(*newId)); failed != 0)
        return failed;
    if (const int failed = readBack(out, result, held,
                                    {{[&] { return engine::verifyProductId(device, static_cast<uint32_t>(*newId)); },
                                      KRV_TEXT("keravon", "product ID")}});
        failed != 0)
        return failed;
    return out.finish(result, out.statusText(texts::ProductIdWritten) + " " + out.number(*newId) + verifiedText(out));
}

int keyWrite(KeyDevice& device, const Output& out, const SlotOptions& o)
{
    if (o.keyFile.empty() == !o.keyStdin)
        return out.error(exitcode::kUsage,
                         say(KRV_TEXT("keravon", "give the key with --key-file FILE or --key-stdin (one of them)")));
    keyfile::Read read = o.keyStdin ? keyfile::readStream(STDIN_FILENO) : keyfile::readFile(o.keyFile);
    const processguard::WipedAtExit wiped(read.key);
    if (!read.key)
        return out.error(exitcode::kInvalidInput, say(KRV_TEXT("keravon", "%1; nothing was written"), {read.error}));
    engine::Properties key;
    if (const int failed = openSlot(device, out, o.slot, key); failed != 0)
        return failed;
    return writeSlot(device, out, key, o.slot, *read.key, o.keyStdin, json{{"slot", o.slot}});
}

int keyGenerate(KeyDevice* device, const Output& out, const SlotOptions& o)
{
    engine::Properties key;
    std::optional<int32_t> slot;
    if (device && o.slot >= 0) {
        if (const int failed = openSlot(*device, out, o.slot, key); failed != 0)
            return failed;
        slot = o.slot;
    }
    if (platform::exists(o.out))
        return out.error(
            exitcode::kInvalidInput,
            say(KRV_TEXT("keravon", "%1: exists already; a new key is never written over a file"), {o.out}));
    json result = {{"file", o.out}};
    if (out.global().dryRun && !slot) {
        result["dryRun"] = true;
        return out.finish(result,
                          say(KRV_TEXT("keravon", "would write a new random key to %1; nothing was written"), {o.out}) +
                              "\n");
    }
    std::string error;
    std::optional<engine::Key> words = keyfile::generate(error);
    const processguard::WipedAtExit wiped(words);
    if (!words)
        return out.error(exitcode::kOutputFailed, error);
    if (!out.global().dryRun) {
        // The key is kept before any slot holds it, so that no slot holds a key nobody has.
        if (std::string failed = keyfile::writeNewFile(o.out, *words); !failed.empty())
            return out.error(exitcode::kOutputFailed, failed);
    }
    if (!slot)
        return out.finish(result, say(KRV_TEXT("keravon", "a new random key is in %1 (mode 0600)"), {o.out}) + "\n");
    result["slot"] = *slot;
    const int exitCode = writeSlot(*device, out, key, *slot, *words, false, result);
    if (exitCode != 0 && !out.global().dryRun)
        out.error(exitCode, say(KRV_TEXT("keravon", "the new key is kept in %1, but slot %2 does not hold it"),
                                {o.out, std::to_string(*slot)}));
    return exitCode;
}

int cipher(KeyDevice& device, const Output& out, const SlotOptions& o, int32_t direction)
{
    if (o.words.size() != 2)
        return out.error(exitcode::kUsage, say(KRV_TEXT("keravon", "give the block as two words: WORD0 WORD1")));
    std::array<uint32_t, 2> block{};
    for (size_t i = 0; i < 2; ++i) {
        const auto word = out.scanNumber(o.words[i], keylogic::kMaxWord);
        if (!word)
            return out.error(
                exitcode::kInvalidInput,
                say(KRV_TEXT("keravon", "WORD%1 is not a whole number from 0 to 4294967295"), {std::to_string(i)}));
        block[i] = static_cast<uint32_t>(*word);
    }
    engine::Properties key;
    if (const int failed = openSlot(device, out, o.slot, key); failed != 0)
        return failed;
    if (const int32_t code = engine::crypt(device, key.productId, o.slot, direction, block); code != KeyStatus::Ok)
        return out.deviceError(code, direction == 0 ? say(KRV_TEXT("keravon", "encrypting"))
                                                    : say(KRV_TEXT("keravon", "decrypting")));
    const json result = {{"slot", o.slot}, {"words", {block[0], block[1]}}};
    return out.finish(result, out.number(block[0]) + " " + out.number(block[1]) + "\n");
}

int checkValue(KeyDevice& device, const Output& out, const SlotOptions& o)
{
    engine::Properties key;
    if (const int failed = openSlot(device, out, o.slot, key); failed != 0)
        return failed;
    const engine::CheckValue check = engine::checkValue(device, key.productId, o.slot);
    if (check.code != KeyStatus::Ok)
        return out.deviceError(
            check.code, say(KRV_TEXT("keravon", "computing the check value of slot %1"), {std::to_string(o.slot)}));
    return out.finish(json{{"slot", o.slot}, {"checkValue", checkValueText(check.value)}},
                      checkValueText(check.value) + "\n");
}

namespace {

// The key's whole memory and every counter, as a backup holds them; 0, or the exit code with the error said.
int readWholeKey(KeyDevice& device, const Output& out, const engine::Properties& key, backup::Backup& b)
{
    // These entries come from the properties already read and need no access to the device.
    // restoreKey uses the same function for the key's present state, so both sides of its
    // comparison are built alike.
    b.serial = key.config.SerialNumber;
    b.typeCode = key.config.TypeCode;
    b.model = keylogic::familyMark(key.config.HardwareVersion) + keylogic::modelMark(key.config.TypeCode);
    b.productId = key.productId;
    // Memory and counters must both be read in full; a failure in either returns its code, and the
    // half-filled backup must then not be used.
    if (const int failed = readAll(device, out, key, Kind::Memory, b.memory); failed != 0)
        return failed;
    return readAll(device, out, key, Kind::Counters, b.counters);
}

} // namespace

int backupKey(KeyDevice& device, const Output& out, const ImageOptions& o)
{
    engine::Properties key;
    if (const int failed = openKey(device, out, key, true); failed != 0)
        return failed;
    backup::Backup b;
    if (const int failed = readWholeKey(device, out, key, b); failed != 0)
        return failed;
    const std::string text = backup::encode(b);
    const json summary = {{"serial", b.serial},
                          {"productId", b.productId},
                          {"memoryWords", b.memory.size()},
                          {"counterCount", b.counters.size()}};
    if (o.file.empty() || o.file == "-") {
        if (out.global().json)
            return out.finish(json::parse(text), text);
        return out.finish(summary, text);
    }
    if (std::string error = imagefile::saveText(o.file, text); !error.empty())
        return out.error(exitcode::kOutputFailed, error);
    json object = summary;
    object["file"] = o.file;
    return out.finish(object, say(KRV_TEXT("keravon", "backed up the key with serial %1 (product ID, %2 words, %3 "
                                                      "counters) to %4"),
                                  {out.serial(b.serial), std::to_string(b.memory.size()),
                                   std::to_string(b.counters.size()), o.file}) +
                                  "\n");
}

// A backup goes back to another key than its own only when --expect-serial names that key, and only to a key
// of its sizes. 0, or the exit code of the refusal.
static int fitsTheKey(const Output& out, const std::string& file, const backup::Backup& b,
                      const engine::Properties& key)
{
    const uint32_t serial = key.config.SerialNumber;
    if (b.serial != serial && !out.global().expectedSerial) {
        return out.error(exitcode::kRefused,
                         say(KRV_TEXT("keravon", "%1 is the backup of the key with serial %2, the attached key has "
                                                 "serial %3; nothing was written (--expect-serial %3 restores it to "
                                                 "this key)"),
                             {file, out.serial(b.serial), out.serial(serial)}),
                         json{{"backupSerial", b.serial}, {"serial", serial}});
    }
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    const uint32_t count = keylogic::boundedCounters(key.config.CounterCount);
    if (b.memory.size() != words || b.counters.size() != count) {
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "%1 holds %2 words and %3 counters, the attached key takes %4 and %5; "
                                                 "nothing was written"),
                             {file, std::to_string(b.memory.size()), std::to_string(b.counters.size()),
                              std::to_string(words), std::to_string(count)}));
    }
    return 0;
}

int writeDifferences(const Output& out, HeldKey& held, const backup::Backup& b, const engine::Blocks& blocks,
                     const std::vector<std::pair<uint32_t, uint32_t>>& counters, uint32_t& pid)
{
    if (blocks.any()) {
        if (const int failed =
                held.writeMemory(b.memory, blocks, progressLine(out, KRV_TEXT("keravon", "writing block")));
            failed != 0)
            return failed;
    }
    if (!counters.empty()) {
        if (const int failed = held.writeCounters(counters, progressLine(out, KRV_TEXT("keravon", "writing counter")));
            failed != 0)
            return failed;
    }
    if (b.productId == pid)
        return 0;
    if (const int failed = held.writeProductId(b.productId); failed != 0)
        return failed;
    pid = b.productId;
    return 0;
}

int restoreKey(KeyDevice& device, const Output& out, const ImageOptions& o)
{
    std::string text;
    if (std::string error = imagefile::loadText(o.file, text); !error.empty())
        return out.error(exitcode::kInvalidInput, error);
    const backup::Decoded decoded = backup::decode(text);
    if (!decoded.backup)
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "%1: %2; nothing was written"), {o.file, decoded.error}));
    const backup::Backup& b = *decoded.backup;
    engine::Properties key;
    if (const int failed = openKey(device, out, key, true); failed != 0)
        return failed;
    if (const int refused = fitsTheKey(out, o.file, b, key); refused != 0)
        return refused;
    const uint32_t serial = key.config.SerialNumber;
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    const uint32_t count = keylogic::boundedCounters(key.config.CounterCount);
    // What differs from what the key holds now is what is written.
    backup::Backup now;
    if (const int failed = readWholeKey(device, out, key, now); failed != 0)
        return failed;
    engine::Blocks all;
    for (uint32_t block = 0; block < words / keylogic::kBlockWords; ++block)
        all.set(block);
    const engine::Blocks blocks = engine::blocksToWrite(b.memory, now.memory.data(), all, false);
    std::vector<std::pair<uint32_t, uint32_t>> counters;
    for (uint32_t i = 0; i < count; ++i) {
        if (b.counters[i] != now.counters[i])
            counters.emplace_back(i, b.counters[i]);
    }
    const bool productId = b.productId != now.productId;
    json counterList = json::array();
    for (const auto& [index, value] : counters)
        counterList.push_back({{"counter", index}, {"value", value}});
    json result = {
        {"serial", serial}, {"blocks", blockAddresses(blocks)}, {"counters", counterList}, {"productId", productId}};
    std::vector<std::string> parts;
    if (blocks.any())
        parts.push_back(say(KRV_TEXT("keravon", "%1 of %2 blocks"),
                            {std::to_string(blocks.count()), std::to_string(words / keylogic::kBlockWords)}));
    if (!counters.empty())
        parts.push_back(
            counted(counters.size(), KRV_TEXT("keravon", "%1 counter"), KRV_TEXT("keravon", "%1 counters")));
    if (productId)
        parts.push_back(
            say(KRV_TEXT("keravon", "the product ID %1 -> %2"), {out.number(now.productId), out.number(b.productId)}));
    std::string differs;
    for (const std::string& part : parts)
        differs += (differs.empty() ? "" : ", ") + part;
    if (differs.empty())
        return out.finish(result,
                          say(KRV_TEXT("keravon", "nothing to restore: the key holds the backup already")) + "\n");
    const std::string what =
        say(KRV_TEXT("keravon", "restore %1 to the key with serial %2"), {differs, out.serial(serial)});
    if (const auto stop = dryRunOrRefused(out, result, what))
        return *stop;
    uint32_t pid = key.productId;
    HeldKey held(device, out, serial, pid);
    if (const int failed = writeDifferences(out, held, b, blocks, counters, pid); failed != 0)
        return failed;
    // Everything is read back, not only what was written: the key must now be the backup.
    std::vector<std::pair<uint32_t, uint32_t>> every;
    for (uint32_t i = 0; i < count; ++i)
        every.emplace_back(i, b.counters[i]);
    if (const int failed =
            readBack(out, result, held,
                     {{[&] { return engine::verifyProductId(device, b.productId); }, KRV_TEXT("keravon", "product ID")},
                      {[&] { return engine::verifyMemory(device, pid, b.memory, all); }, KRV_TEXT("keravon", "words")},
                      {[&] { return engine::verifyCounters(device, pid, every); }, KRV_TEXT("keravon", "counters")}});
        failed != 0)
        return failed;
    return out.finish(result,
                      say(KRV_TEXT("keravon", "restored %1 to the key with serial %2"), {differs, out.serial(serial)}) +
                          verifiedText(out));
}

} // namespace cli
