// What a profile means for one key, worked out before the key is touched: the blocks to write with every
// word they get, the sequences to draw from, the counters, the slots and the check value each must then give.
// A memory image covers the key's whole blocks; without one, the words that no field names keep what the key
// holds: the key's memory is read first and only the blocks holding fields are written.
#pragma once

#include "engine/Ed25519.hpp"
#include "engine/Engine.hpp"
#include "engine/Licence.hpp"
#include "engine/Profile.hpp"
#include "provision/Record.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace provision {

struct SlotWrite {
    int32_t slot = 0;
    size_t key = 0; // the profile's slot (and its key) of this index
    // What the slot must give: the profile's, else the record's last key's. For the authentication slot, what
    // its key file (the update master key) gives: the slot itself gets a key of the key's own (ownKey).
    std::optional<uint32_t> checkValue;
    bool ownKey = false; // the profile's authSlot: the key derived from the slot's key file and the serial
};

struct Plan {
    uint32_t serial = 0;
    uint32_t productId = 0; // the profile's
    bool writesProductId = false;
    uint32_t memoryWords = 0;    // the key's whole blocks
    bool keepsKeyWords = false;  // no image: the key's own words are read and kept
    std::vector<uint32_t> image; // with an image: its words, before the fields
    std::vector<profile::Field> fields;
    engine::Blocks blocks;              // written, then read back
    std::vector<provision::Draw> draws; // in the order of the sequence fields
    std::vector<std::pair<uint32_t, uint32_t>> counters;
    std::vector<SlotWrite> slots;
    // With the profile's licence: its block, signed for this key (signLicence), at its address.
    uint32_t licenceAddress = 0;
    std::vector<uint32_t> licenceBlock;

    bool writesMemory() const { return blocks.any(); }
    // Whether the key's memory must be read before it is written.
    bool readsMemory() const { return keepsKeyWords && writesMemory(); }
};

struct Planned {
    std::optional<Plan> plan;
    text::Line error; // why the profile does not fit the key
};

// The licence a profile gives the key of `serial` and `productId` (the profile has one).
licence::Licence licenceFor(const profile::Profile& p, uint32_t serial, uint32_t productId);
// What a key's row keeps of the licence at `address`: its fields, never the key that signed it.
nlohmann::json licenceDetail(uint32_t address, const licence::Licence& l);
// The licence of serial and product ID that such fields give; nothing when they are not of that form.
std::optional<licence::Licence> licenceOfDetail(const nlohmann::json& detail, uint32_t serial, uint32_t productId);

// The sequences a profile's fields draw from, in the order of the fields.
std::vector<provision::Draw> drawsOf(const profile::Profile& p);

// `recordedChecks` are the check values recorded for the profile's last issued key ("1=ABCDEF,2=...").
Planned makePlan(const profile::Profile& p, const KeyConfig& config, uint32_t productId,
                 const std::string& recordedChecks);

// Signs the profile's licence for the plan's key into the plan: an empty line, or why it cannot be.
text::Line signLicence(Plan& plan, const profile::Profile& p, const ed25519::Seed& issuer);

// The memory the key gets: the image, or `held` (the key's words) where the plan keeps them, with the fields
// filled in; `drawn` are the numbers drawn for the sequence fields, in their order.
std::vector<uint32_t> memoryFor(const Plan& plan, const std::vector<uint32_t>& held,
                                const std::vector<uint32_t>& drawn);

// The items of a row's comma-separated list ("5,6,7", "1=ABCDEF,2=012345").
std::vector<std::string> listItems(const std::string& text);
// "5,6,7" → its numbers; "1=ABCDEF,2=012345" → the numbers that lead each item (the slots named).
std::vector<uint32_t> leadingNumbers(const std::string& text);
// "1=ABCDEF,2=012345" → the check value recorded for one slot.
std::optional<uint32_t> recordedCheck(const std::string& recorded, int32_t slot);

} // namespace provision
