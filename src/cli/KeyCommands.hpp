// The commands that read and program the key: memory, counters, product ID, key slots and the cipher. Each
// runs the engine's actions over the device seam, asks before it writes (or writes nothing with --dry-run),
// reads back what it wrote unless --no-verify, and reports through Output.
#pragma once

#include "cli/Output.hpp"
#include "device/KeyDevice.hpp"
#include "engine/Engine.hpp"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ImageOptions {
    std::string file;              // the image file to write from, or to read into ("" for stdout)
    std::string format;            // json, hex or csv ("" to go by the file's name)
    bool allBlocks = false;        // memory write: every whole block, not only those that differ
    bool anyKey = false;           // write an image read from another key
    std::vector<std::string> sets; // counters write: N=VALUE
};

struct SlotOptions {
    int slot = -1;
    std::string keyFile;
    bool keyStdin = false;
    std::string out;                // key generate: the new key file
    std::vector<std::string> words; // encrypt, decrypt: WORD0 WORD1
};

int memoryRead(KeyDevice& device, const Output& out, const ImageOptions& o);
int memoryWrite(KeyDevice& device, const Output& out, const ImageOptions& o);
int countersRead(KeyDevice& device, const Output& out, const ImageOptions& o);
int countersWrite(KeyDevice& device, const Output& out, const ImageOptions& o);
int productIdSet(KeyDevice& device, const Output& out, const std::string& id);
int keyWrite(KeyDevice& device, const Output& out, const SlotOptions& o);
int keyGenerate(KeyDevice* device, const Output& out, const SlotOptions& o);
int cipher(KeyDevice& device, const Output& out, const SlotOptions& o, int32_t direction);
int checkValue(KeyDevice& device, const Output& out, const SlotOptions& o);
// The key looked up and its configuration read, and it is the key named (--expect-serial); with `storage`, it
// must have memory and counters. 0, or the exit code said.
int openKey(KeyDevice& device, const Output& out, engine::Properties& key, bool storage);
// The whole key (product ID, memory, counters) into one file (o.file; "" or "-" for stdout), and back.
int backupKey(KeyDevice& device, const Output& out, const ImageOptions& o);
int restoreKey(KeyDevice& device, const Output& out, const ImageOptions& o);

// The key's commands on the command line (memory, counters, product-id, key, encrypt, decrypt, backup, restore,
// check-value), with what each was given.
struct KeyCommandLine {
    ImageOptions image;
    ImageOptions backupOptions;
    SlotOptions slots;
    std::string newId;
    CLI::App* memoryRead = nullptr;
    CLI::App* memoryWrite = nullptr;
    CLI::App* countersRead = nullptr;
    CLI::App* countersWrite = nullptr;
    CLI::App* productIdSet = nullptr;
    CLI::App* keyWrite = nullptr;
    CLI::App* keyGenerate = nullptr;
    CLI::Option* generateSlot = nullptr;
    CLI::App* encrypt = nullptr;
    CLI::App* decrypt = nullptr;
    CLI::App* checkValue = nullptr;
    CLI::App* backup = nullptr;
    CLI::App* restore = nullptr;
    // The command given that needs no key (a new key file alone): its exit code, or nothing.
    std::optional<int> runWithoutKey(const Output& out) const;
    // The command given, run on the key: its exit code, or nothing when none of these was given.
    std::optional<int> runWithKey(KeyDevice& device, const Output& out) const;
};
std::unique_ptr<KeyCommandLine> addKeyCommands(CLI::App& app);

} // namespace cli
