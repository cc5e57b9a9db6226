// The issuer's side of field updates, over the record's rows of a key.
#include "update/Issuer.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/JsonText.hpp"
#include "engine/KeyFile.hpp"
#include "engine/Licence.hpp"
#include "engine/Sha256.hpp"
#include "engine/UpdateKey.hpp"
#include "provision/Plan.hpp"
#include "provision/Station.hpp"
#include "text/Speech.hpp"

#include <algorithm>

namespace update {

using text::say;

using nlohmann::json;

namespace {

std::string joined(const std::vector<uint32_t>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

// A licence block and where it is in a key's memory, with what it says.
struct HeldLicence {
    uint32_t address = 0;
    std::vector<uint32_t> block;
    std::optional<licence::Licence> fields;
};

// The memory a profile gives the key of `serial`, over `held` where it keeps the key's words, with the
// numbers the key drew when it was issued, and the licence it holds.
std::optional<std::vector<uint32_t>> memoryBy(const profile::Profile& p, uint32_t serial, const provision::Row& issued,
                                              const std::vector<uint32_t>& held, const HeldLicence& licence,
                                              Refusal& refusal)
{
    KeyConfig config{};
    config.SerialNumber = serial;
    config.TypeCode = 2;
    config.MemorySize = static_cast<uint32_t>(p.hasImage ? p.memory.size() : held.size());
    config.CounterCount = keylogic::kMaxCounters;
    config.KeySlotCount = 256;
    provision::Planned planned = provision::makePlan(p, config, issued.productId, issued.checkValues);
    if (!planned.plan) {
        refusal = {exitcode::kInvalidInput, say(KRV_TEXT("keravon", "%1: %2"), {p.name, planned.error.said()})};
        return std::nullopt;
    }
    std::vector<uint32_t> drawn;
    for (const provision::Draw& d : planned.plan->draws) {
        const auto it = std::find_if(issued.drawnNumbers.begin(), issued.drawnNumbers.end(),
                                     [&](const auto& n) { return n.first == d.sequence; });
        if (it == issued.drawnNumbers.end()) {
            refusal = {exitcode::kInvalidInput,
                       say(KRV_TEXT("keravon", "the profile draws from the sequence %1, from which the key drew no "
                                               "number when it was issued"),
                           {d.sequence})};
            return std::nullopt;
        }
        drawn.push_back(it->second);
    }
    planned.plan->licenceAddress = licence.address;
    planned.plan->licenceBlock = licence.block;
    return provision::memoryFor(*planned.plan, held, drawn);
}

// The licence signing key of a profile that gives keys a licence, and where their licence is; wiped by its
// owner.
struct Signer {
    uint32_t address = 0;
    licence::Signer key;
};

// The licence's block signed with the issuer's key, at the signer's address; nothing with the refusal.
std::optional<HeldLicence> signedAt(const licence::Licence& l, const Signer& signer, Refusal& refusal)
{
    std::string error;
    std::optional<std::vector<uint32_t>> block = licence::signedBlock(l, signer.key.seed, error);
    if (!block) {
        refusal = {exitcode::kInvalidInput, say(KRV_TEXT("keravon", "the licence cannot be signed: %1"), {error})};
        return std::nullopt;
    }
    return HeldLicence{signer.address, *block, l};
}

// The licence block the key was issued with: the fields its row keeps, signed again (an Ed25519 signature is
// the same for the same words and key, so it is the block the key was given).
std::optional<HeldLicence> issuedLicence(const provision::Row& issued, const Signer* signer, Refusal& refusal)
{
    if (!signer)
        return HeldLicence{};
    const std::optional<licence::Licence> l =
        provision::licenceOfDetail(detailOf(issued).value("licence", json()), issued.serial, issued.productId);
    if (!l) {
        refusal = {exitcode::kInvalidInput,
                   say(KRV_TEXT("keravon", "the record keeps no licence of the key with serial %1, which its profile "
                                           "gives it"),
                       {std::to_string(issued.serial)})};
        return std::nullopt;
    }
    return signedAt(*l, *signer, refusal);
}

// The licence block `memory` holds at the signer's address, as long as it says it is; none without one.
HeldLicence heldIn(const std::vector<uint32_t>& memory, const Signer* signer)
{
    if (!signer)
        return {};
    licence::Found found = licence::checkAt(memory, signer->address, std::nullopt, 0, 0, 0);
    if (!found.licence)
        return {};
    const auto from = memory.begin() + signer->address;
    return {signer->address, {from, from + found.licence->length()}, std::move(found.licence)};
}

// What the key holds by its last row: the state its receipt proved, or what it was issued with (its memory
// when the record can tell it: a profile with a memory image whose words the record's digest confirms).
std::optional<CoveredState> stateBy(const provision::Row& last, const provision::Row& issued, const profile::Profile& p,
                                    const Signer* signer, Refusal& refusal)
{
    CoveredState state;
    if (last.result == "updated") {
        const json s = detailOf(last).value("state", json::object());
        state.productId = s.value("productId", 0u);
        // The words as a receipt names them; rows recorded before, "memory".
        state.memory = s.value("words", s.value("memory", std::vector<uint32_t>{}));
        state.counters = s.value("counters", std::vector<uint32_t>{});
        return state;
    }
    state.productId = last.productId;
    state.counters = provision::leadingNumbers(last.counters);
    if (p.hasImage) {
        const std::optional<HeldLicence> licence = issuedLicence(issued, signer, refusal);
        if (!licence)
            return std::nullopt;
        const std::optional<std::vector<uint32_t>> memory = memoryBy(p, last.serial, issued, {}, *licence, refusal);
        if (!memory)
            return std::nullopt;
        if (sha256::hexOfWords(*memory) != last.memorySha256) {
            refusal = {exitcode::kInvalidInput,
                       say(KRV_TEXT("keravon", "the memory the profile %1 gives is not what the record says the key "
                                               "was issued with (the profile was changed since)"),
                           {p.name})};
            return std::nullopt;
        }
        state.memory = *memory;
    }
    return state;
}

// "A=V" with both numbers as the command line reads them.
std::optional<std::pair<uint32_t, uint32_t>> assignment(const NumberReader& number, const std::string& text)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    const auto index = number(text.substr(0, eq), keylogic::kMaxWords);
    const auto value = number(text.substr(eq + 1), keylogic::kMaxWord);
    if (!index || !value)
        return std::nullopt;
    return std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(*index), static_cast<uint32_t>(*value)};
}

// The digest of a new profile as the record keeps a profile's; its slots must hold the keys the key was
// issued with, since an update writes no key slot.
std::optional<std::string> newProfileDigest(const profile::Profile& to, const provision::Row& issued, Refusal& refusal)
{
    engine::KeyList keys;
    for (const profile::Slot& s : to.keySlots) {
        const keyfile::Read read = keyfile::readFile(s.keyFile);
        if (!read.key) {
            refusal = {exitcode::kInvalidInput, read.error};
            return std::nullopt;
        }
        keys.push_back(*read.key);
        if (provision::recordedCheck(issued.checkValues, s.slot) != engine::checkValueOf(*read.key)) {
            refusal = {exitcode::kInvalidInput,
                       say(KRV_TEXT("keravon", "the new profile gives slot %1 another key than the key was issued "
                                               "with: an update writes no key slot"),
                           {std::to_string(s.slot)})};
            return std::nullopt;
        }
    }
    return provision::profileDigest(to, keys);
}

// What the new profile at `path` gives the key over `before` (an update writes no key slot); `profileSha256`
// gets its digest.
std::optional<CoveredState> byNewProfile(const std::string& path, const CoveredState& before,
                                         const provision::Row& issued, const Signer* signer, std::string& profileSha256,
                                         Refusal& refusal)
{
    const profile::Loaded loaded = profile::load(path);
    if (!loaded.profile) {
        refusal = {exitcode::kInvalidInput, loaded.error};
        return std::nullopt;
    }
    const profile::Profile& to = *loaded.profile;
    const std::optional<std::string> digest = newProfileDigest(to, issued, refusal);
    if (!digest)
        return std::nullopt;
    profileSha256 = *digest;
    CoveredState target = before;
    if (before.memory.empty() && (to.hasImage || !to.fields.empty())) {
        refusal = {exitcode::kInvalidInput,
                   say(KRV_TEXT("keravon", "the record does not tell this key's memory (its profile has no memory "
                                           "image): an update cannot change its words"))};
        return std::nullopt;
    }
    if (!before.memory.empty()) {
        // The licence the key holds stays where it is (relicensed signs it again when it changes).
        const std::optional<std::vector<uint32_t>> memory =
            memoryBy(to, issued.serial, issued, before.memory, heldIn(before.memory, signer), refusal);
        if (!memory)
            return std::nullopt;
        if (memory->size() != before.memory.size()) {
            refusal = {exitcode::kInvalidInput,
                       say(KRV_TEXT("keravon", "%1 gives %2 words, the key holds %3"),
                           {path, std::to_string(memory->size()), std::to_string(before.memory.size())})};
            return std::nullopt;
        }
        target.memory = *memory;
    }
    if (to.counters.size() > before.counters.size()) {
        refusal = {exitcode::kInvalidInput,
                   say(KRV_TEXT("keravon", "%1 sets %2 counters; the record knows %3 of this key"),
                       {path, std::to_string(to.counters.size()), std::to_string(before.counters.size())})};
        return std::nullopt;
    }
    std::copy(to.counters.begin(), to.counters.end(), target.counters.begin());
    target.productId = to.productId;
    return target;
}

// Each "INDEX=VALUE" of `sets` into `values`; false with the refusal when one is not of them.
bool setEach(const NumberReader& number, const std::vector<std::string>& sets, const char* option,
             std::vector<uint32_t>& values, Refusal& refusal)
{
    for (const std::string& set : sets) {
        const auto a = assignment(number, set);
        if (!a || a->first >= values.size()) {
            refusal = {exitcode::kInvalidInput,
                       say(std::string(option) == "--set-word"
                               ? KRV_TEXT("keravon", "%1 %2: not ADDRESS=VALUE with one of the %3 words the record "
                                                     "knows of this key")
                               : KRV_TEXT("keravon", "%1 %2: not N=VALUE with one of the %3 counters the record "
                                                     "knows of this key"),
                           {option, set, std::to_string(values.size())})};
            return false;
        }
        values[a->first] = a->second;
    }
    return true;
}

// A number of the licence's as the command line reads it, into `value`; false with the refusal when it is none.
bool licenceNumber(const NumberReader& number, const std::string& text, const char* option, uint32_t& value,
                   Refusal& refusal)
{
    if (text.empty())
        return true;
    const auto n = number(text, keylogic::kMaxWord);
    if (!n) {
        refusal = {exitcode::kInvalidInput,
                   say(KRV_TEXT("keravon", "%1 takes a whole number from 0 to 4294967295"), {option})};
        return false;
    }
    value = static_cast<uint32_t>(*n);
    return true;
}

// The licence's fields as the --licence-* options change them; false with the refusal for one that is not.
bool changeLicence(const NumberReader& number, const Asked& o, licence::Licence& l, Refusal& refusal)
{
    if (o.licenceExpires == "never") {
        l.expiresDay = 0;
    } else if (!o.licenceExpires.empty()) {
        const std::optional<uint32_t> day = licence::dayOf(o.licenceExpires);
        if (!day) {
            refusal = {exitcode::kInvalidInput,
                       say(KRV_TEXT("keravon", "--licence-expires takes a day (YYYY-MM-DD) or never"))};
            return false;
        }
        l.expiresDay = *day;
    }
    return licenceNumber(number, o.licenceFeatures, "--licence-features", l.features, refusal) &&
           licenceNumber(number, o.licenceSeats, "--licence-seats", l.seats, refusal);
}

// The key's licence in `target`: the one it holds (it must verify), with the fields --licence-* give and the
// product ID the key is to have, signed again with the issuer's key (the same block when none of them
// changes: the signature is deterministic). Its words are the licence's own: --set-word does not reach them.
// False with the refusal.
bool relicensed(const NumberReader& number, const Asked& o, uint32_t serial, const CoveredState& before,
                CoveredState& target, const Signer* signer, Refusal& refusal)
{
    const bool asked = !o.licenceExpires.empty() || !o.licenceFeatures.empty() || !o.licenceSeats.empty();
    if (!signer || before.memory.empty()) {
        if (asked)
            refusal = {exitcode::kInvalidInput,
                       !signer ? say(KRV_TEXT("keravon", "%1 gives its keys no licence to change"), {o.profile})
                               : say(KRV_TEXT("keravon", "the record does not tell this key's memory (its profile has "
                                                         "no memory image): an update cannot change its licence"))};
        return !asked;
    }
    const licence::Found held = licence::checkAt(before.memory, signer->address, signer->key.publicKey, serial,
                                                 before.productId, licence::today());
    if (held.verdict != licence::Verdict::Valid && held.verdict != licence::Verdict::Expired) {
        refusal = {exitcode::kInvalidInput,
                   say(KRV_TEXT("keravon", "the licence the record says the key holds at %1 is not one (%2): it "
                                           "cannot be changed"),
                       {std::to_string(signer->address), say(licence::verdictWord(held.verdict))})};
        return false;
    }
    const uint32_t end = signer->address + held.licence->length();
    for (const std::string& set : o.setWords) {
        if (const auto a = assignment(number, set); a && a->first >= signer->address && a->first < end) {
            refusal = {exitcode::kInvalidInput,
                       say(KRV_TEXT("keravon", "--set-word %1: the word is the key's licence's, which "
                                               "--licence-expires, --licence-features and --licence-seats change"),
                           {set})};
            return false;
        }
    }
    licence::Licence l = *held.licence;
    l.productId = target.productId;
    if (!changeLicence(number, o, l, refusal))
        return false;
    const std::optional<HeldLicence> given = signedAt(l, *signer, refusal);
    if (!given)
        return false;
    std::copy(given->block.begin(), given->block.end(), target.memory.begin() + signer->address);
    return true;
}

// The state the key is to hold: the new profile's, then each change given on the command line; with a new
// profile, `profileSha256` gets its digest.
std::optional<CoveredState> targetOf(const NumberReader& number, const Asked& o, const CoveredState& before,
                                     const provision::Row& issued, const Signer* signer, std::string& profileSha256,
                                     Refusal& refusal)
{
    std::optional<CoveredState> target = before;
    if (!o.to.empty())
        target = byNewProfile(o.to, before, issued, signer, profileSha256, refusal);
    if (!target || !setEach(number, o.setWords, "--set-word", target->memory, refusal) ||
        !setEach(number, o.setCounters, "--set-counter", target->counters, refusal))
        return std::nullopt;
    if (!o.productId.empty()) {
        const auto id = number(o.productId, keylogic::kMaxProductId);
        if (!id) {
            refusal = {exitcode::kInvalidInput,
                       say(KRV_TEXT("keravon", "--product-id takes a product ID from 0 to 65535"))};
            return std::nullopt;
        }
        target->productId = static_cast<uint32_t>(*id);
    }
    if (!relicensed(number, o, issued.serial, before, *target, signer, refusal))
        return std::nullopt;
    return target;
}

// The profile with its authentication slot's key words. `key` is wiped by its owner.
std::optional<profile::Profile> authenticatingProfile(const std::string& path, engine::Key& key, Refusal& refusal)
{
    const profile::Loaded loaded = profile::load(path);
    if (!loaded.profile) {
        refusal = {exitcode::kInvalidInput, loaded.error};
        return std::nullopt;
    }
    const profile::Slot* slot = loaded.profile->authenticatingSlot();
    if (!slot) {
        refusal = {exitcode::kInvalidInput,
                   say(KRV_TEXT("keravon", "%1 names no authSlot: keys issued with it cannot be updated"), {path})};
        return std::nullopt;
    }
    const keyfile::Read read = keyfile::readFile(slot->keyFile);
    if (!read.key) {
        refusal = {exitcode::kInvalidInput, read.error};
        return std::nullopt;
    }
    key = *read.key;
    return loaded.profile;
}

// The licence signing key of a profile with a licence, read from the file it names into `signer` (which its
// owner wipes); none for a profile without one. False with the refusal when it cannot be read.
bool signerOf(const profile::Profile& p, std::optional<Signer>& signer, Refusal& refusal)
{
    if (!p.licence)
        return true;
    std::string error;
    std::optional<licence::Signer> key = licence::readSigner(p.licence->signingKey, error);
    if (!key) {
        refusal = {exitcode::kInvalidInput, error};
        return false;
    }
    signer = Signer{p.licence->address, *key};
    processguard::wipe(key);
    return true;
}

// What the issuer is told of a key that holds the product's shared update key.
std::string sharedKeyWarning(uint32_t serial)
{
    return say(KRV_TEXT("keravon", "the key with serial %1 holds the product's shared update key (it was issued "
                                   "before every key got one of its own): the holder of any key of the product can "
                                   "make updates and receipts for it; give it a key of its own with keravon "
                                   "provision --reissue at the bench"),
               {std::to_string(serial)});
}

// The licence an update gives, as the row of an issued key keeps it; "" when it keeps the one the key holds.
std::string licenceChange(const Signer* signer, const CoveredState& before, const CoveredState& target)
{
    const HeldLicence given = heldIn(target.memory, signer);
    if (!given.fields || given.block == heldIn(before.memory, signer).block)
        return {};
    return json{{"licence", provision::licenceDetail(given.address, *given.fields)}}.dump();
}

} // namespace

// A row's detail, or an empty object.
json detailOf(const provision::Row& row)
{
    if (row.detail.empty())
        return json::object();
    const jsontext::Parsed parsed = jsontext::parse(row.detail);
    return parsed.value && parsed.value->is_object() ? *parsed.value : json::object();
}

uint32_t updateNumberOf(const provision::Row& row)
{
    const json d = detailOf(row);
    return d.contains("update") && d["update"].is_number_unsigned() ? d["update"].get<uint32_t>() : 0;
}

// The key's rows of the profile that tell what it holds (issued, updated), the last one.
const provision::Row* lastOf(const std::vector<provision::Row>& rows, const std::string& profile,
                             std::initializer_list<const char*> results)
{
    const provision::Row* last = nullptr;
    for (const provision::Row& r : rows) {
        for (const char* result : results) {
            if (r.profile == profile && r.result == result)
                last = &r;
        }
    }
    return last;
}

Issuer::Issuer(const std::string& profilePath)
{
    m_profile = authenticatingProfile(profilePath, m_key, m_refusal);
}

// The key that makes and checks the MACs of one key's updates and receipts: the key's own in its authentication
// slot, derived from the master key file and its serial, as the record's check value of the slot says; for a
// key issued before keys had their own, the master key itself, with `shared` set (any key of the product can
// make its MACs). Refused when the record's check value is neither's (another key file than it was issued
// with, or none recorded). The caller wipes the key.
std::optional<engine::Key> Issuer::macKeyFor(const provision::Row& issued, bool& shared, Refusal& refusal) const
{
    const profile::Profile& p = *m_profile;
    const engine::Key& master = m_key;
    const int32_t slot = *p.authSlot;
    const std::optional<uint32_t> recorded = provision::recordedCheck(issued.checkValues, slot);
    shared = false;
    switch (updatekey::formOf(recorded.value_or(0), recorded.has_value(), master, issued.serial)) {
    case updatekey::Form::OwnKey:
        return updatekey::forSerial(master, issued.serial);
    case updatekey::Form::SharedMaster:
        shared = true;
        return master;
    case updatekey::Form::Unknown:
        break;
    }
    refusal = {exitcode::kInvalidInput,
               recorded
                   ? say(KRV_TEXT("keravon", "the key with serial %1 was issued with another key in slot %2 (check "
                                             "value %3) than %4 gives it, or a key of its own from it"),
                         {std::to_string(issued.serial), std::to_string(slot), provision::checkValueText(*recorded),
                          p.authenticatingSlot()->keyFile})
                   : say(KRV_TEXT("keravon", "the record holds no check value of slot %1 for the key with serial %2: "
                                             "its updates cannot be authenticated"),
                         {std::to_string(slot), std::to_string(issued.serial)})};
    return std::nullopt;
}

std::optional<Ready> ready(const Issuer& issuer, uint32_t serial, const std::vector<provision::Row>& rows,
                           const Asked& asked, const NumberReader& number, const std::string& validUntil,
                           const std::string& station, const std::string& serialText, const std::string& where,
                           std::optional<engine::Key>& key, Refusal& refusal)
{
    const profile::Profile* const p = issuer.profile();
    const provision::Row* issued = lastOf(rows, p->name, {"issued"});
    const provision::Row* last = lastOf(rows, p->name, {"issued", "updated"});
    if (!issued || !last) {
        refusal = {exitcode::kRefused, say(KRV_TEXT("keravon", "the key with serial %1 was never issued as %2 in %3"),
                                           {serialText, p->name, where})};
        return std::nullopt;
    }
    bool shared = false;
    key = issuer.macKeyFor(*issued, shared, refusal);
    if (!key)
        return std::nullopt;
    std::optional<Signer> signer;
    const processguard::WipedAtExit<std::optional<Signer>> wipeSigner{signer};
    if (!signerOf(*p, signer, refusal))
        return std::nullopt;
    const Signer* const licenceSigner = signer ? &*signer : nullptr;
    const std::optional<CoveredState> before = stateBy(*last, *issued, *p, licenceSigner, refusal);
    if (!before)
        return std::nullopt;
    std::string profileSha256 = last->profileSha256;
    const std::optional<CoveredState> target =
        targetOf(number, asked, *before, *issued, licenceSigner, profileSha256, refusal);
    if (!target)
        return std::nullopt;

    Ready made;
    Update& u = made.update;
    u.serial = serial;
    u.profile = p->name;
    for (const provision::Row& r : rows) {
        if (r.profile == p->name && r.result == "update-made")
            u.number = std::max(u.number, updateNumberOf(r) + 1);
    }
    u.validUntil = validUntil;
    u.authSlot = *p->authSlot;
    u.updateCounter = p->updateCounter;
    u.memoryWords = static_cast<uint32_t>(before->memory.size());
    u.counterCount = static_cast<uint32_t>(before->counters.size());
    u.productId = before->productId;
    u.before = stateDigest(*before);
    u.changes = changesBetween(*before, *target);
    if (u.changes.empty()) {
        refusal = {exitcode::kInvalidInput, say(KRV_TEXT("keravon", "the update would change nothing the key holds"))};
        return std::nullopt;
    }
    provision::Row& row = made.row;
    row.serial = u.serial;
    row.productId = target->productId;
    row.profile = p->name;
    row.profileSha256 = profileSha256;
    row.memorySha256 = target->memory.empty() ? last->memorySha256 : sha256::hexOfWords(target->memory);
    row.counters = joined(target->counters);
    row.checkValues = last->checkValues;
    row.station = station;
    row.result = "update-made";
    row.detail = licenceChange(licenceSigner, *before, *target);
    made.warning = shared ? sharedKeyWarning(u.serial) : std::string();
    return made;
}

std::optional<Received> received(const Issuer& issuer, const Receipt& r, const std::vector<provision::Row>& rows,
                                 const std::string& file, const std::string& station, const std::string& serialText,
                                 const std::string& where, Refusal& refusal)
{
    const profile::Profile* const p = issuer.profile();
    // The receipt's MAC is checked with the key that key holds: its own, derived for its serial.
    const provision::Row* issued = lastOf(rows, p->name, {"issued"});
    if (!issued) {
        refusal = {exitcode::kVerifyMismatch,
                   say(KRV_TEXT("keravon", "%1: the key with serial %2 was never issued as %3 in %4; nothing was "
                                           "recorded"),
                       {file, serialText, p->name, where})};
        return std::nullopt;
    }
    bool shared = false;
    std::optional<engine::Key> key = issuer.macKeyFor(*issued, shared, refusal);
    const processguard::WipedAtExit<std::optional<engine::Key>> wipeKey{key};
    if (!key) {
        refusal.message += say(KRV_TEXT("keravon", "; nothing was recorded"));
        return std::nullopt;
    }
    if (macWithKey(canonicalText(r), *key) != r.mac) {
        refusal = {exitcode::kVerifyMismatch,
                   say(KRV_TEXT("keravon", "%1: its MAC is not the key's (the receipt was changed, or not made by the "
                                           "key with serial %2 of %3); nothing was recorded"),
                       {file, serialText, p->name})};
        return std::nullopt;
    }
    const provision::Row* made = nullptr;
    for (const provision::Row& row : rows) {
        if (row.profile == p->name && row.result == "updated" && updateNumberOf(row) == r.update)
            return Received{std::nullopt, row.id};
        if (row.profile == p->name && row.result == "update-made" && updateNumberOf(row) == r.update)
            made = &row;
    }
    if (!made || detailOf(*made).value("sha256", "") != r.updateSha256) {
        refusal = {exitcode::kVerifyMismatch,
                   say(KRV_TEXT("keravon", "%1: no such update %2 was made for the key with serial %3 in %4; nothing "
                                           "was recorded"),
                       {file, std::to_string(r.update), serialText, where})};
        return std::nullopt;
    }
    provision::Row row;
    row.serial = r.serial;
    row.productId = r.state.productId;
    row.profile = p->name;
    row.profileSha256 = made->profileSha256;
    row.memorySha256 = sha256::hexOfWords(r.state.memory);
    row.counters = joined(r.state.counters);
    row.checkValues = made->checkValues;
    row.station = station;
    row.result = "updated";
    json detail{{"update", r.update}, {"sha256", r.updateSha256}, {"state", stateJson(r.state)}};
    if (const json madeDetail = detailOf(*made); madeDetail.contains("licence"))
        detail["licence"] = madeDetail["licence"]; // the licence the key holds now
    row.detail = detail.dump();
    return Received{std::move(row), 0};
}

} // namespace update
