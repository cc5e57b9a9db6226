/* A deliberately broken device library for the conformance tests: the simulated key with one fault built in,
   chosen by KRV_BROKEN at compile time: 1 ignores the range of memory addresses (answers 0 and moves
   nothing), 2 answers 0 to memory writes but writes nothing, 3 answers 0 to a product-ID change but changes
   nothing. */
#include "device/KrvW32.h"

#include "keysim/SimKey.hpp"
#include "keysim/StateFile.hpp"

namespace {
int32_t run(const std::function<keysim::Outcome(keysim::KeyState&)>& op)
{
    try {
        return keysim::transact(keysim::statePath(), op);
    } catch (...) {
        return statusCode(KeyStatus::KeyNotFound);
    }
}
bool outside(const keysim::KeyState& s, int32_t address, int32_t count)
{
    return address < 0 || count <= 0 || int64_t{address} + count > int64_t{s.config.MemorySize};
}
} // namespace

extern "C" {

KRV_API int32_t KRV_CALL KrvReadProductId(uint32_t* productId)
{
    return run([&](keysim::KeyState& s) { return keysim::readProductId(s, productId); });
}
KRV_API int32_t KRV_CALL KrvReadConfig(uint32_t productId, int32_t selector, KeyConfig* config)
{
    return run([&](keysim::KeyState& s) { return keysim::readConfig(s, productId, selector, config); });
}
KRV_API int32_t KRV_CALL KrvReadData(uint32_t productId, int32_t address, int32_t count, uint32_t* words)
{
    return run([&](keysim::KeyState& s) {
        if (KRV_BROKEN == 1 && s.productId == productId && outside(s, address, count))
            return keysim::Outcome{};
        return keysim::readData(s, productId, address, count, words);
    });
}
KRV_API int32_t KRV_CALL KrvWriteData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words)
{
    return run([&](keysim::KeyState& s) {
        if ((KRV_BROKEN == 1 && s.productId == productId && outside(s, address, count)) ||
            (KRV_BROKEN == 2 && s.productId == productId && !outside(s, address, count)))
            return keysim::Outcome{};
        return keysim::writeData(s, productId, address, count, words);
    });
}
KRV_API int32_t KRV_CALL KrvReadCounter(uint32_t productId, int32_t counter, uint32_t* value)
{
    return run([&](keysim::KeyState& s) { return keysim::readCounter(s, productId, counter, value); });
}
KRV_API int32_t KRV_CALL KrvWriteCounter(uint32_t productId, int32_t counter, uint32_t value)
{
    return run([&](keysim::KeyState& s) { return keysim::writeCounter(s, productId, counter, value); });
}
KRV_API int32_t KRV_CALL KrvWriteProductId(uint32_t productId, uint32_t newProductId)
{
    return run([&](keysim::KeyState& s) {
        if (KRV_BROKEN == 3 && s.productId == productId && newProductId <= 65535)
            return keysim::Outcome{};
        return keysim::writeProductId(s, productId, newProductId);
    });
}
KRV_API int32_t KRV_CALL KrvWriteKey(uint32_t productId, int32_t slot, const uint32_t* key)
{
    return run([&](keysim::KeyState& s) { return keysim::writeKey(s, productId, slot, key); });
}
KRV_API int32_t KRV_CALL KrvCryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                                      uint32_t* blocks)
{
    return run(
        [&](keysim::KeyState& s) { return keysim::cryptLock(s, productId, slot, direction, blockCount, blocks); });
}

} // extern "C"
