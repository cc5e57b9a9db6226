// Reading and checking provisioning profiles.
#include "engine/Profile.hpp"
#include "common/JsonMembers.hpp"

#include "engine/ImageFile.hpp"
#include "engine/JsonText.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Licence.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace profile {

using text::say;

namespace {

using nlohmann::json;

// Turns a profile's JSON text into a Profile, and later compares that profile with a key's
// reported sizes. The readers below throw Bad with the place and problem at the first fault, and
// parseText catches it and puts the path in front, so no partly filled profile gets out. An image
// file named under memory is loaded during parsing, while key files are only noted by path. What
// depends on the key itself, such as its memory size or slot count, waits for checkAgainst.
struct Bad {
    std::string what;
};

uint32_t whole(const json& j, const std::string& where, uint64_t max = keylogic::kMaxWord)
{
    if (!j.is_number_unsigned() || j.get<uint64_t>() > max)
        throw Bad{say(KRV_TEXT("keravon", "%1 is not a whole number from 0 to %2"), {where, std::to_string(max)})};
    return static_cast<uint32_t>(j.get<uint64_t>());
}

void onlyMembers(const json& j, std::initializer_list<const char*> names, const std::string& where)
{
    if (!j.is_object())
        throw Bad{say(KRV_TEXT("keravon", "%1 is not an object"), {where})};
    if (const auto name = jsonmembers::unknown(j, names))
        throw Bad{say(KRV_TEXT("keravon", "'%1' is not a member of %2"), {*name, where})};
}

std::string folderOf(const std::string& path)
{
    // A bare profile.json gives ".", and /p.json gives an empty folder, which becomes the root
    // again when besideProfile adds its slash.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

std::string besideFile(const std::string& file, const std::string& path)
{
    return file.empty() || file[0] != '/' ? folderOf(path) + "/" + file : file;
}

namespace {

// "memory": the words themselves, or an image file's.
std::vector<uint32_t> memoryOf(const json& m, const std::string& path)
{
    onlyMembers(m, {"words", "image"}, "memory");
    if (m.contains("words") == m.contains("image"))
        throw Bad{say(KRV_TEXT("keravon", "memory has either words or an image"))};
    std::vector<uint32_t> words;
    if (m.contains("words")) {
        if (!m["words"].is_array() || m["words"].size() > keylogic::kMaxWords)
            throw Bad{say(KRV_TEXT("keravon", "memory.words is not an array of at most 256 words"))};
        for (size_t i = 0; i < m["words"].size(); ++i)
            words.push_back(whole(m["words"][i], "memory.words[" + std::to_string(i) + "]"));
        return words;
    }
    if (!m["image"].is_string())
        throw Bad{say(KRV_TEXT("keravon", "memory.image is not a file name"))};
    const std::string file = besideFile(m["image"].get<std::string>(), path);
    std::string text;
    if (std::string error = imagefile::loadText(file, text); !error.empty())
        throw Bad{"memory.image: " + error};
    const imagefile::Decoded d = imagefile::decode(text, imagefile::guessFormat(file, text), imagefile::Kind::Memory);
    if (!d.image)
        throw Bad{"memory.image: " + file + ": " + d.error};
    return d.image->values;
}

// One of "fields": where it goes and what it holds (the serial, a sequence's next number, a constant).
Field fieldOf(const json& f, const std::string& where)
{
    onlyMembers(f, {"address", "kind", "sequence", "value", "first"}, where);
    Field field;
    if (!f.contains("address"))
        throw Bad{say(KRV_TEXT("keravon", "%1.address is missing"), {where})};
    field.address = whole(f["address"], where + ".address", keylogic::kMaxWords - 1);
    const std::string kind = f.value("kind", "");
    if (kind == "serial") {
        field.kind = Field::Kind::Serial;
    } else if (kind == "sequence") {
        field.kind = Field::Kind::Sequence;
        if (!f.contains("sequence") || !f["sequence"].is_string() || f["sequence"].get<std::string>().empty())
            throw Bad{say(KRV_TEXT("keravon", "%1.sequence is not a name"), {where})};
        field.sequence = f["sequence"].get<std::string>();
        field.value = f.contains("first") ? whole(f["first"], where + ".first") : 1;
    } else if (kind == "constant") {
        field.kind = Field::Kind::Constant;
        if (!f.contains("value"))
            throw Bad{say(KRV_TEXT("keravon", "%1.value is missing"), {where})};
        field.value = whole(f["value"], where + ".value");
    } else {
        throw Bad{say(KRV_TEXT("keravon", "%1.kind is not serial, sequence or constant"), {where})};
    }
    return field;
}

// A slot's check value: six hexadecimal digits.
uint32_t checkValueOf(const json& v, const std::string& where)
{
    const auto value = v.is_string() ? v.get<std::string>() : std::string();
    const bool sixDigits = value.size() == 6 && std::all_of(value.begin(), value.end(), [](char c) {
                               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                           });
    if (!sixDigits)
        throw Bad{say(KRV_TEXT("keravon", "%1.checkValue is not six hexadecimal digits"), {where})};
    return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
}

// One of "slots": the slot, its key file, and the check value it must give, when known.
Slot slotOf(const json& s, const std::string& where, const std::string& path)
{
    onlyMembers(s, {"slot", "keyFile", "checkValue"}, where);
    Slot slot;
    if (!s.contains("slot") || !s.contains("keyFile") || !s["keyFile"].is_string())
        throw Bad{say(KRV_TEXT("keravon", "%1 needs slot and keyFile"), {where})};
    slot.slot = static_cast<int32_t>(whole(s["slot"], where + ".slot", 255));
    slot.keyFile = besideFile(s["keyFile"].get<std::string>(), path);
    if (s.contains("checkValue"))
        slot.checkValue = checkValueOf(s["checkValue"], where);
    return slot;
}

// Each item of the array `name` (if given) as `read` makes it, refused when `same` finds it given before.
template <class T, class Read, class Same>
std::vector<T> listOf(const json& j, const char* name, Read read, Same same, const char* twice)
{
    std::vector<T> items;
    if (!j.contains(name))
        return items;
    if (!j[name].is_array())
        throw Bad{say(KRV_TEXT("keravon", "%1 is not an array"), {name})};
    for (size_t i = 0; i < j[name].size(); ++i) {
        const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
        T item = read(j[name][i], where);
        if (std::any_of(items.begin(), items.end(), [&](const T& other) { return same(other, item); }))
            throw Bad{say(twice, {where})};
        items.push_back(std::move(item));
    }
    return items;
}

// The profile's own head: its format, version, name and product ID.
void readHead(const json& j, Profile& p)
{
    onlyMembers(j,
                {"format", "version", "name", "productId", "memory", "fields", "counters", "slots", "authSlot",
                 "updateCounter", "licence"},
                say(KRV_TEXT("keravon", "the profile")));
    if (!j.contains("format") || j["format"] != "keravon-profile")
        throw Bad{say(KRV_TEXT("keravon", "format is not \"%1\""), {"keravon-profile"})};
    if (!j.contains("version") || j["version"] != 1)
        throw Bad{say(KRV_TEXT("keravon", "version is not 1"))};
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw Bad{say(KRV_TEXT("keravon", "%1 is not a text"), {"name"})};
    p.name = j["name"].get<std::string>();
    if (!j.contains("productId"))
        throw Bad{say(KRV_TEXT("keravon", "%1 is missing"), {"productId"})};
    p.productId = whole(j["productId"], "productId", keylogic::kMaxProductId);
}

// "licence": where its block goes, the signing key's file, and the licence's fields.
LicenceSpec licenceOf(const json& l, const std::string& path)
{
    onlyMembers(l, {"address", "signingKey", "expires", "features", "seats", "words"}, "licence");
    LicenceSpec spec;
    if (!l.contains("address") || !l.contains("signingKey") || !l["signingKey"].is_string())
        throw Bad{say(KRV_TEXT("keravon", "licence needs an address and a signingKey file"))};
    spec.address = whole(l["address"], "licence.address", keylogic::kMaxWords - 1);
    spec.signingKey = besideFile(l["signingKey"].get<std::string>(), path);
    if (l.contains("expires")) {
        const std::optional<uint32_t> day =
            l["expires"].is_string() ? licence::dayOf(l["expires"].get<std::string>()) : std::nullopt;
        if (!day)
            throw Bad{say(KRV_TEXT("keravon", "licence.expires is not a day (YYYY-MM-DD)"))};
        spec.expiresDay = *day;
    }
    if (l.contains("features"))
        spec.features = whole(l["features"], "licence.features");
    if (l.contains("seats"))
        spec.seats = whole(l["seats"], "licence.seats");
    if (l.contains("words")) {
        if (!l["words"].is_array() || l["words"].size() > licence::kMaxOwnWords)
            throw Bad{say(KRV_TEXT("keravon", "licence.words is not an array of at most %1 words"),
                          {std::to_string(licence::kMaxOwnWords)})};
        for (size_t i = 0; i < l["words"].size(); ++i)
            spec.words.push_back(whole(l["words"][i], "licence.words[" + std::to_string(i) + "]"));
    }
    return spec;
}

Profile parse(const json& j, const std::string& path)
{
    Profile p;
    readHead(j, p);
    if (j.contains("memory")) {
        p.hasImage = true;
        p.memory = memoryOf(j["memory"], path);
    }
    p.fields = listOf<Field>(
        j, "fields", fieldOf, [](const Field& a, const Field& b) { return a.address == b.address; },
        KRV_TEXT("keravon", "%1.address is given to two fields"));
    if (j.contains("counters")) {
        if (!j["counters"].is_array() || j["counters"].size() > keylogic::kMaxCounters)
            throw Bad{say(KRV_TEXT("keravon", "counters is not an array of at most 64 values"))};
        for (size_t i = 0; i < j["counters"].size(); ++i)
            p.counters.push_back(whole(j["counters"][i], "counters[" + std::to_string(i) + "]"));
    }
    p.keySlots = listOf<Slot>(
        j, "slots", [&](const json& s, const std::string& where) { return slotOf(s, where, path); },
        [](const Slot& a, const Slot& b) { return a.slot == b.slot; }, KRV_TEXT("keravon", "%1.slot is given twice"));
    if (j.contains("authSlot")) {
        p.authSlot = static_cast<int32_t>(whole(j["authSlot"], "authSlot", 255));
        if (!p.authenticatingSlot())
            throw Bad{say(KRV_TEXT("keravon", "authSlot %1 is not one of the profile's slots"),
                          {std::to_string(*p.authSlot)})};
    }
    if (j.contains("updateCounter")) {
        p.updateCounter = whole(j["updateCounter"], "updateCounter", keylogic::kMaxCounters - 1);
        if (!p.authSlot)
            throw Bad{say(KRV_TEXT("keravon", "updateCounter needs authSlot: it counts the field updates a key took"))};
        if (*p.updateCounter < p.counters.size())
            throw Bad{say(KRV_TEXT("keravon",
                                   "updateCounter %1 is one of the counters the profile sets; it must come after them"),
                          {std::to_string(*p.updateCounter)})};
    }
    if (j.contains("licence")) {
        p.licence = licenceOf(j["licence"], path);
        for (const Field& f : p.fields) {
            if (f.address >= p.licence->address && f.address < p.licence->address + p.licence->length())
                throw Bad{say(KRV_TEXT("keravon", "the field at word %1 is inside the licence's block"),
                              {std::to_string(f.address)})};
        }
    }
    return p;
}

} // namespace

Loaded load(const std::string& path)
{
    std::string text;
    // This error already names the file, so the path is not added again.
    if (std::string error = imagefile::loadText(path, text); !error.empty())
        return {std::nullopt, error};
    return parseText(text, path);
}

Loaded parseText(const std::string& text, const std::string& path)
{
    const jsontext::Parsed parsed = jsontext::parse(text);
    if (!parsed.value)
        return {std::nullopt, say(KRV_TEXT("keravon", "%1: %2"), {path, parsed.error})};
    try {
        Profile p = parse(*parsed.value, path);
        p.text = text;
        return {p, {}};
    } catch (const json::exception&) {
        return {std::nullopt, say(KRV_TEXT("keravon", "%1: a member does not have the type it needs"), {path})};
    } catch (const Bad& bad) {
        return {std::nullopt, say(KRV_TEXT("keravon", "%1: %2"), {path, bad.what})};
    }
}

uint32_t LicenceSpec::length() const
{
    return licence::kHeadWords + static_cast<uint32_t>(words.size()) + licence::kSignatureWords;
}

text::Line checkAgainst(const Profile& p, const KeyConfig& config)
{
    using text::Line;
    const auto n = [](uint64_t v) { return Line(std::to_string(v)); };
    const uint32_t words = keylogic::wholeBlockWords(config.MemorySize);
    if (p.hasImage && p.memory.size() != words)
        return Line(KRV_TEXT("keravon", "the profile's memory holds %1 words, the key's whole blocks %2"),
                    {n(p.memory.size()), n(words)});
    for (const Field& f : p.fields) {
        if (f.address >= words && words == config.MemorySize)
            return Line(KRV_TEXT("keravon", "the field at word %1 is past the key's memory (%2 words in whole blocks "
                                            "of %3)"),
                        {n(f.address), n(words), n(keylogic::kBlockWords)});
        if (f.address >= words)
            return Line(KRV_TEXT("keravon", "the field at word %1 is past the key's memory (%2 words in whole blocks "
                                            "of %3, of its %4 words)"),
                        {n(f.address), n(words), n(keylogic::kBlockWords), n(config.MemorySize)});
    }
    if (p.counters.size() > keylogic::boundedCounters(config.CounterCount))
        return Line(KRV_TEXT("keravon", "the profile sets %1 counters, the key has %2"),
                    {n(p.counters.size()), n(config.CounterCount)});
    if (p.updateCounter && *p.updateCounter >= keylogic::boundedCounters(config.CounterCount))
        return Line(KRV_TEXT("keravon", "updateCounter %1 is not a counter of the key (it has %2)"),
                    {n(*p.updateCounter), n(config.CounterCount)});
    if (p.licence && p.licence->address + p.licence->length() > words)
        return Line(KRV_TEXT("keravon", "the licence's block (words %1 to %2) is past the key's memory (%3 words)"),
                    {n(p.licence->address), n(p.licence->address + p.licence->length() - 1), n(words)});
    for (const Slot& s : p.keySlots) {
        if (static_cast<uint32_t>(s.slot) >= config.KeySlotCount)
            return Line(KRV_TEXT("keravon", "slot %1 is not a slot of the key (it has %2)"),
                        {n(static_cast<uint64_t>(s.slot)), n(config.KeySlotCount)});
    }
    return {};
}

} // namespace profile
