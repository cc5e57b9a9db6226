// Reading and checking provisioning profiles.
#include "engine/Profile.hpp"
#include "common/JsonMembers.hpp"

#include "engine/ImageFile.hpp"
#include "engine/JsonText.hpp"
#include "engine/KeyLogic.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace profile {

namespace {

using nlohmann::json;

struct Bad {
    std::string what;
};

uint32_t whole(const json& j, const std::string& where, uint64_t max = keylogic::kMaxWord)
{
    if (!j.is_number_unsigned() || j.get<uint64_t>() > max)
        throw Bad{where + " is not a whole number from 0 to " + std::to_string(max)};
    return static_cast<uint32_t>(j.get<uint64_t>());
}

void onlyMembers(const json& j, std::initializer_list<const char*> names, const std::string& where)
{
    if (!j.is_object())
        throw Bad{where + " is not an object"};
    if (const auto name = jsonmembers::unknown(j, names))
        throw Bad{"'" + *name + "' is not a member of " + where};
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

Profile parse(const json& j, const std::string& path)
{
    onlyMembers(j, {"format", "version", "name", "productId", "memory", "fields", "counters", "slots"}, "the profile");
    if (!j.contains("format") || j["format"] != "keravon-profile")
        throw Bad{"format is not \"keravon-profile\""};
    if (!j.contains("version") || j["version"] != 1)
        throw Bad{"version is not 1"};
    Profile p;
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw Bad{"name is not a text"};
    p.name = j["name"].get<std::string>();
    if (!j.contains("productId"))
        throw Bad{"productId is missing"};
    p.productId = whole(j["productId"], "productId", keylogic::kMaxProductId);
    if (j.contains("memory")) {
        const json& m = j["memory"];
        onlyMembers(m, {"words", "image"}, "memory");
        if (m.contains("words") == m.contains("image"))
            throw Bad{"memory has either words or an image"};
        p.hasImage = true;
        if (m.contains("words")) {
            if (!m["words"].is_array() || m["words"].size() > keylogic::kMaxWords)
                throw Bad{"memory.words is not an array of at most 256 words"};
            for (size_t i = 0; i < m["words"].size(); ++i)
                p.memory.push_back(whole(m["words"][i], "memory.words[" + std::to_string(i) + "]"));
        } else {
            if (!m["image"].is_string())
                throw Bad{"memory.image is not a file name"};
            std::string file = m["image"].get<std::string>();
            if (file.empty() || file[0] != '/')
                file = folderOf(path) + "/" + file;
            std::string text;
            if (std::string error = imagefile::loadText(file, text); !error.empty())
                throw Bad{"memory.image: " + error};
            const imagefile::Decoded d =
                imagefile::decode(text, imagefile::guessFormat(file, text), imagefile::Kind::Memory);
            if (!d.image)
                throw Bad{"memory.image: " + file + ": " + d.error};
            p.memory = d.image->values;
        }
    }
    if (j.contains("fields")) {
        if (!j["fields"].is_array())
            throw Bad{"fields is not an array"};
        for (size_t i = 0; i < j["fields"].size(); ++i) {
            const std::string where = "fields[" + std::to_string(i) + "]";
            const json& f = j["fields"][i];
            onlyMembers(f, {"address", "kind", "sequence", "value", "first"}, where);
            Field field;
            if (!f.contains("address"))
                throw Bad{where + ".address is missing"};
            field.address = whole(f["address"], where + ".address", keylogic::kMaxWords - 1);
            const std::string kind = f.value("kind", "");
            if (kind == "serial") {
                field.kind = Field::Kind::Serial;
            } else if (kind == "sequence") {
                field.kind = Field::Kind::Sequence;
                if (!f.contains("sequence") || !f["sequence"].is_string() || f["sequence"].get<std::string>().empty())
                    throw Bad{where + ".sequence is not a name"};
                field.sequence = f["sequence"].get<std::string>();
                field.value = f.contains("first") ? whole(f["first"], where + ".first") : 1;
            } else if (kind == "constant") {
                field.kind = Field::Kind::Constant;
                if (!f.contains("value"))
                    throw Bad{where + ".value is missing"};
                field.value = whole(f["value"], where + ".value");
            } else {
                throw Bad{where + ".kind is not serial, sequence or constant"};
            }
            for (const Field& other : p.fields) {
                if (other.address == field.address)
                    throw Bad{where + ".address is given to two fields"};
            }
            p.fields.push_back(field);
        }
    }
    if (j.contains("counters")) {
        if (!j["counters"].is_array() || j["counters"].size() > keylogic::kMaxCounters)
            throw Bad{"counters is not an array of at most 64 values"};
        for (size_t i = 0; i < j["counters"].size(); ++i)
            p.counters.push_back(whole(j["counters"][i], "counters[" + std::to_string(i) + "]"));
    }
    if (j.contains("slots")) {
        if (!j["slots"].is_array())
            throw Bad{"slots is not an array"};
        for (size_t i = 0; i < j["slots"].size(); ++i) {
            const std::string where = "slots[" + std::to_string(i) + "]";
            const json& s = j["slots"][i];
            onlyMembers(s, {"slot", "keyFile", "checkValue"}, where);
            Slot slot;
            if (!s.contains("slot") || !s.contains("keyFile") || !s["keyFile"].is_string())
                throw Bad{where + " needs slot and keyFile"};
            slot.slot = static_cast<int32_t>(whole(s["slot"], where + ".slot", 255));
            slot.keyFile = s["keyFile"].get<std::string>();
            if (slot.keyFile.empty() || slot.keyFile[0] != '/')
                slot.keyFile = folderOf(path) + "/" + slot.keyFile;
            if (s.contains("checkValue")) {
                const auto value = s["checkValue"].is_string() ? s["checkValue"].get<std::string>() : std::string();
                const bool sixDigits = value.size() == 6 && std::all_of(value.begin(), value.end(), [](char c) {
                                           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                                       });
                if (!sixDigits)
                    throw Bad{where + ".checkValue is not six hexadecimal digits"};
                slot.checkValue = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
            }
            for (const Slot& other : p.keySlots) {
                if (other.slot == slot.slot)
                    throw Bad{where + ".slot is given twice"};
            }
            p.keySlots.push_back(slot);
        }
    }
    return p;
}

} // namespace

Loaded load(const std::string& path)
{
    std::string text;
    if (std::string error = imagefile::loadText(path, text); !error.empty())
        return {std::nullopt, error};
    return parseText(text, path);
}

Loaded parseText(const std::string& text, const std::string& path)
{
    const jsontext::Parsed parsed = jsontext::parse(text);
    if (!parsed.value)
        return {std::nullopt, path + ": " + parsed.error};
    try {
        Profile p = parse(*parsed.value, path);
        p.text = text;
        return {p, {}};
    } catch (const json::exception&) {
        return {std::nullopt, path + ": a member does not have the type it needs"};
    } catch (const Bad& bad) {
        return {std::nullopt, path + ": " + bad.what};
    }
}

std::string checkAgainst(const Profile& p, const KeyConfig& config)
{
    const uint32_t words = keylogic::wholeBlockWords(config.MemorySize);
    if (p.hasImage && p.memory.size() != words)
        return "the profile's memory holds " + std::to_string(p.memory.size()) + " words, the key's whole blocks " +
               std::to_string(words);
    for (const Field& f : p.fields) {
        if (f.address >= words)
            return "the field at word " + std::to_string(f.address) + " is past the key's memory (" +
                   std::to_string(words) + " words in whole blocks of " + std::to_string(keylogic::kBlockWords) +
                   (words == config.MemorySize ? std::string(")")
                                               : ", of its " + std::to_string(config.MemorySize) + " words)");
    }
    if (p.counters.size() > keylogic::boundedCounters(config.CounterCount))
        return "the profile sets " + std::to_string(p.counters.size()) + " counters, the key has " +
               std::to_string(config.CounterCount);
    for (const Slot& s : p.keySlots) {
        if (static_cast<uint32_t>(s.slot) >= config.KeySlotCount)
            return "slot " + std::to_string(s.slot) + " is not a slot of the key (it has " +
                   std::to_string(config.KeySlotCount) + ")";
    }
    return {};
}

} // namespace profile
