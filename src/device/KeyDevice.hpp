// The seam between the window and the device library: the nine operations as one small interface, so that
// production calls the library bound at start and tests call a scripted fake.
#pragma once

#include "device/KrvW32.h"

#include <cstdint>
#include <string>

// What an operation answers, as the library's header lists the codes. The operations keep the C face's
// plain int32_t (a library may answer any other code too); compare it with these: `code == KeyStatus::Ok`.
enum class KeyStatus : int32_t {
    Ok = 0,
    KeyNotFound = 1,
    PortBusy = 2,
    PortOpenError = 3,
    PortNotFound = 4,
    NotSupported = 7,
    InvalidParameter = 8,
};

constexpr int32_t statusCode(KeyStatus status)
{
    return static_cast<int32_t>(status);
}
constexpr bool operator==(int32_t code, KeyStatus status)
{
    return code == statusCode(status);
}

class KeyDevice {
public:
    virtual ~KeyDevice() = default;
    // The version of the library behind the seam, as the Properties page shows it ("1.15", "0.00").
    virtual std::string fileVersion() const = 0;
    // Whether the key behind the seam is the simulated one.
    virtual bool simulated() const { return false; }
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
