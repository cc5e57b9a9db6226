// Working out a key's plan from its profile and configuration.
#include "provision/Plan.hpp"
#include "common/IsoTime.hpp"

#include "engine/KeyLogic.hpp"
#include "engine/Licence.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace provision {

// Empty text gives no items, and a comma at the end adds none, but "5,,7" gives an empty item in
// the middle.
std::vector<std::string> listItems(const std::string& text)
{
    std::vector<std::string> items;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(',', start);
        // Without this the last item would set start to npos + 1, which is 0, and the loop would
        // never end.
        if (end == std::string::npos)
            end = text.size();
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::vector<uint32_t> leadingNumbers(const std::string& text)
{
    std::vector<uint32_t> values;
    // strtoul stops at the first character that is no digit, so "1=ABCDEF" gives 1; an item
    // without leading digits gives 0.
    for (const std::string& item : listItems(text))
        values.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
    return values;
}

std::optional<uint32_t> recordedCheck(const std::string& recorded, int32_t slot)
{
    const std::string prefix = std::to_string(slot) + "=";
    for (const std::string& item : listItems(recorded)) {
        // The "=" in the prefix and the match at position 0 keep slot 1 from taking the value of
        // "11=ABCDEF"; the value must be six characters long.
        if (item.rfind(prefix, 0) == 0 && item.size() == prefix.size() + 6)
            return static_cast<uint32_t>(std::strtoul(item.c_str() + prefix.size(), nullptr, 16));
    }
    return std::nullopt;
}

std::vector<provision::Draw> drawsOf(const profile::Profile& p)
{
    std::vector<provision::Draw> draws;
    for (const profile::Field& f : p.fields) {
        if (f.kind == profile::Field::Kind::Sequence)
            draws.push_back({f.sequence, f.value});
    }
    return draws;
}

Planned makePlan(const profile::Profile& p, const KeyConfig& config, uint32_t productId,
                 const std::string& recordedChecks)
{
    if (text::Line problem = profile::checkAgainst(p, config); !problem.empty())
        return {std::nullopt, problem};
    Plan plan;
    plan.serial = config.SerialNumber;
    plan.productId = p.productId;
    plan.writesProductId = p.productId != productId;
    plan.memoryWords = keylogic::wholeBlockWords(config.MemorySize);
    plan.keepsKeyWords = !p.hasImage;
    plan.image = p.memory;
    plan.fields = p.fields;
    if (p.hasImage) {
        for (uint32_t b = 0; b < plan.memoryWords / keylogic::kBlockWords; ++b)
            plan.blocks.set(b);
    }
    for (const profile::Field& f : p.fields)
        plan.blocks.set(f.address / keylogic::kBlockWords);
    if (p.licence) {
        plan.licenceAddress = p.licence->address;
        for (uint32_t a = p.licence->address; a < p.licence->address + p.licence->length(); ++a)
            plan.blocks.set(a / keylogic::kBlockWords);
    }
    plan.draws = drawsOf(p);
    for (uint32_t i = 0; i < p.counters.size(); ++i)
        plan.counters.emplace_back(i, p.counters[i]);
    if (p.updateCounter)
        plan.counters.emplace_back(*p.updateCounter, 0); // no field update taken yet
    for (size_t i = 0; i < p.keySlots.size(); ++i) {
        const profile::Slot& s = p.keySlots[i];
        // Every key's authentication slot holds a key of its own: the last key's check value there is its own.
        const bool own = p.authSlot && *p.authSlot == s.slot;
        plan.slots.push_back(
            {s.slot, i, s.checkValue || own ? s.checkValue : recordedCheck(recordedChecks, s.slot), own});
    }
    return {plan, {}};
}

nlohmann::json licenceDetail(uint32_t address, const licence::Licence& l)
{
    return {{"address", address},
            {"expires", l.expiresDay ? isotime::dayText(l.expiresDay) : std::string()},
            {"features", l.features},
            {"seats", l.seats},
            {"words", l.words}};
}

std::optional<licence::Licence> licenceOfDetail(const nlohmann::json& detail, uint32_t serial, uint32_t productId)
{
    licence::Licence l;
    l.serial = serial;
    l.productId = productId;
    try {
        const std::string expires = detail.at("expires").get<std::string>();
        const std::optional<uint32_t> day = expires.empty() ? std::optional<uint32_t>(0) : licence::dayOf(expires);
        if (!day)
            return std::nullopt;
        l.expiresDay = *day;
        l.features = detail.at("features").get<uint32_t>();
        l.seats = detail.at("seats").get<uint32_t>();
        l.words = detail.at("words").get<std::vector<uint32_t>>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return l;
}

licence::Licence licenceFor(const profile::Profile& p, uint32_t serial, uint32_t productId)
{
    licence::Licence l;
    l.serial = serial;
    l.productId = productId;
    l.expiresDay = p.licence->expiresDay;
    l.features = p.licence->features;
    l.seats = p.licence->seats;
    l.words = p.licence->words;
    return l;
}

text::Line signLicence(Plan& plan, const profile::Profile& p, const ed25519::Seed& issuer)
{
    if (!p.licence)
        return {};
    std::string error;
    std::optional<std::vector<uint32_t>> block =
        licence::signedBlock(licenceFor(p, plan.serial, plan.productId), issuer, error);
    if (!block)
        return text::Line(KRV_TEXT("keravon", "the licence cannot be signed: %1"), {text::Line(error)});
    plan.licenceBlock = *block;
    return {};
}

std::vector<uint32_t> memoryFor(const Plan& plan, const std::vector<uint32_t>& held, const std::vector<uint32_t>& drawn)
{
    std::vector<uint32_t> words = plan.keepsKeyWords ? held : plan.image;
    words.resize(plan.memoryWords, 0);
    size_t next = 0;
    for (const profile::Field& f : plan.fields) {
        switch (f.kind) {
        case profile::Field::Kind::Serial:
            words[f.address] = plan.serial;
            break;
        case profile::Field::Kind::Sequence:
            words[f.address] = next < drawn.size() ? drawn[next] : 0;
            ++next;
            break;
        case profile::Field::Kind::Constant:
            words[f.address] = f.value;
            break;
        }
    }
    for (size_t i = 0; i < plan.licenceBlock.size() && plan.licenceAddress + i < words.size(); ++i)
        words[plan.licenceAddress + i] = plan.licenceBlock[i];
    return words;
}

} // namespace provision
