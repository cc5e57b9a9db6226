// The key's commands as the command line defines them, and which of them runs.
#include "cli/KeyCommands.hpp"
#include "text/Speech.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <utility>

namespace cli {

using text::say;

namespace {

// A slot number: a whole number from 0 (the key says how many it has).
const CLI::Validator kSlotNumber(
    [](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 9 &&
                            std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
        return digits ? std::string() : "a slot number (0, 1, 2, ...) is expected";
    },
    "SLOT");

void addMemoryAndCounters(CLI::App& app, KeyCommandLine& c)
{
    ImageOptions& image = c.image;
    const auto formatOption = [&image](CLI::App* cmd) {
        cmd->add_option("--format", image.format,
                        say(KRV_TEXT("keravon", "json, hex or csv (default: by the file's name, else json)")))
            ->check(CLI::IsMember({"json", "hex", "csv"}));
    };
    // `parent read`: into a file, `file` as the help names it, or onto stdout.
    const auto readCommand = [&](CLI::App* parent, const char* description, const char* file) {
        CLI::App* read = parent->add_subcommand("read", say(description));
        read->add_option("-o,--output", image.file, say(file))->type_name("FILE");
        formatOption(read);
        return read;
    };
    CLI::App* memoryCmd = app.add_subcommand("memory", say(KRV_TEXT("keravon", "Read or write the data memory")));
    memoryCmd->require_subcommand(1);
    c.memoryRead = readCommand(memoryCmd, KRV_TEXT("keravon", "Read the whole memory into a file or onto stdout"),
                               KRV_TEXT("keravon", "The image file to write (default, or -: stdout)"));
    c.memoryWrite =
        memoryCmd->add_subcommand("write", say(KRV_TEXT("keravon", "Write a memory image file to the key")));
    c.memoryWrite->add_option("FILE", image.file, say(KRV_TEXT("keravon", "The memory image")))->required();
    formatOption(c.memoryWrite);
    c.memoryWrite->add_flag("--all-blocks", image.allBlocks,
                            say(KRV_TEXT("keravon", "Write every block, not only those that differ")));
    c.memoryWrite->add_flag("--any-key", image.anyKey,
                            say(KRV_TEXT("keravon", "Write an image read from a key with another serial")));

    CLI::App* countersCmd = app.add_subcommand("counters", say(KRV_TEXT("keravon", "Read or write the counters")));
    countersCmd->require_subcommand(1);
    c.countersRead = readCommand(countersCmd, KRV_TEXT("keravon", "Read every counter into a file or onto stdout"),
                                 KRV_TEXT("keravon", "The counter file to write (default, or -: stdout)"));
    c.countersWrite = countersCmd->add_subcommand(
        "write", say(KRV_TEXT("keravon", "Write a counter file, or single counters, to the key")));
    c.countersWrite->add_option("FILE", image.file, say(KRV_TEXT("keravon", "The counter file")));
    c.countersWrite->add_option("--set", image.sets,
                                say(KRV_TEXT("keravon", "N=VALUE: counter N gets VALUE (repeatable)")));
    formatOption(c.countersWrite);
    c.countersWrite->add_flag("--any-key", image.anyKey,
                              say(KRV_TEXT("keravon", "Write a file read from a key with another serial")));

    CLI::App* productIdCmd = app.add_subcommand("product-id", say(KRV_TEXT("keravon", "Change the key's product ID")));
    productIdCmd->require_subcommand(1);
    c.productIdSet = productIdCmd->add_subcommand("set", say(KRV_TEXT("keravon", "Give the key a new product ID")));
    c.productIdSet->add_option("ID", c.newId, say(KRV_TEXT("keravon", "The new product ID, 0 to 65535")))->required();
}

void addSlotsAndCipher(CLI::App& app, KeyCommandLine& c)
{
    SlotOptions& slots = c.slots;
    CLI::App* keyCmd = app.add_subcommand("key", say(KRV_TEXT("keravon", "Write keys into key slots")));
    keyCmd->require_subcommand(1);
    c.keyWrite = keyCmd->add_subcommand("write", say(KRV_TEXT("keravon", "Write the key of a key file into a slot")));
    c.keyWrite->add_option("--slot", slots.slot, say(KRV_TEXT("keravon", "The key slot")))
        ->required()
        ->check(kSlotNumber);
    c.keyWrite->add_option("--key-file", slots.keyFile,
                           say(KRV_TEXT("keravon", "A file of four words, readable by you alone")));
    c.keyWrite->add_flag("--key-stdin", slots.keyStdin,
                         say(KRV_TEXT("keravon", "Read the four words from standard input")));
    c.keyGenerate = keyCmd->add_subcommand("generate", say(KRV_TEXT("keravon", "Make a new random key in a new file")));
    c.keyGenerate->add_option("--out", slots.out, say(KRV_TEXT("keravon", "The new key file (mode 0600)")))->required();
    c.generateSlot =
        c.keyGenerate->add_option("--slot", slots.slot, say(KRV_TEXT("keravon", "Also write it into this slot")))
            ->check(kSlotNumber);

    c.encrypt = app.add_subcommand("encrypt", say(KRV_TEXT("keravon", "Let the key encrypt one 64-bit block")));
    c.decrypt = app.add_subcommand("decrypt", say(KRV_TEXT("keravon", "Let the key decrypt one 64-bit block")));
    for (CLI::App* cmd : {c.encrypt, c.decrypt}) {
        cmd->add_option("--slot", slots.slot, say(KRV_TEXT("keravon", "The key slot")))->required()->check(kSlotNumber);
        cmd->add_option("WORDS", slots.words, say(KRV_TEXT("keravon", "WORD0 WORD1")))->required()->expected(2);
    }
}

} // namespace

std::unique_ptr<KeyCommandLine> addKeyCommands(CLI::App& app)
{
    auto c = std::make_unique<KeyCommandLine>();
    addMemoryAndCounters(app, *c);
    addSlotsAndCipher(app, *c);
    c->backup = app.add_subcommand(
        "backup", say(KRV_TEXT("keravon", "The whole key (product ID, memory, counters) into one file; no key slot")));
    c->backup
        ->add_option("-o,--output", c->backupOptions.file,
                     say(KRV_TEXT("keravon", "The backup file (default, or -: stdout)")))
        ->type_name("FILE");
    c->restore =
        app.add_subcommand("restore", say(KRV_TEXT("keravon", "Write a backup back to its key, and read it all back")));
    c->restore->add_option("FILE", c->backupOptions.file, say(KRV_TEXT("keravon", "The backup file")))->required();
    c->checkValue = app.add_subcommand("check-value", say(KRV_TEXT("keravon", "The check value of the key in a slot")));
    c->checkValue->add_option("--slot", c->slots.slot, say(KRV_TEXT("keravon", "The key slot")))
        ->required()
        ->check(kSlotNumber);
    return c;
}

std::optional<int> KeyCommandLine::runWithoutKey(const Output& out) const
{
    if (*keyGenerate && !generateSlot->count())
        return cli::keyGenerate(nullptr, out, slots);
    return std::nullopt;
}

std::optional<int> KeyCommandLine::runWithKey(KeyDevice& device, const Output& out) const
{
    const std::array<std::pair<const CLI::App*, std::function<int()>>, 12> byKey = {{
        {memoryRead, [&] { return cli::memoryRead(device, out, image); }},
        {memoryWrite, [&] { return cli::memoryWrite(device, out, image); }},
        {countersRead, [&] { return cli::countersRead(device, out, image); }},
        {countersWrite, [&] { return cli::countersWrite(device, out, image); }},
        {productIdSet, [&] { return cli::productIdSet(device, out, newId); }},
        {keyWrite, [&] { return cli::keyWrite(device, out, slots); }},
        {keyGenerate, [&] { return cli::keyGenerate(&device, out, slots); }},
        {encrypt, [&] { return cli::cipher(device, out, slots, 0); }},
        {decrypt, [&] { return cli::cipher(device, out, slots, 1); }},
        {checkValue, [&] { return cli::checkValue(device, out, slots); }},
        {backup, [&] { return backupKey(device, out, backupOptions); }},
        {restore, [&] { return restoreKey(device, out, backupOptions); }},
    }};
    for (const auto& [cmd, command] : byKey) {
        if (cmd->parsed())
            return command();
    }
    return std::nullopt;
}

} // namespace cli
