// keravon info and keravon conformance: the attached key's properties with the library bound, and the check
// that the device library behaves as the tool relies on.
#include "cli/DeviceCommands.hpp"
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"
#include "text/Speech.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace cli {

namespace {

using nlohmann::json;
using text::say;

// How many characters a line shows of `s` (UTF-8), for texts in columns.
size_t width(const std::string& s)
{
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

json libraryJson(const DeviceLibrary& device)
{
    return {{"path", device.boundPath()}, {"fileVersion", device.fileVersion()}};
}

int info(KeyDevice& device, const DeviceLibrary& library, const Output& out)
{
    uint32_t productId = 0;
    if (const int32_t code = device.readProductId(&productId); code != KeyStatus::Ok)
        return out.deviceError(code, say(KRV_TEXT("keravon", "looking up the key")));
    KeyConfig c{};
    if (const int32_t code = device.readConfig(productId, 0, &c); code != KeyStatus::Ok)
        return out.deviceError(code, say(KRV_TEXT("keravon", "reading the configuration")));
    const std::string model = keylogic::familyMark(c.HardwareVersion) + keylogic::modelMark(c.TypeCode);
    const json object = {
        {"model", model},
        {"typeCode", c.TypeCode},
        {"serial", c.SerialNumber},
        {"productId", productId},
        {"softwareVersion", keylogic::versionText(c.SoftwareVersion)},
        {"hardwareVersion", keylogic::versionText(c.HardwareVersion)},
        {"memoryWords", c.MemorySize},
        {"counterCount", c.CounterCount},
        {"keySlotCount", c.KeySlotCount},
        {"library", libraryJson(library)},
        {"simulated", device.simulated()},
    };
    const std::vector<std::pair<std::string, std::string>> lines = {
        {say(KRV_TEXT("keravon", "model:")), model},
        {say(KRV_TEXT("keravon", "serial:")), out.serial(c.SerialNumber)},
        {say(KRV_TEXT("keravon", "product ID:")), out.number(productId)},
        {say(KRV_TEXT("keravon", "software version:")), keylogic::versionText(c.SoftwareVersion)},
        {say(KRV_TEXT("keravon", "hardware version:")), keylogic::versionText(c.HardwareVersion)},
        {say(KRV_TEXT("keravon", "memory:")), say(KRV_TEXT("keravon", "%1 words"), {std::to_string(c.MemorySize)})},
        {say(KRV_TEXT("keravon", "counters:")), std::to_string(c.CounterCount)},
        {say(KRV_TEXT("keravon", "key slots:")), std::to_string(c.KeySlotCount)},
        {say(KRV_TEXT("keravon", "library:")),
         say(KRV_TEXT("keravon", "%1 (version %2)"), {library.boundPath(), library.fileVersion()})},
        {say(KRV_TEXT("keravon", "simulated:")), device.simulated() ? "true" : "false"},
    };
    // The values in one column, after the longest label in the language spoken.
    size_t column = 0;
    for (const auto& line : lines)
        column = std::max(column, width(line.first) + 1);
    std::string text;
    for (const auto& [label, value] : lines)
        text += label + std::string(column - width(label), ' ') + value + "\n";
    return out.finish(object, text);
}

int conformanceCommand(KeyDevice& device, const DeviceLibrary& library, const Output& out,
                       const conformance::Options& options)
{
    // The destructive checks write like any other command: asked first, or only said with --dry-run.
    if (options.destructive) {
        std::vector<std::string> changes = {
            say(KRV_TEXT("keravon", "memory, counters and the product ID are written and put back"))};
        if (options.slot)
            changes.push_back(say(KRV_TEXT("keravon", "key slot %1 is overwritten with test keys, and its key cannot "
                                                      "be put back"),
                                  {std::to_string(*options.slot)}));
        std::string what = say(KRV_TEXT("keravon", "run the destructive checks: %1"), {changes[0]});
        for (size_t i = 1; i < changes.size(); ++i)
            what += "; " + changes[i];
        if (out.global().dryRun) {
            return out.finish(json{{"dryRun", true}, {"wouldChange", changes}, {"library", libraryJson(library)}},
                              say(KRV_TEXT("keravon", "would %1; nothing was written"), {what}) + "\n");
        }
        if (const int refused = out.confirm(what); refused != 0)
            return refused;
    }
    conformance::Options held = options;
    if (options.destructive)
        held.serial = out.global().expectedSerial;
    const std::vector<conformance::Check> checks = conformance::run(device, held);
    int swapped = 0;
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    json list = json::array();
    std::string text;
    for (const conformance::Check& c : checks) {
        if (c.name == conformance::kSameKey && c.verdict == conformance::Verdict::Failed)
            swapped = out.error(exitcode::kRefused, c.detail);
        passed += c.verdict == conformance::Verdict::Passed;
        failed += c.verdict == conformance::Verdict::Failed;
        skipped += c.verdict == conformance::Verdict::Skipped;
        const std::string verdict = conformance::verdictName(c.verdict);
        json item = {{"name", c.name}, {"result", verdict}};
        if (!c.detail.empty())
            item["detail"] = c.detail;
        list.push_back(item);
        // The verdicts in the language spoken, the checks' names after them in one column.
        const std::string said = say(verdict.c_str());
        const auto width =
            static_cast<size_t>(std::count_if(said.begin(), said.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
        text += said + std::string(width < 8 ? 8 - width : 1, ' ') + c.name +
                (c.detail.empty() ? "" : ": " + c.detail) + "\n";
    }
    text +=
        (skipped ? say(KRV_TEXT("keravon", "%1 passed, %2 failed, %3 skipped"),
                       {std::to_string(passed), std::to_string(failed), std::to_string(skipped)})
                 : say(KRV_TEXT("keravon", "%1 passed, %2 failed"), {std::to_string(passed), std::to_string(failed)})) +
        "\n";
    const json object = {{"library", libraryJson(library)},
                         {"destructive", options.destructive},
                         {"checks", list},
                         {"passed", passed},
                         {"failed", failed},
                         {"skipped", skipped}};
    return out.finish(object, text, swapped ? swapped : failed == 0 ? exitcode::kSuccess : exitcode::kChecksFailed);
}

} // namespace

std::unique_ptr<DeviceCommands> addDeviceCommands(CLI::App& app)
{
    auto c = std::make_unique<DeviceCommands>();
    c->info =
        app.add_subcommand("info", say(KRV_TEXT("keravon", "The attached key's properties and the library bound")));
    c->conformance = app.add_subcommand(
        "conformance", say(KRV_TEXT("keravon", "Check that the device library behaves as the tool relies on")));
    c->conformance->add_flag(
        "--destructive", c->checks.destructive,
        say(KRV_TEXT("keravon", "Also check writes (memory, counters, product ID); what is changed is put back")));
    c->slotOption = c->conformance->add_option(
        "--slot", c->slot, say(KRV_TEXT("keravon", "A key slot that the destructive checks may overwrite")));
    return c;
}

int DeviceCommands::takeOptions(const Output& out)
{
    if (slotOption->count() && !checks.destructive)
        return out.error(exitcode::kUsage, say(KRV_TEXT("keravon", "--slot needs --destructive")));
    if (slotOption->count())
        checks.slot = slot;
    return 0;
}

std::optional<int> DeviceCommands::runWithKey(KeyDevice& device, const DeviceLibrary& library, const Output& out) const
{
    if (info->parsed())
        return cli::info(device, library, out);
    if (conformance->parsed())
        return conformanceCommand(device, library, out, checks);
    return std::nullopt;
}

} // namespace cli
