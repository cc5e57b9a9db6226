// A provisioning profile: what every key of a product gets. The product ID, the data memory (inline words or
// a memory image file) with per-key fields at word addresses, the counters, and a key file for each slot to
// fill, and optionally the slot that authenticates field updates. Read from JSON ("keravon-profile", version
// 1); errors name the member, never a key word.
#pragma once

#include "engine/Engine.hpp"
#include "text/Speech.hpp"

#include <optional>
#include <string>
#include <vector>

namespace profile {

// A word that differs from key to key: the key's serial number, the next number of a named sequence, or a
// constant.
struct Field {
    enum class Kind { Serial, Sequence, Constant };
    uint32_t address = 0;
    Kind kind = Kind::Constant;
    std::string sequence; // Sequence: its name
    uint32_t value = 0;   // Constant: the value; Sequence: the first number of a new sequence
};

struct Slot {
    int32_t slot = 0;
    std::string keyFile;                // as given, relative to the profile's folder
    std::optional<uint32_t> checkValue; // the key's expected check value, if given
};

// A licence every key gets, signed for it by the issuer (engine/Licence.hpp): where its block begins, the
// issuer's signing key file, and the licence's fields.
struct LicenceSpec {
    uint32_t address = 0;
    std::string signingKey;  // relative to the profile's folder, as given, made absolute
    uint32_t expiresDay = 0; // 0: never
    uint32_t features = 0;
    uint32_t seats = 0;
    std::vector<uint32_t> words;
    uint32_t length() const; // of the block, in words
};

struct Profile {
    std::string name;
    std::string text; // the profile file's bytes, for its digest in the record
    uint32_t productId = 0;
    bool hasImage = false;        // memory is given (inline words or an image file): it covers the key's blocks
    std::vector<uint32_t> memory; // the words every key gets, before the fields
    std::vector<Field> fields;
    std::vector<uint32_t> counters;
    std::vector<Slot> keySlots;
    // The slot whose key authenticates field updates and their receipts (one of keySlots); keys issued with
    // it can be updated where the customer is.
    std::optional<int32_t> authSlot;
    // The counter in which a key keeps the number of the last field update it took (0 when issued): past the
    // counters the profile sets, and only with authSlot. An update then applies once, in its order.
    std::optional<uint32_t> updateCounter;
    std::optional<LicenceSpec> licence;
    const Slot* authenticatingSlot() const
    {
        for (const Slot& s : keySlots) {
            if (authSlot && s.slot == *authSlot)
                return &s;
        }
        return nullptr;
    }
};

struct Loaded {
    std::optional<Profile> profile;
    std::string error;
};

// A file named in the file at `path` (a profile, a station's job): relative to that file's folder, unless
// absolute.
std::string besideFile(const std::string& file, const std::string& path);

// Reads a profile file; a memory image named in it is read relative to the profile's folder.
Loaded load(const std::string& path);
// The same for a profile's text, as if read from `path`.
Loaded parseText(const std::string& text, const std::string& path);

// What is wrong with the profile for a key of this configuration (a word, counter or slot it does not have),
// as a line a key's result quotes (kept in English, said in the language spoken); empty when it fits.
text::Line checkAgainst(const Profile& p, const KeyConfig& config);

} // namespace profile
