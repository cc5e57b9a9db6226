// Reading a key back against its record.
#include "provision/Check.hpp"

#include "engine/Engine.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Sha256.hpp"
#include "provision/Plan.hpp"
#include "provision/Station.hpp"
#include "text/Speech.hpp"

#include <functional>

namespace provision {

using text::say;

const provision::Row* lastHeld(const std::vector<provision::Row>& rows, uint32_t serial)
{
    const provision::Row* last = nullptr;
    for (const provision::Row& r : rows) {
        if (r.serial == serial && (r.result == "issued" || r.result == "updated"))
            last = &r;
    }
    return last;
}

KeyCheck checkAgainstRow(KeyDevice& device, const provision::Row& row,
                         const std::function<std::string(uint64_t)>& number)
{
    KeyCheck check;
    const engine::Properties key = engine::readProperties(device);
    if (!key.ok()) {
        check.code = key.code;
        check.during = key.lookedUp ? say(KRV_TEXT("keravon", "reading the configuration"))
                                    : say(KRV_TEXT("keravon", "looking up the key"));
        return check;
    }
    check.items.push_back({"product ID", number(row.productId), number(key.productId)});
    if (!row.memorySha256.empty()) {
        const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
        std::vector<uint32_t> memory(words, 0);
        const engine::Transfer t = engine::readMemory(device, key.productId, words, memory.data());
        if (!t.ok()) {
            check.code = t.code;
            check.during = say(KRV_TEXT("keravon", "reading memory"));
            return check;
        }
        check.items.push_back({"memory (SHA-256)", row.memorySha256, sha256::hexOfWords(memory)});
    }
    const std::vector<uint32_t> counters = leadingNumbers(row.counters);
    for (uint32_t i = 0; i < counters.size(); ++i) {
        uint32_t value = 0;
        if (const int32_t code = device.readCounter(key.productId, static_cast<int32_t>(i), &value);
            code != KeyStatus::Ok) {
            check.code = code;
            check.during = say(KRV_TEXT("keravon", "reading counter %1"), {std::to_string(i)});
            return check;
        }
        check.items.push_back({"counter " + std::to_string(i), number(counters[i]), number(value)});
    }
    for (uint32_t slot32 : leadingNumbers(row.checkValues)) {
        const auto slot = static_cast<int32_t>(slot32);
        const engine::CheckValue value = engine::checkValue(device, key.productId, slot);
        if (value.code != KeyStatus::Ok) {
            check.code = value.code;
            check.during = say(KRV_TEXT("keravon", "the check value of key slot %1"), {std::to_string(slot)});
            return check;
        }
        const std::optional<uint32_t> recorded = recordedCheck(row.checkValues, slot);
        check.items.push_back({"key slot " + std::to_string(slot) + " (check value)",
                               recorded ? checkValueText(*recorded) : "?", checkValueText(value.value)});
    }
    return check;
}

} // namespace provision
