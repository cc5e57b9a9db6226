#include "update/FieldUpdate.hpp"

#include "common/IsoTime.hpp"
#include "common/JsonMembers.hpp"
#include "common/Xtea.hpp"
#include "engine/Engine.hpp"
#include "engine/JsonText.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Sha256.hpp"
#include "platform/Platform.hpp"
#include "text/Speech.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace update {

using text::say;

using nlohmann::json;

namespace {

// Each word takes exactly eight digits with leading zeros, so words need no separator: 1 and 255
// give "00000001000000ff". The buffer holds the eight digits and the closing zero. No words give
// an empty text.
std::string hexWords(const std::vector<uint32_t>& words)
{
    std::string text;
    char buffer[9];
    for (uint32_t w : words) {
        std::snprintf(buffer, sizeof buffer, "%08x", w);
        text += buffer;
    }
    return text;
}

// One line per change, such as "word 5 100 200" for address 5 going from 100 to 200. These lines
// are part of the text under the MAC, so a changed word, blank or order here makes existing
// updates fail their check.
std::string changeLines(const std::vector<Change>& changes)
{
    std::string text;
    for (const Change& c : changes) {
        const char* kind = c.kind == Change::Kind::Word      ? "word"
                           : c.kind == Change::Kind::Counter ? "counter"
                                                             : "product-id";
        text += std::string(kind) + " " + std::to_string(c.index) + " " + std::to_string(c.from) + " " +
                std::to_string(c.to) + "\n";
    }
    return text;
}

// The 32 bytes of a lower-case hexadecimal SHA-256, as eight words (big-endian).
std::array<uint32_t, 8> digestWords(const std::string& hex)
{
    std::array<uint32_t, 8> words{};
    // Word 1, for example, comes from digits 8 to 15. The text must have all 64 digits, since
    // substr or stoul would otherwise throw.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(std::stoul(hex.substr(i * 8, 8), nullptr, 16));
    return words;
}

// Carries the reason a file is refused from the reading helpers up to decoded(), which turns it
// into an error text, so it does not leave the decoders.
struct Bad {
    std::string what;
};

uint32_t whole(const json& j, const char* name, uint64_t maximum = keylogic::kMaxWord)
{
    if (!j.contains(name))
        throw Bad{say(KRV_TEXT("keravon", "%1 is missing"), {name})};
    const json& v = j.at(name);
    if (!v.is_number_unsigned() || v.get<uint64_t>() > maximum)
        throw Bad{say(KRV_TEXT("keravon", "%1 is not a whole number from 0 to %2"), {name, std::to_string(maximum)})};
    return static_cast<uint32_t>(v.get<uint64_t>());
}

std::string text(const json& j, const char* name)
{
    if (!j.contains(name) || !j.at(name).is_string())
        throw Bad{say(KRV_TEXT("keravon", "%1 is not a text"), {name})};
    return j.at(name).get<std::string>();
}

// Whether `value` is `digits` lower-case hexadecimal digits, as the files write digests and MACs.
bool lowerHex(const std::string& value, size_t digits)
{
    return value.size() == digits && std::all_of(value.begin(), value.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string digestText(const json& j, const char* name)
{
    const std::string value = text(j, name);
    if (!lowerHex(value, 64))
        throw Bad{say(KRV_TEXT("keravon", "%1 is not a SHA-256 in lower-case hexadecimal"), {name})};
    return value;
}

void only(const json& j, std::initializer_list<const char*> names, const std::string& where)
{
    if (!j.is_object())
        throw Bad{say(KRV_TEXT("keravon", "%1 is not an object"), {where})};
    if (const auto name = jsonmembers::unknown(j, names))
        throw Bad{say(KRV_TEXT("keravon", "%1 has a member it does not know: %2"), {where, *name})};
}

// The file's format and version (1, or up to `newest`); returns the version.
int head(const json& j, const char* format, int newest = 1)
{
    if (!j.contains("format") || j.at("format") != format)
        throw Bad{say(KRV_TEXT("keravon", "format is not \"%1\""), {format})};
    const json& version = j.contains("version") ? j.at("version") : json();
    for (int v = 1; v <= newest; ++v) {
        if (version == v)
            return v;
    }
    throw Bad{newest == 1 ? say(KRV_TEXT("keravon", "version is not 1"))
                          : say(KRV_TEXT("keravon", "version is not 1 to %1"), {std::to_string(newest)})};
}

Mac macOf(const json& j)
{
    const std::string value = text(j, "mac");
    if (!lowerHex(value, 16))
        throw Bad{say(KRV_TEXT("keravon", "mac is not 16 lower-case hexadecimal digits"))};
    return {static_cast<uint32_t>(std::stoul(value.substr(0, 8), nullptr, 16)),
            static_cast<uint32_t>(std::stoul(value.substr(8, 8), nullptr, 16))};
}

std::vector<uint32_t> wordsOf(const json& j, const char* name, size_t maximum)
{
    if (!j.contains(name) || !j.at(name).is_array() || j.at(name).size() > maximum)
        throw Bad{say(KRV_TEXT("keravon", "%1 is not a list of at most %2 words"), {name, std::to_string(maximum)})};
    std::vector<uint32_t> words;
    for (const json& v : j.at(name)) {
        if (!v.is_number_unsigned() || v.get<uint64_t>() > keylogic::kMaxWord)
            throw Bad{say(KRV_TEXT("keravon", "%1 holds something that is not a word"), {name})};
        words.push_back(static_cast<uint32_t>(v.get<uint64_t>()));
    }
    return words;
}

// The changes of an update's file, checked against what it covers: each place once, inside the state, and a
// real change.
std::vector<Change> changesOf(const json& j, const Update& u)
{
    only(j, {"words", "counters", "productId"}, "changes");
    std::vector<Change> changes;
    const auto list = [&](const char* name, const char* indexName, Change::Kind kind, uint32_t count) {
        if (!j.contains(name))
            return;
        if (!j.at(name).is_array())
            throw Bad{say(KRV_TEXT("keravon", "changes.%1 is not a list"), {name})};
        for (const json& c : j.at(name)) {
            only(c, {indexName, "from", "to"}, std::string("changes.") + name + "[]");
            const Change change{kind, whole(c, indexName), whole(c, "from"), whole(c, "to")};
            if (change.index >= count)
                throw Bad{say(KRV_TEXT("keravon", "changes.%1: %2 %3 is past what the update covers (%4)"),
                              {name, indexName, std::to_string(change.index), std::to_string(count)})};
            changes.push_back(change);
        }
    };
    list("words", "address", Change::Kind::Word, u.memoryWords);
    list("counters", "counter", Change::Kind::Counter, u.counterCount);
    if (j.contains("productId")) {
        const json& c = j.at("productId");
        only(c, {"from", "to"}, "changes.productId");
        changes.push_back({Change::Kind::ProductId, 0, whole(c, "from", keylogic::kMaxProductId),
                           whole(c, "to", keylogic::kMaxProductId)});
        if (changes.back().from != u.productId)
            throw Bad{say(KRV_TEXT("keravon", "changes.productId.from is not the product ID the update was made for"))};
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].from == changes[i].to)
            throw Bad{say(KRV_TEXT("keravon", "a change that changes nothing"))};
        if (i > 0 && changes[i - 1].kind == changes[i].kind && changes[i - 1].index >= changes[i].index)
            throw Bad{say(KRV_TEXT("keravon", "changes are not in order, or name one place twice"))};
    }
    if (changes.empty())
        throw Bad{say(KRV_TEXT("keravon", "changes is empty"))};
    return changes;
}

template <class T, class Read>
auto decoded(const std::string& textIn, Read read)
{
    const jsontext::Parsed parsed = jsontext::parse(textIn);
    if (!parsed.value)
        return std::pair<std::optional<T>, std::string>{std::nullopt, parsed.error};
    try {
        return std::pair<std::optional<T>, std::string>{read(*parsed.value), {}};
    } catch (const Bad& bad) {
        return std::pair<std::optional<T>, std::string>{std::nullopt, bad.what};
    } catch (const json::exception&) {
        return std::pair<std::optional<T>, std::string>{
            std::nullopt, say(KRV_TEXT("keravon", "a member does not have the type it needs"))};
    }
}

} // namespace

std::string stateDigest(const CoveredState& s)
{
    return sha256::hex("keravon-state 1\nproduct-id " + std::to_string(s.productId) + "\nmemory " +
                       std::to_string(s.memory.size()) + " " + hexWords(s.memory) + "\ncounters " +
                       std::to_string(s.counters.size()) + " " + hexWords(s.counters) + "\n");
}

std::string canonicalText(const Update& u)
{
    // Version 1's text stays as it was, so that every update made before still verifies.
    return std::string(kUpdateFormat) + (u.updateCounter ? " 2" : " 1") + "\nserial " + std::to_string(u.serial) +
           "\nprofile " + json(u.profile).dump() + "\nnumber " + std::to_string(u.number) + "\nvalid-until " +
           u.validUntil + "\nauth-slot " + std::to_string(u.authSlot) +
           (u.updateCounter ? "\nupdate-counter " + std::to_string(*u.updateCounter) : std::string()) + "\nbefore " +
           std::to_string(u.productId) + " " + std::to_string(u.memoryWords) + " " + std::to_string(u.counterCount) +
           " " + u.before + "\n" + changeLines(u.changes);
}

// The 1 belongs to this text, not to the file: encode() writes version 2, and raising the number
// here would make earlier receipts fail. The state enters as its digest, not word by word.
std::string canonicalText(const Receipt& r)
{
    return std::string(kReceiptFormat) + " 1\nserial " + std::to_string(r.serial) + "\nupdate " +
           std::to_string(r.update) + " " + r.updateSha256 + "\nstate " + stateDigest(r.state) + "\n";
}

std::string digestOf(const Update& u)
{
    return sha256::hex(canonicalText(u));
}

// The digest's eight words make four blocks of 64 bits. Each is XORed with the previous result,
// starting from zero, and enciphered; the last result is the MAC, so it depends on every block.
// When encipher fails, the chain stops with {0, 0}, which the caller must tell from a MAC by other
// means, as macByKey() does with its code.
Mac macOver(const std::string& textIn, const std::function<std::optional<Block>(const Block&)>& encipher)
{
    const std::array<uint32_t, 8> words = digestWords(sha256::hex(textIn));
    Block chained{0, 0};
    for (size_t i = 0; i < words.size(); i += 2) {
        const std::optional<Block> next = encipher({chained[0] ^ words[i], chained[1] ^ words[i + 1]});
        if (!next)
            return {0, 0};
        chained = *next;
    }
    return chained;
}

Mac macWithKey(const std::string& textIn, const std::array<uint32_t, 4>& key)
{
    return macOver(textIn, [&key](const Block& b) { return std::optional<Block>(xtea::encrypt(b, key)); });
}

// Lets the key do the enciphering, in four calls at most, so the key words are not needed here.
// The MAC means something only when the code is 0; after a failed call no other is made and the
// code names that failure.
KeyMac macByKey(KeyDevice& device, uint32_t productId, int32_t slot, const std::string& textIn)
{
    KeyMac result;
    result.mac = macOver(textIn, [&](const Block& b) -> std::optional<Block> {
        // crypt() works in place and the block passed in is constant, so it gets a copy.
        std::array<uint32_t, 2> block = b;
        result.code = engine::crypt(device, productId, slot, 0, block);
        if (result.code != 0)
            return std::nullopt;
        return block;
    });
    return result;
}

std::string macText(const Mac& mac)
{
    return hexWords({mac[0], mac[1]});
}

std::string encode(const Update& u)
{
    json words = json::array();
    json counters = json::array();
    json changes = json::object();
    for (const Change& c : u.changes) {
        if (c.kind == Change::Kind::Word)
            words.push_back({{"address", c.index}, {"from", c.from}, {"to", c.to}});
        else if (c.kind == Change::Kind::Counter)
            counters.push_back({{"counter", c.index}, {"from", c.from}, {"to", c.to}});
        else
            changes["productId"] = {{"from", c.from}, {"to", c.to}};
    }
    if (!words.empty())
        changes["words"] = words;
    if (!counters.empty())
        changes["counters"] = counters;
    json j = {{"format", kUpdateFormat},
              {"version", u.updateCounter ? 2 : 1},
              {"serial", u.serial},
              {"profile", u.profile},
              {"number", u.number},
              {"validUntil", u.validUntil},
              {"authSlot", u.authSlot},
              {"before",
               {{"productId", u.productId},
                {"memoryWords", u.memoryWords},
                {"counterCount", u.counterCount},
                {"sha256", u.before}}},
              {"changes", changes},
              {"mac", macText(u.mac)}};
    if (u.updateCounter)
        j["updateCounter"] = *u.updateCounter;
    return j.dump(2) + "\n";
}

json stateJson(const CoveredState& state)
{
    return {{"productId", state.productId}, {"words", state.memory}, {"counters", state.counters}};
}

std::string encode(const Receipt& r)
{
    const json j = {{"format", kReceiptFormat},
                    {"version", 2},
                    {"serial", r.serial},
                    {"update", r.update},
                    {"updateSha256", r.updateSha256},
                    {"state", stateJson(r.state)},
                    {"mac", macText(r.mac)}};
    return j.dump(2) + "\n";
}

DecodedUpdate decodeUpdate(const std::string& textIn)
{
    auto [update, error] = decoded<Update>(textIn, [](const json& j) {
        const int version = head(j, kUpdateFormat, 2);
        if (version == 1)
            only(j,
                 {"format", "version", "serial", "profile", "number", "validUntil", "authSlot", "before", "changes",
                  "mac"},
                 say(KRV_TEXT("keravon", "the update")));
        else
            only(j,
                 {"format", "version", "serial", "profile", "number", "validUntil", "authSlot", "updateCounter",
                  "before", "changes", "mac"},
                 say(KRV_TEXT("keravon", "the update")));
        Update u;
        if (version == 2)
            u.updateCounter = whole(j, "updateCounter", keylogic::kMaxCounters - 1);
        u.serial = whole(j, "serial");
        u.profile = text(j, "profile");
        u.number = whole(j, "number");
        if (u.number == 0)
            throw Bad{say(KRV_TEXT("keravon", "number is not 1 or more"))};
        u.validUntil = text(j, "validUntil");
        if (!isDate(u.validUntil))
            throw Bad{say(KRV_TEXT("keravon", "validUntil is not a day (YYYY-MM-DD)"))};
        u.authSlot = static_cast<int32_t>(whole(j, "authSlot", 255));
        if (!j.contains("before"))
            throw Bad{say(KRV_TEXT("keravon", "%1 is missing"), {"before"})};
        const json& before = j.at("before");
        only(before, {"productId", "memoryWords", "counterCount", "sha256"}, "before");
        u.productId = whole(before, "productId", keylogic::kMaxProductId);
        u.memoryWords = whole(before, "memoryWords", keylogic::kMaxWords);
        u.counterCount = whole(before, "counterCount", keylogic::kMaxCounters);
        if (u.updateCounter && *u.updateCounter < u.counterCount)
            throw Bad{say(KRV_TEXT("keravon", "updateCounter is one of the counters the update covers"))};
        u.before = digestText(before, "sha256");
        if (!j.contains("changes"))
            throw Bad{say(KRV_TEXT("keravon", "%1 is missing"), {"changes"})};
        u.changes = changesOf(j.at("changes"), u);
        u.mac = macOf(j);
        return u;
    });
    return {std::move(update), error.empty() ? error : say(KRV_TEXT("keravon", "not an update file: %1"), {error})};
}

DecodedReceipt decodeReceipt(const std::string& textIn)
{
    auto [receipt, error] = decoded<Receipt>(textIn, [](const json& j) {
        only(j, {"format", "version", "serial", "update", "updateSha256", "state", "mac"},
             say(KRV_TEXT("keravon", "the receipt")));
        // Version 1, written before the memory's words were named as in every other file, holds them under
        // "memory"; the MAC is over the canonical text, which is the same for both.
        const char* words = head(j, kReceiptFormat, 2) == 1 ? "memory" : "words";
        Receipt r;
        r.serial = whole(j, "serial");
        r.update = whole(j, "update");
        r.updateSha256 = digestText(j, "updateSha256");
        if (!j.contains("state"))
            throw Bad{say(KRV_TEXT("keravon", "%1 is missing"), {"state"})};
        const json& state = j.at("state");
        only(state, {"productId", words, "counters"}, "state");
        r.state.productId = whole(state, "productId", keylogic::kMaxProductId);
        r.state.memory = wordsOf(state, words, keylogic::kMaxWords);
        r.state.counters = wordsOf(state, "counters", keylogic::kMaxCounters);
        r.mac = macOf(j);
        return r;
    });
    return {std::move(receipt), error.empty() ? error : say(KRV_TEXT("keravon", "not a receipt: %1"), {error})};
}

std::vector<Change> changesBetween(const CoveredState& from, const CoveredState& to)
{
    std::vector<Change> changes;
    for (size_t i = 0; i < from.memory.size() && i < to.memory.size(); ++i) {
        if (from.memory[i] != to.memory[i])
            changes.push_back({Change::Kind::Word, static_cast<uint32_t>(i), from.memory[i], to.memory[i]});
    }
    for (size_t i = 0; i < from.counters.size() && i < to.counters.size(); ++i) {
        if (from.counters[i] != to.counters[i])
            changes.push_back({Change::Kind::Counter, static_cast<uint32_t>(i), from.counters[i], to.counters[i]});
    }
    if (from.productId != to.productId)
        changes.push_back({Change::Kind::ProductId, 0, from.productId, to.productId});
    return changes;
}

CoveredState withChanges(CoveredState state, const std::vector<Change>& changes, bool toValues)
{
    for (const Change& c : changes) {
        const uint32_t value = toValues ? c.to : c.from;
        if (c.kind == Change::Kind::Word && c.index < state.memory.size())
            state.memory[c.index] = value;
        else if (c.kind == Change::Kind::Counter && c.index < state.counters.size())
            state.counters[c.index] = value;
        else if (c.kind == Change::Kind::ProductId)
            state.productId = value;
    }
    return state;
}

Holds classify(const Update& u, const CoveredState& now)
{
    if (now.memory.size() != u.memoryWords || now.counters.size() != u.counterCount)
        return Holds::Other;
    size_t atFrom = 0;
    size_t atTo = 0;
    for (const Change& c : u.changes) {
        const uint32_t held = c.kind == Change::Kind::Word      ? now.memory[c.index]
                              : c.kind == Change::Kind::Counter ? now.counters[c.index]
                                                                : now.productId;
        atFrom += held == c.from;
        atTo += held == c.to;
        if (held != c.from && held != c.to)
            return Holds::Other;
    }
    // Everywhere else the key must hold what the update was made for.
    if (stateDigest(withChanges(now, u.changes, false)) != u.before)
        return Holds::Other;
    if (atFrom == u.changes.size())
        return Holds::Before;
    return atTo == u.changes.size() ? Holds::Applied : Holds::HalfApplied;
}

bool isDate(const std::string& date)
{
    const std::optional<int64_t> day = isotime::daysOf(date);
    return day && *day >= isotime::daysFromCivil(2000, 1, 1);
}

std::string today()
{
    return daysFromToday(0);
}

std::string daysFromToday(int days)
{
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return isotime::dayText(today.time_since_epoch().count() + days);
}

// Serial 1234 and number 2 give "1234-2" and then the suffix, which must bring its own dot.
std::string fileName(uint32_t serial, uint32_t number, const char* suffix)
{
    return std::to_string(serial) + "-" + std::to_string(number) + suffix;
}

} // namespace update
