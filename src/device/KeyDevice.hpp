// The seam between the window and the device library: the nine operations as one small interface, so that
// production calls the linked library and tests call a scripted fake.
#pragma once

#include "KrvW32.h"

#include <cstdint>

class KeyDevice {
public:
    virtual ~KeyDevice() = default;
    virtual int32_t readProductId(uint32_t* productId) = 0;
    virtual int32_t readConfig(uint32_t productId, int32_t selector, KeyConfig* config) = 0;
    virtual int32_t readData(uint32_t productId, int32_t address, int32_t count, uint32_t* words) = 0;
    virtual int32_t writeData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words) = 0;
    virtual int32_t readCounter(uint32_t productId, int32_t counter, uint32_t* value) = 0;
    virtual int32_t writeCounter(uint32_t productId, int32_t counter, uint32_t value) = 0;
    virtual int32_t writeProductId(uint32_t productId, uint32_t newProductId) = 0;
    virtual int32_t writeKey(uint32_t productId, int32_t slot, const uint32_t* key) = 0;
    virtual int32_t cryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                              uint32_t* blocks) = 0;
};

// Calls the device library that the program was linked against (libKrvW32).
class LinkedKeyDevice final : public KeyDevice {
public:
    int32_t readProductId(uint32_t* productId) override;
    int32_t readConfig(uint32_t productId, int32_t selector, KeyConfig* config) override;
    int32_t readData(uint32_t productId, int32_t address, int32_t count, uint32_t* words) override;
    int32_t writeData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words) override;
    int32_t readCounter(uint32_t productId, int32_t counter, uint32_t* value) override;
    int32_t writeCounter(uint32_t productId, int32_t counter, uint32_t value) override;
    int32_t writeProductId(uint32_t productId, uint32_t newProductId) override;
    int32_t writeKey(uint32_t productId, int32_t slot, const uint32_t* key) override;
    int32_t cryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                      uint32_t* blocks) override;
};
