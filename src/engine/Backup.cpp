// The backup file's JSON form, read strictly: every member known, every number in its range.
#include "engine/Backup.hpp"

#include "common/JsonMembers.hpp"
#include "engine/JsonText.hpp"
#include "engine/KeyLogic.hpp"
#include "text/Speech.hpp"

#include <tuple>

namespace backup {

using text::say;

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
    const json object = {{"format", "keravon-backup"}, {"version", 2},          {"serial", b.serial},
                         {"typeCode", b.typeCode},     {"model", b.model},      {"productId", b.productId},
                         {"words", b.memory},          {"counters", b.counters}};
    return object.dump(1) + "\n";
}

namespace {

// The member `name` as a whole number up to `max` into `out`; "" or why not.
std::string numberInto(const json& j, const char* name, uint64_t max, uint32_t& out)
{
    const std::optional<uint32_t> v = j.contains(name) ? whole(j[name], max) : std::nullopt;
    if (!v)
        return say(KRV_TEXT("keravon", "%1 is not a whole number from 0 to %2"), {name, std::to_string(max)});
    out = *v;
    return {};
}

// The member `name` as an array of at most `limit` words into `out`; "" or why not.
std::string wordsInto(const json& j, const char* name, size_t limit, std::vector<uint32_t>& out)
{
    if (!j.contains(name) || !j[name].is_array() || j[name].size() > limit)
        return say(KRV_TEXT("keravon", "%1 is not an array of at most %2 values"), {name, std::to_string(limit)});
    for (size_t i = 0; i < j[name].size(); ++i) {
        const std::optional<uint32_t> v = whole(j[name][i], keylogic::kMaxWord);
        if (!v)
            return say(KRV_TEXT("keravon", "%1[%2] is not a whole number from 0 to 4294967295"),
                       {name, std::to_string(i)});
        out.push_back(*v);
    }
    return {};
}

// The backup's members into `b`, each checked; "" or the first that is wrong. Version 1 (written before the
// memory's words were named as in every other file) holds them under "memory", version 2 under "words".
std::string read(const json& j, Backup& b)
{
    if (!j.contains("format") || j["format"] != "keravon-backup")
        return say(KRV_TEXT("keravon", "format is not \"%1\""), {"keravon-backup"});
    if (!j.contains("version") || (j["version"] != 1 && j["version"] != 2))
        return say(KRV_TEXT("keravon", "version is not 1 or 2"));
    const char* words = j["version"] == 1 ? "memory" : "words";
    if (const auto name = jsonmembers::unknown(
            j, {"format", "version", "serial", "typeCode", "model", "productId", words, "counters"}))
        return say(KRV_TEXT("keravon", "'%1' is not a member of a backup"), {*name});
    for (const auto& [name, max, out] :
         {std::tuple<const char*, uint64_t, uint32_t*>{"serial", keylogic::kMaxWord, &b.serial},
          {"typeCode", keylogic::kMaxWord, &b.typeCode},
          {"productId", keylogic::kMaxProductId, &b.productId}}) {
        if (std::string e = numberInto(j, name, max, *out); !e.empty())
            return e;
    }
    if (j.contains("model")) {
        if (!j["model"].is_string())
            return say(KRV_TEXT("keravon", "model is not a text"));
        b.model = j["model"].get<std::string>();
    }
    if (std::string e = wordsInto(j, words, keylogic::kMaxWords, b.memory); !e.empty())
        return e;
    if (b.memory.size() % keylogic::kBlockWords != 0)
        return say(KRV_TEXT("keravon", "%1 holds %2 words, not whole 16-word blocks"),
                   {words, std::to_string(b.memory.size())});
    return wordsInto(j, "counters", keylogic::kMaxCounters, b.counters);
}

} // namespace

Decoded decode(std::string_view text)
{
    jsontext::Parsed parsed = jsontext::parse(text);
    if (!parsed.value)
        return {std::nullopt, parsed.error};
    if (!parsed.value->is_object())
        return {std::nullopt, say(KRV_TEXT("keravon", "the file is not a JSON object"))};
    Backup b;
    if (std::string error = read(*parsed.value, b); !error.empty())
        return {std::nullopt, error};
    return {b, {}};
}

} // namespace backup
