// The C face of the simulated key: each exported operation runs one transaction on the state file and
// turns every failure, an unexpected exception included, into a device code.
#include "device/KrvW32.h"

#include "keysim/StateFile.hpp"

#include <chrono>
#include <thread>

namespace {

int32_t run(const std::function<keysim::Outcome(keysim::KeyState&)>& op)
{
    uint32_t latencyMs = 0;
    int32_t code = statusCode(KeyStatus::KeyNotFound);
    try {
        const keysim::StateLocation where = keysim::stateLocation();
        if (where.isDefault)
            keysim::createStateFolder(where.path);
        code = keysim::transact(
            where.path,
            [&op](keysim::KeyState& s) {
                keysim::Outcome outcome = op(s);
                keysim::afterCall(s, outcome);
                return outcome;
            },
            &latencyMs);
    } catch (...) {
        return statusCode(KeyStatus::KeyNotFound);
    }
    if (latencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(latencyMs));
    return code;
}

} // namespace

extern "C" {

// Marks this library as the simulated key, so that the tool can say so; its value is the newest format of the
// state file it reads. The exported name keeps the library's naming.
// NOLINTNEXTLINE(readability-identifier-naming)
KRV_API int32_t KrvSimulatedKey = keysim::kTrayFormatVersion;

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
    return run([&](keysim::KeyState& s) { return keysim::readData(s, productId, address, count, words); });
}

KRV_API int32_t KRV_CALL KrvWriteData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words)
{
    return run([&](keysim::KeyState& s) { return keysim::writeData(s, productId, address, count, words); });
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
    return run([&](keysim::KeyState& s) { return keysim::writeProductId(s, productId, newProductId); });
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
