// A scripted stand-in for the device library: it keeps a small key of its own (configuration, product ID,
// memory, counters, slots), records every call with its arguments, and answers a chosen code wherever a test
// scripts one.
#pragma once

#include "device/KeyDevice.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct DeviceCall {
    std::string name;            // "KrvReadData", ...
    std::vector<int64_t> args;   // the plain arguments in order (product ID first where there is one)
    std::vector<uint32_t> words; // words passed in (writes, key, cipher input)
};

class FakeDevice final : public KeyDevice {
public:
    FakeDevice();

    // The key the fake plays; every operation answers from these unless a script says otherwise.
    KeyConfig config{};
    uint32_t productId = 4660;
    std::vector<uint32_t> memory;
    std::vector<uint32_t> counters;
    std::vector<std::array<uint32_t, 4>> keySlots;

    // `name` answers `code` (at the given address, counter or slot only, when `at` is set), until cleared.
    void fail(const std::string& name, int32_t code, std::optional<int64_t> at = std::nullopt);
    // Free script: returns a code to answer instead of the key's own behaviour, or nothing.
    std::function<std::optional<int32_t>(const DeviceCall&)> script;
    void clearFaults();

    std::vector<DeviceCall> calls;
    int count(const std::string& name) const;
    std::vector<DeviceCall> callsOf(const std::string& name) const;
    bool anyWrite() const;

    // The fake plays a device library of version 1.15; `playsSimulated` makes it say it is the simulated key.
    std::string fileVersion() const override { return "1.15"; }
    bool playsSimulated = false;
    bool simulated() const override { return playsSimulated; }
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

private:
    struct Fault {
        std::string name;
        int32_t code;
        std::optional<int64_t> at;
    };
    std::vector<Fault> m_faults;
    std::optional<int32_t> record(DeviceCall call, std::optional<int64_t> at);
};
