#include "provision/ResultJson.hpp"

#include "engine/KeyLogic.hpp"

namespace provision {

namespace {

using nlohmann::json;

// Needs both r.plan and r.memory, which the station fills for a dry run before it sets that
// outcome.
json planJson(const Result& r)
{
    const Plan& plan = *r.plan;
    json blocks = json::array();
    json words = json::array();
    for (uint32_t b = 0; b < engine::kBlocks; ++b) {
        if (!plan.blocks.test(b))
            continue;
        blocks.push_back(b);
    }
    // With an image every word of the blocks is known; without one only the fields' words are.
    if (plan.keepsKeyWords) {
        // A dry run does not read the key and puts zeros where its own words would be, so listing
        // whole blocks here would report words the key does not hold.
        for (const profile::Field& f : plan.fields)
            words.push_back({{"address", f.address}, {"value", r.memory[f.address]}});
    } else {
        for (uint32_t a = 0; a < plan.memoryWords; ++a) {
            if (plan.blocks.test(a / keylogic::kBlockWords))
                words.push_back({{"address", a}, {"value", r.memory[a]}});
        }
    }
    json counters = json::array();
    for (const auto& [index, value] : plan.counters)
        counters.push_back({{"counter", index}, {"value", value}});
    json slots = json::array();
    for (const SlotWrite& s : plan.slots) {
        json slot = {{"slot", s.slot}};
        // Left out when neither the profile nor the record names a value to expect.
        if (s.checkValue)
            slot["checkValue"] = checkValueText(*s.checkValue);
        slots.push_back(slot);
    }
    return {{"blocks", blocks},
            {"words", words},
            {"keepsKeyWords", plan.keepsKeyWords},
            {"counters", counters},
            {"slots", slots},
            {"productId", plan.productId},
            {"writesProductId", plan.writesProductId}};
}

} // namespace

json resultJson(const Result& r)
{
    json drawn = json::object();
    for (const auto& [sequence, number] : r.drawn)
        drawn[sequence] = number;
    json object = {{"result", outcomeWord(r.outcome)}, {"serial", r.serial}, {"record", r.record}, {"drawn", drawn}};
    if (r.plan) {
        object["productId"] = r.plan->productId;
    }
    if (r.outcome == Outcome::Issued) {
        json checks = json::object();
        for (const auto& [slot, value] : r.checkValues)
            checks[std::to_string(slot)] = checkValueText(value);
        object["checkValues"] = checks;
    } else if (r.outcome == Outcome::DryRun) {
        object["dryRun"] = true;
        object["plan"] = planJson(r);
    } else {
        object["step"] = stepWord(r.step);
        object["deviceCode"] = r.deviceCode;
        object["exitCode"] = r.exitCode;
        object["error"] = r.message();
        object["removed"] = r.removed;
        if (r.advice != Advice::None)
            object["advice"] = adviceText(r.advice);
        if (r.stray) {
            object["stray"] = *r.stray;
            object["strayRecord"] = r.strayRecord;
        }
    }
    return object;
}

} // namespace provision
