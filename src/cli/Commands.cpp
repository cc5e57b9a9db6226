// The commands of `keravon`. Each binds the device library, does its work through the device seam, and
// reports through Output: text for people, one JSON object with --json; errors on stderr.
#include "Commands.hpp"

#include "Conformance.hpp"
#include "DeviceLibrary.hpp"
#include "ExitCodes.hpp"
#include "KeyLogic.hpp"
#include "NumberFormat.hpp"
#include "TextTables.hpp"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace cli {

namespace {

using nlohmann::json;

struct Global {
    bool json = false;
    bool hex = false;
    std::string lang;
    std::string library;
    bool simulated = false;
};

int languageIndex(const std::string& lang)
{
    if (lang == "de")
        return 1;
    if (lang == "en")
        return 0;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value)
            return std::string(value).rfind("de", 0) == 0 ? 1 : 0;
    }
    return 0;
}

// Where results and errors go: text lines, or one JSON object on stdout and errors as JSON on stderr.
class Output {
public:
    explicit Output(const Global& g) : m_global(g), m_language(languageIndex(g.lang))
    {
        texts::fillStatusTable(texts::statusTable());
        texts::fillErrorTable(texts::errorTable());
    }

    std::string number(uint64_t value) const
    {
        return numbers::formatNumber(static_cast<int64_t>(value), m_global.hex ? numbers::kHexWord : numbers::kDecimal);
    }

    // The window's text for a device code, in the language chosen.
    std::string deviceText(int32_t code) const
    {
        const std::string& text = texts::entry(texts::errorTable(), m_language, code);
        return text.empty() ? "device error " + std::to_string(code) : text;
    }

    // Prints the result; returns false when stdout could not take it (a closed pipe, a full disk).
    bool result(const json& object, const std::string& text) const
    {
        if (m_global.json)
            std::cout << object.dump() << '\n';
        else
            std::cout << text;
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }

    int error(int exitCode, const std::string& message, json detail = json::object()) const
    {
        if (m_global.json) {
            detail["error"] = message;
            detail["exitCode"] = exitCode;
            std::cerr << detail.dump() << '\n';
        } else {
            std::cerr << "keravon: " << message << '\n';
        }
        return exitCode;
    }

    int deviceError(int32_t code, const std::string& during) const
    {
        const int exitCode = code >= 1 && code <= 8 ? code : exitcode::kDeviceOther;
        return error(exitCode, during + ": " + deviceText(code), json{{"deviceCode", code}});
    }

    int finish(const json& object, const std::string& text, int exitCode = exitcode::kSuccess) const
    {
        if (!result(object, text))
            return error(exitcode::kOutputFailed, "cannot write the output");
        return exitCode;
    }

private:
    const Global& m_global;
    int m_language;
};

json libraryJson(const DeviceLibrary& device)
{
    return {{"path", device.boundPath()}, {"version", device.fileVersion()}};
}

std::unique_ptr<DeviceLibrary> bindLibrary(const Global& g, const Output& out, int& exitCode)
{
    std::string error;
    const std::optional<std::string> file = chooseLibrary(g.library, g.simulated, error);
    std::unique_ptr<DeviceLibrary> library = file ? DeviceLibrary::bind(*file, error) : nullptr;
    if (!library)
        exitCode = out.error(exitcode::kNoLibrary, error);
    return library;
}

int info(DeviceLibrary& device, const Output& out)
{
    uint32_t productId = 0;
    if (const int32_t code = device.readProductId(&productId); code != 0)
        return out.deviceError(code, "looking up the key");
    KeyConfig c{};
    if (const int32_t code = device.readConfig(productId, 0, &c); code != 0)
        return out.deviceError(code, "reading the configuration");
    const std::string model = keylogic::familyMark(c.HardwareVersion) + keylogic::modelMark(c.TypeCode);
    const json object = {
        {"model", model},
        {"typeCode", c.TypeCode},
        {"serial", c.SerialNumber},
        {"productId", productId},
        {"softwareVersion", keylogic::versionText(c.SoftwareVersion)},
        {"hardwareVersion", keylogic::versionText(c.HardwareVersion)},
        {"memoryWords", c.MemorySize},
        {"counters", c.CounterCount},
        {"keySlots", c.KeySlotCount},
        {"library", libraryJson(device)},
        {"simulated", device.simulated()},
    };
    std::string text;
    text += "model:            " + model + "\n";
    text += "serial:           " + out.number(c.SerialNumber) + "\n";
    text += "product ID:       " + out.number(productId) + "\n";
    text += "software version: " + keylogic::versionText(c.SoftwareVersion) + "\n";
    text += "hardware version: " + keylogic::versionText(c.HardwareVersion) + "\n";
    text += "memory:           " + std::to_string(c.MemorySize) + " words\n";
    text += "counters:         " + std::to_string(c.CounterCount) + "\n";
    text += "key slots:        " + std::to_string(c.KeySlotCount) + "\n";
    text += "library:          " + device.boundPath() + " (version " + device.fileVersion() + ")\n";
    text += std::string("simulated:        ") + (device.simulated() ? "true" : "false") + "\n";
    return out.finish(object, text);
}

int conformanceCommand(DeviceLibrary& device, const Output& out, const conformance::Options& options)
{
    const std::vector<conformance::Check> checks = conformance::run(device, options);
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    json list = json::array();
    std::string text;
    for (const conformance::Check& c : checks) {
        passed += c.verdict == conformance::Verdict::Passed;
        failed += c.verdict == conformance::Verdict::Failed;
        skipped += c.verdict == conformance::Verdict::Skipped;
        const std::string verdict = conformance::verdictName(c.verdict);
        json item = {{"name", c.name}, {"result", verdict}};
        if (!c.detail.empty())
            item["detail"] = c.detail;
        list.push_back(item);
        text += verdict + std::string(8 - verdict.size(), ' ') + c.name + (c.detail.empty() ? "" : ": " + c.detail) + "\n";
    }
    text += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed" +
            (skipped ? ", " + std::to_string(skipped) + " skipped" : "") + "\n";
    const json object = {{"library", libraryJson(device)},
                         {"destructive", options.destructive},
                         {"checks", list},
                         {"passed", passed},
                         {"failed", failed},
                         {"skipped", skipped}};
    return out.finish(object, text, failed == 0 ? exitcode::kSuccess : exitcode::kChecksFailed);
}

} // namespace

int run(int argc, char** argv)
{
    CLI::App app{"keravon: inspect and program the attached Keravon key."};
    app.set_version_flag("--version", std::string("keravon ") + KRV_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    Global g;
    app.add_flag("--json", g.json, "Print one JSON object on stdout (errors as JSON on stderr)");
    app.add_flag("--hex", g.hex, "Print numbers in hexadecimal");
    app.add_option("--lang", g.lang, "Language of device texts: en or de (default from the environment)")
        ->check(CLI::IsMember({"en", "de"}));
    app.add_option("--library", g.library, "Bind the device library at PATH (else KRV_LIBRARY, else by name)");
    app.add_flag("--simulated", g.simulated, "Use the simulated key");

    CLI::App* infoCmd = app.add_subcommand("info", "The attached key's properties and the library bound");
    conformance::Options checks;
    CLI::App* conformanceCmd =
        app.add_subcommand("conformance", "Check that the device library behaves as the tool relies on");
    conformanceCmd->add_flag("--destructive", checks.destructive,
                             "Also check writes (memory, counters, product ID); what is changed is put back");
    int slot = -1;
    CLI::Option* slotOption =
        conformanceCmd->add_option("--slot", slot, "A key slot that the destructive checks may overwrite");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        Output out(g);
        return out.error(exitcode::kUsage, e.what() + std::string(" (keravon --help)"));
    }
    Output out(g);
    if (slotOption->count() && !checks.destructive)
        return out.error(exitcode::kUsage, "--slot needs --destructive");
    if (slotOption->count())
        checks.slot = slot;

    int exitCode = 0;
    std::unique_ptr<DeviceLibrary> device = bindLibrary(g, out, exitCode);
    if (!device)
        return exitCode;
    if (*infoCmd)
        return info(*device, out);
    if (*conformanceCmd)
        return conformanceCommand(*device, out, checks);
    return out.error(exitcode::kUsage, "no command (keravon --help)");
}

} // namespace cli
