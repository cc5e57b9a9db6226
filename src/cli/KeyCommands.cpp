// Reading and programming the key from the command line, on the engine's actions.
#include "cli/KeyCommands.hpp"
#include "cli/HeldKey.hpp"
#include "cli/WriteSteps.hpp"
#include "common/Listing.hpp"

#include "engine/Backup.hpp"
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyFile.hpp"
#include "engine/ProcessGuard.hpp"
#include "numbers/NumberFormat.hpp"
#include "platform/Platform.hpp"
#include "text/TextTables.hpp"

#include <unistd.h>

#include <functional>
#include <optional>

namespace cli {

using nlohmann::json;

std::optional<int> dryRunOrRefused(const Output& out, json& result, const std::string& what, bool stdinTaken)
{
    if (out.global().dryRun) {
        result["dryRun"] = true;
        return out.finish(result, "would " + what + "; nothing was written\n");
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
            out.progress(what, s.index, s.total);
    };
}

int openKey(KeyDevice& device, const Output& out, engine::Properties& key, bool storage)
{
    key = engine::readProperties(device);
    if (!key.ok())
        return out.deviceError(key.code, key.lookedUp ? "reading the configuration" : "looking up the key");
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
        return out.error(exitcode::kUsage, o.file + " is named as a " + imagefile::formatName(*named) +
                                               " file, and --format says " + o.format + "; nothing was done");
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
        return out.error(exitcode::kInvalidInput, o.file + ": " + decoded.error + "; nothing was written");
    image = *decoded.image;
    return 0;
}

// An image read from another key is written only when the user says so.
int checkSerial(const Output& out, const ImageOptions& o, const imagefile::Image& image, uint32_t serial)
{
    if (!image.serial || *image.serial == serial || o.anyKey)
        return 0;
    return out.error(exitcode::kRefused,
                     o.file + " was read from the key with serial " + out.serial(*image.serial) +
                         ", the attached key has serial " + out.serial(serial) +
                         "; nothing was written (--any-key writes it all the same)",
                     json{{"imageSerial", *image.serial}, {"keySerial", serial}});
}

int checkCount(const Output& out, const std::string& file, Kind kind, size_t have, uint32_t want)
{
    if (have == want)
        return 0;
    return out.error(exitcode::kInvalidInput,
                     file + " holds " + std::to_string(have) + (kind == Kind::Memory ? " words" : " counters") +
                         ", the attached key takes " + std::to_string(want) + "; nothing was written");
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
        return out.error(exitcode::kUsage, "--json prints the JSON form; give -o FILE for the " +
                                               std::string(imagefile::formatName(*format)) + " form");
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
    return out.finish(object, out.statusText(entry) + " " + std::to_string(image.values.size()) +
                                  (image.kind == Kind::Memory ? " words" : " counters") + " to " + o.file + " (" +
                                  imagefile::formatName(*format) + ")\n");
}

// After a write: reads back what was written; a difference is a result of its own, never a success.
int verified(const Output& out, const engine::Verification& v, const std::string& what)
{
    if (v.code != KeyStatus::Ok)
        return out.deviceError(v.code, "reading back the " + what);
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
    return out.error(exitcode::kVerifyMismatch, "the " + what + " read back differ from what was written at " + places,
                     json{{"mismatches", list}});
}

std::string verifiedText(const Output& out)
{
    return out.global().noVerify ? " (not read back)\n" : " (read back and verified)\n";
}

// Before a write: with --dry-run, says what would be written and stops there (0); else asks. Empty when the
// write goes ahead.
// After a write: runs each read-back (unless --no-verify) and says in the result whether it did, then looks
// once more that the key read back is the key written; 0 when the key holds what was written.
using ReadBack = std::pair<std::function<engine::Verification()>, const char*>;
int readBack(const Output& out, json& result, HeldKey& held, std::initializer_list<ReadBack> checks)
{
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
    return held.afterWrites();
}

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
        exitCode = out.error(
            exitcode::kInvalidInput,
            "the number given to --slot is not a slot of the attached key (it has " +
                std::to_string(key.config.KeySlotCount) +
                (key.config.KeySlotCount ? ": 0 to " + std::to_string(key.config.KeySlotCount - 1) + ")" : ")"));
        return std::nullopt;
    }
    return slot;
}

// The attached key, and the slot given checked against it first, as every command on a slot does.
int openSlot(KeyDevice& device, const Output& out, int slot, engine::Properties& key)
{
    if (const int failed = openKey(device, out, key, false); failed != 0)
        return failed;
    int exitCode = 0;
    return slotNumber(out, key, slot, exitCode) ? 0 : exitCode;
}

uint64_t blockAddress(int32_t block)
{
    return uint64_t{static_cast<uint32_t>(block)} * keylogic::kBlockWords;
}

// Writes a key into its slot after the question, and reports it with its check value.
int writeSlot(KeyDevice& device, const Output& out, const engine::Properties& key, int32_t slot,
              const engine::Key& words, bool stdinTaken, json result)
{
    const std::string what = "write a key into slot " + std::to_string(slot) + " of the key with serial " +
                             out.serial(key.config.SerialNumber);
    if (const auto stop = dryRunOrRefused(out, result, what, stdinTaken))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, key.productId);
    const std::string slotName = "slot " + std::to_string(slot);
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
            return out.deviceError(check.code, "computing the check value of " + slotName);
        if (check.value != expected)
            return out.error(exitcode::kVerifyMismatch,
                             slotName + " gives the check value " + checkValueText(check.value) +
                                 ", the key written gives " + checkValueText(expected) +
                                 ": the slot does not hold the key written",
                             json{{"slot", slot},
                                  {"checkValue", checkValueText(check.value)},
                                  {"expectedCheckValue", checkValueText(expected)}});
        text += ", check value " + checkValueText(expected);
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
    const engine::Transfer read = memory ? engine::readMemory(device, key.productId, key.config.MemorySize,
                                                              values.data(), progressLine(out, "reading block"))
                                         : engine::readCounters(device, key.productId, key.config.CounterCount,
                                                                values.data(), progressLine(out, "reading counter"));
    if (!read.ok())
        return out.deviceError(read.code,
                               memory ? "reading the block at address " + out.number(blockAddress(read.failedAt))
                                      : "reading counter " + std::to_string(read.failedAt));
    return 0;
}

// Reads the whole memory or every counter into an image and puts it out.
int readImage(KeyDevice& device, const Output& out, const ImageOptions& o, Kind kind)
{
    engine::Properties key;
    if (const int failed = openKey(device, out, key, true); failed != 0)
        return failed;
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
        const engine::Transfer read =
            engine::readMemory(device, key.productId, words, now.data(), progressLine(out, "reading block"));
        nowBlocks = read.moved; // a block that could not be read is written
    }
    const engine::Blocks blocks = engine::blocksToWrite(image.values, now.data(), nowBlocks, o.allBlocks);
    json result = {{"serial", key.config.SerialNumber}, {"blocks", blockAddresses(blocks)}};
    const std::string what = "write " + std::to_string(blocks.count()) + " of " + std::to_string(words / 16) +
                             " blocks to the key with serial " + out.serial(key.config.SerialNumber);
    if (blocks.none())
        return out.finish(result, "nothing to write: the key holds the image already\n");
    if (const auto stop = dryRunOrRefused(out, result, what))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, key.productId);
    if (const int failed = held.writeMemory(image.values, blocks, progressLine(out, "writing block")); failed != 0)
        return failed;
    if (const int failed =
            readBack(out, result, held,
                     {{[&] { return engine::verifyMemory(device, key.productId, image.values, blocks); }, "words"}});
        failed != 0)
        return failed;
    return out.finish(result, out.statusText(texts::DataWritten) + " " +
                                  listing::counted(blocks.count(), "block", "blocks") + verifiedText(out));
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
            return out.error(exitcode::kInvalidInput,
                             "--set " + set + " is not N=VALUE (N from 0 to 63, VALUE from 0 to 4294967295)");
        // A counter named twice would be written twice and could never read back as both values.
        const auto twice = [&](const auto& earlier) { return earlier.first == *index; };
        if (std::any_of(counters.begin(), counters.end(), twice))
            return out.error(exitcode::kInvalidInput,
                             "counter " + std::to_string(*index) + " is given twice; nothing was written");
        counters.emplace_back(static_cast<uint32_t>(*index), static_cast<uint32_t>(*value));
    }
    return 0;
}

int countersWrite(KeyDevice& device, const Output& out, const ImageOptions& o)
{
    std::vector<std::pair<uint32_t, uint32_t>> counters;
    imagefile::Image image;
    if (!o.file.empty() && !o.sets.empty())
        return out.error(exitcode::kUsage, "give a counter file or --set, not both");
    if (o.file.empty() && o.sets.empty())
        return out.error(exitcode::kUsage, "give a counter file or --set N=VALUE");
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
        return out.error(exitcode::kInvalidInput, "counter " + std::to_string(past->first) +
                                                      " is not a counter of the attached key (it has " +
                                                      std::to_string(count) + ")");
    json list = json::array();
    for (const auto& [index, value] : counters)
        list.push_back({{"counter", index}, {"value", value}});
    json result = {{"serial", key.config.SerialNumber}, {"counters", list}};
    const std::string what = "write " + listing::counted(counters.size(), "counter", "counters") +
                             " to the key with serial " + out.serial(key.config.SerialNumber);
    if (const auto stop = dryRunOrRefused(out, result, what))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, key.productId);
    if (const int failed = held.writeCounters(counters, progressLine(out, "writing counter")); failed != 0)
        return failed;
    if (const int failed = readBack(
            out, result, held, {{[&] { return engine::verifyCounters(device, key.productId, counters); }, "counters"}});
        failed != 0)
        return failed;
    return out.finish(result, out.statusText(texts::CounterWritten) + " " +
                                  listing::counted(counters.size(), "counter", "counters") + verifiedText(out));
}

int productIdSet(KeyDevice& device, const Output& out, const std::string& id)
{
    const auto newId = out.scanNumber(id, keylogic::kMaxProductId);
    if (!newId)
        return out.error(exitcode::kInvalidInput, "the product ID " + id + " is not a whole number from 0 to 65535");
    engine::Properties key;
    if (const int failed = openKey(device, out, key, false); failed != 0)
        return failed;
    const uint32_t productId = key.productId;
    json result = {{"productId", *newId}, {"previous", productId}};
    const std::string what = "change the product ID from " + out.number(productId) + " to " + out.number(*newId);
    if (const auto stop = dryRunOrRefused(out, result, what))
        return *stop;
    HeldKey held(device, out, key.config.SerialNumber, productId);
    if (const int failed = held.writeProductId(static_cast<uint32_t>(*newId)); failed != 0)
        return failed;
    if (const int failed =
            readBack(out, result, held,
                     {{[&] { return engine::verifyProductId(device, static_cast<uint32_t>(*newId)); }, "product ID"}});
        failed != 0)
        return failed;
    return out.finish(result, out.statusText(texts::ProductIdWritten) + " " + out.number(*newId) + verifiedText(out));
}

int keyWrite(KeyDevice& device, const Output& out, const SlotOptions& o)
{
    if (o.keyFile.empty() == !o.keyStdin)
        return out.error(exitcode::kUsage, "give the key with --key-file FILE or --key-stdin (one of them)");
    keyfile::Read read = o.keyStdin ? keyfile::readStream(STDIN_FILENO) : keyfile::readFile(o.keyFile);
    const processguard::WipedAtExit wiped(read.key);
    if (!read.key)
        return out.error(exitcode::kInvalidInput, read.error + "; nothing was written");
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
        return out.error(exitcode::kInvalidInput, o.out + ": exists already; a new key is never written over a file");
    json result = {{"file", o.out}};
    if (out.global().dryRun && !slot) {
        result["dryRun"] = true;
        return out.finish(result, "would write a new random key to " + o.out + "; nothing was written\n");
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
        return out.finish(result, "a new random key is in " + o.out + " (mode 0600)\n");
    result["slot"] = *slot;
    const int exitCode = writeSlot(*device, out, key, *slot, *words, false, result);
    if (exitCode != 0 && !out.global().dryRun)
        out.error(exitCode,
                  "the new key is kept in " + o.out + ", but slot " + std::to_string(*slot) + " does not hold it");
    return exitCode;
}

int cipher(KeyDevice& device, const Output& out, const SlotOptions& o, int32_t direction)
{
    if (o.words.size() != 2)
        return out.error(exitcode::kUsage, "give the block as two words: WORD0 WORD1");
    std::array<uint32_t, 2> block{};
    for (size_t i = 0; i < 2; ++i) {
        const auto word = out.scanNumber(o.words[i], keylogic::kMaxWord);
        if (!word)
            return out.error(exitcode::kInvalidInput,
                             "WORD" + std::to_string(i) + " is not a whole number from 0 to 4294967295");
        block[i] = static_cast<uint32_t>(*word);
    }
    engine::Properties key;
    if (const int failed = openSlot(device, out, o.slot, key); failed != 0)
        return failed;
    if (const int32_t code = engine::crypt(device, key.productId, o.slot, direction, block); code != KeyStatus::Ok)
        return out.deviceError(code, direction == 0 ? "encrypting" : "decrypting");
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
        return out.deviceError(check.code, "computing the check value of slot " + std::to_string(o.slot));
    return out.finish(json{{"slot", o.slot}, {"checkValue", checkValueText(check.value)}},
                      checkValueText(check.value) + "\n");
}

namespace {

// The key's whole memory and every counter, as a backup holds them; 0, or the exit code with the error said.
int readWholeKey(KeyDevice& device, const Output& out, const engine::Properties& key, backup::Backup& b)
{
    b.serial = key.config.SerialNumber;
    b.typeCode = key.config.TypeCode;
    b.model = keylogic::familyMark(key.config.HardwareVersion) + keylogic::modelMark(key.config.TypeCode);
    b.productId = key.productId;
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
    return out.finish(object, "backed up the key with serial " + out.serial(b.serial) + " (product ID, " +
                                  std::to_string(b.memory.size()) + " words, " + std::to_string(b.counters.size()) +
                                  " counters) to " + o.file + "\n");
}

// A backup goes back to another key than its own only when --expect-serial names that key, and only to a key
// of its sizes. 0, or the exit code of the refusal.
static int fitsTheKey(const Output& out, const std::string& file, const backup::Backup& b,
                      const engine::Properties& key)
{
    const uint32_t serial = key.config.SerialNumber;
    if (b.serial != serial && !out.global().expectedSerial) {
        return out.error(exitcode::kRefused,
                         file + " is the backup of the key with serial " + out.serial(b.serial) +
                             ", the attached key has serial " + out.serial(serial) +
                             "; nothing was written (--expect-serial " + out.serial(serial) +
                             " restores it to this key)",
                         json{{"backupSerial", b.serial}, {"serial", serial}});
    }
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    const uint32_t count = keylogic::boundedCounters(key.config.CounterCount);
    if (b.memory.size() != words || b.counters.size() != count) {
        return out.error(exitcode::kInvalidInput, file + " holds " + std::to_string(b.memory.size()) + " words and " +
                                                      std::to_string(b.counters.size()) +
                                                      " counters, the attached key takes " + std::to_string(words) +
                                                      " and " + std::to_string(count) + "; nothing was written");
    }
    return 0;
}

int writeDifferences(const Output& out, HeldKey& held, const backup::Backup& b, const engine::Blocks& blocks,
                     const std::vector<std::pair<uint32_t, uint32_t>>& counters, uint32_t& pid)
{
    if (blocks.any()) {
        if (const int failed = held.writeMemory(b.memory, blocks, progressLine(out, "writing block")); failed != 0)
            return failed;
    }
    if (!counters.empty()) {
        if (const int failed = held.writeCounters(counters, progressLine(out, "writing counter")); failed != 0)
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
        return out.error(exitcode::kInvalidInput, o.file + ": " + decoded.error + "; nothing was written");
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
        parts.push_back(std::to_string(blocks.count()) + " of " + std::to_string(words / keylogic::kBlockWords) +
                        " blocks");
    if (!counters.empty())
        parts.push_back(listing::counted(counters.size(), "counter", "counters"));
    if (productId)
        parts.push_back("the product ID " + out.number(now.productId) + " -> " + out.number(b.productId));
    std::string differs;
    for (const std::string& part : parts)
        differs += (differs.empty() ? "" : ", ") + part;
    if (differs.empty())
        return out.finish(result, "nothing to restore: the key holds the backup already\n");
    const std::string what = "restore " + differs + " to the key with serial " + out.serial(serial);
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
    if (const int failed = readBack(out, result, held,
                                    {{[&] { return engine::verifyProductId(device, b.productId); }, "product ID"},
                                     {[&] { return engine::verifyMemory(device, pid, b.memory, all); }, "words"},
                                     {[&] { return engine::verifyCounters(device, pid, every); }, "counters"}});
        failed != 0)
        return failed;
    return out.finish(result,
                      "restored " + differs + " to the key with serial " + out.serial(serial) + verifiedText(out));
}

} // namespace cli
