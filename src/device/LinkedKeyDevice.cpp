// Binds the device seam to the linked device library, one call each.
#include "KeyDevice.hpp"

int32_t LinkedKeyDevice::readProductId(uint32_t* productId)
{
    return KrvReadProductId(productId);
}

int32_t LinkedKeyDevice::readConfig(uint32_t productId, int32_t selector, KeyConfig* config)
{
    return KrvReadConfig(productId, selector, config);
}

int32_t LinkedKeyDevice::readData(uint32_t productId, int32_t address, int32_t count, uint32_t* words)
{
    return KrvReadData(productId, address, count, words);
}

int32_t LinkedKeyDevice::writeData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words)
{
    return KrvWriteData(productId, address, count, words);
}

int32_t LinkedKeyDevice::readCounter(uint32_t productId, int32_t counter, uint32_t* value)
{
    return KrvReadCounter(productId, counter, value);
}

int32_t LinkedKeyDevice::writeCounter(uint32_t productId, int32_t counter, uint32_t value)
{
    return KrvWriteCounter(productId, counter, value);
}

int32_t LinkedKeyDevice::writeProductId(uint32_t productId, uint32_t newProductId)
{
    return KrvWriteProductId(productId, newProductId);
}

int32_t LinkedKeyDevice::writeKey(uint32_t productId, int32_t slot, const uint32_t* key)
{
    return KrvWriteKey(productId, slot, key);
}

int32_t LinkedKeyDevice::cryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                                   uint32_t* blocks)
{
    return KrvCryptLock(productId, slot, direction, blockCount, blocks);
}
