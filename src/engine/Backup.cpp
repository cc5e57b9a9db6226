// The backup file's JSON form, read strictly: every member known, every number in its range.
#include "engine/Backup.hpp"

#include "engine/JsonText.hpp"
#include "engine/KeyLogic.hpp"

#include <tuple>

namespace backup {

namespace {

using nlohmann::json;

std::optional<uint32_t> whole(const json& j, uint64_t max)
{
    if (!j.is_number_unsigned() || j.get<uint64_t>() > max)
        return std::nullopt;
    return static_cast<uint32_t>(j.get<uint64_t>());
}

} // namespace

std::string encode(const Backup& b)
{
    const json object = {{"format", "keravon-backup"}, {"version", 1},          {"serial", b.serial},
                         {"typeCode", b.typeCode},     {"model", b.model},      {"productId", b.productId},
                         {"memory", b.memory},         {"counters", b.counters}};
    return object.dump(1) + "\n";
}

Decoded decode(std::string_view text)
{
    jsontext::Parsed parsed = jsontext::parse(text);
    if (!parsed.value)
        return {std::nullopt, parsed.error};
    const json& j = *parsed.value;
    if (!j.is_object())
        return {std::nullopt, "the file is not a JSON object"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* const kKnown[] = {"format", "version",   "serial", "typeCode",
                                             "model",  "productId", "memory", "counters"};
        bool ok = false;
        for (const char* k : kKnown)
            ok = ok || it.key() == k;
        if (!ok)
            return {std::nullopt, "'" + it.key() + "' is not a member of a backup"};
    }
    if (!j.contains("format") || j["format"] != "keravon-backup")
        return {std::nullopt, "format is not \"keravon-backup\""};
    if (!j.contains("version") || j["version"] != 1)
        return {std::nullopt, "version is not 1"};
    Backup b;
    const auto number = [&](const char* name, uint64_t max, uint32_t& out) -> std::string {
        const std::optional<uint32_t> v = j.contains(name) ? whole(j[name], max) : std::nullopt;
        if (!v)
            return std::string(name) + " is not a whole number from 0 to " + std::to_string(max);
        out = *v;
        return {};
    };
    for (const auto& [name, max, out] :
         {std::tuple<const char*, uint64_t, uint32_t*>{"serial", keylogic::kMaxWord, &b.serial},
          {"typeCode", keylogic::kMaxWord, &b.typeCode},
          {"productId", keylogic::kMaxProductId, &b.productId}}) {
        if (std::string e = number(name, max, *out); !e.empty())
            return {std::nullopt, e};
    }
    if (j.contains("model")) {
        if (!j["model"].is_string())
            return {std::nullopt, "model is not a text"};
        b.model = j["model"].get<std::string>();
    }
    const auto list = [&](const char* name, size_t limit, std::vector<uint32_t>& out) -> std::string {
        if (!j.contains(name) || !j[name].is_array() || j[name].size() > limit)
            return std::string(name) + " is not an array of at most " + std::to_string(limit) + " values";
        for (size_t i = 0; i < j[name].size(); ++i) {
            const std::optional<uint32_t> v = whole(j[name][i], keylogic::kMaxWord);
            if (!v)
                return std::string(name) + "[" + std::to_string(i) + "] is not a whole number from 0 to 4294967295";
            out.push_back(*v);
        }
        return {};
    };
    if (std::string e = list("memory", keylogic::kMaxWords, b.memory); !e.empty())
        return {std::nullopt, e};
    if (b.memory.size() % keylogic::kBlockWords != 0)
        return {std::nullopt, "memory holds " + std::to_string(b.memory.size()) + " words, not whole 16-word blocks"};
    if (std::string e = list("counters", keylogic::kMaxCounters, b.counters); !e.empty())
        return {std::nullopt, e};
    return {b, {}};
}

} // namespace backup
