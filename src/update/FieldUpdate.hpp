// Field updates: a change to an issued key, made by the issuer and applied where the customer is, and the
// receipt the key gives back. Both are authenticated by the key's own cipher: a CBC-MAC with XTEA over the
// SHA-256 of the file's canonical text (four 64-bit blocks, four cipher calls) with the key in the profile's
// authentication slot. The issuer computes it with the slot's key words, the key by enciphering; nobody without
// one of the two can make a MAC that the other accepts. docs/updates.md describes the format and its limits.
#pragma once

#include "device/KeyDevice.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace update {

inline constexpr const char* kUpdateFormat = "keravon-update";
inline constexpr const char* kReceiptFormat = "keravon-receipt";
inline constexpr const char* kUpdateSuffix = ".keravon-update";
inline constexpr const char* kReceiptSuffix = ".keravon-receipt";

using Block = std::array<uint32_t, 2>;
using Mac = Block;

// What an update covers of a key: its product ID, its memory (the key's whole blocks; empty when the update
// does not cover memory) and its first counters.
struct CoveredState {
    uint32_t productId = 0;
    std::vector<uint32_t> memory;
    std::vector<uint32_t> counters;
    bool operator==(const CoveredState&) const = default;
};
// The state's digest (lower-case hexadecimal SHA-256 of its canonical text).
std::string stateDigest(const CoveredState& state);
// The state as a receipt and the record's updated row hold it: {"productId", "words", "counters"}.
nlohmann::json stateJson(const CoveredState& state);

struct Change {
    enum class Kind { Word, Counter, ProductId };
    Kind kind = Kind::Word;
    uint32_t index = 0; // the word's address or the counter's number; 0 for the product ID
    uint32_t from = 0;
    uint32_t to = 0;
    bool operator==(const Change&) const = default;
};

struct Update {
    uint32_t serial = 0;
    std::string profile;    // the profile the key was issued with
    uint32_t number = 1;    // the key's updates are numbered from 1
    std::string validUntil; // YYYY-MM-DD (UTC), the last day it may be applied
    int32_t authSlot = 0;
    // The state the key must hold before: how much of it the update covers, and its digest.
    uint32_t memoryWords = 0;
    uint32_t counterCount = 0;
    uint32_t productId = 0; // the product ID the key answers to before
    std::string before;
    std::vector<Change> changes; // words by address, then counters by number, then the product ID
    // The counter in which the key keeps the number of the last update it took (the profile's updateCounter;
    // format version 2): the update applies only to a key that has taken update number − 1, and writing its
    // number there is its last write. None in version 1, made before keys kept it.
    std::optional<uint32_t> updateCounter;
    Mac mac{};
};

struct Receipt {
    uint32_t serial = 0;
    uint32_t update = 0;      // the update's number
    std::string updateSha256; // the digest of the update's canonical text
    CoveredState state;       // what the key holds after it
    Mac mac{};
};

// The canonical texts the MACs are made over (without the MAC), and their digests.
std::string canonicalText(const Update& u);
std::string canonicalText(const Receipt& r);
std::string digestOf(const Update& u);

// CBC-MAC over the SHA-256 of `text`: four blocks, each enciphered after the last result is added to it.
// `encipher` returns nothing when the cipher fails (the key's device code in `code`).
Mac macOver(const std::string& text, const std::function<std::optional<Block>(const Block&)>& encipher);
Mac macWithKey(const std::string& text, const std::array<uint32_t, 4>& key);
struct KeyMac {
    int32_t code = 0;
    Mac mac{};
};
KeyMac macByKey(KeyDevice& device, uint32_t productId, int32_t slot, const std::string& text);
std::string macText(const Mac& mac); // 16 hexadecimal digits

// The update's and the receipt's files (JSON), and reading them back: a file that is not one gives why.
std::string encode(const Update& u);
std::string encode(const Receipt& r);
struct DecodedUpdate {
    std::optional<Update> update;
    std::string error;
};
DecodedUpdate decodeUpdate(const std::string& text);
struct DecodedReceipt {
    std::optional<Receipt> receipt;
    std::string error;
};
DecodedReceipt decodeReceipt(const std::string& text);

// The changes from one state to another (the same shape), in the update's order.
std::vector<Change> changesBetween(const CoveredState& from, const CoveredState& to);
// `state` with every change set to its `to` (or `from`) value.
CoveredState withChanges(CoveredState state, const std::vector<Change>& changes, bool toValues = true);

// What a key holds, for an update: the state it was made for, the state it makes, a state in which only some
// of the changes were written (an update stopped half-way), or something else.
enum class Holds { Before, Applied, HalfApplied, Other };
Holds classify(const Update& u, const CoveredState& now);

// Whether `date` (YYYY-MM-DD) is a real day; today's date (UTC) in that form.
bool isDate(const std::string& date);
std::string today();
std::string daysFromToday(int days);

// "9001-2.keravon-update": the file an update (or its receipt) is written to.
std::string fileName(uint32_t serial, uint32_t number, const char* suffix);

} // namespace update
