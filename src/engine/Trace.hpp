// A trace for support: every call the tool makes on the device library, one JSON line each — the time (UTC),
// the call, its plain arguments (product ID, address, count, counter, slot, direction), the code it answered
// and how long it took — appended to a file readable by its owner alone. Nothing that a key holds is ever
// written: no key word, no data word, no counter value, no cipher block; a configuration read shows the key's
// model, serial and sizes, as `keravon info` does. Given by --trace FILE, else by KRV_TRACE.
#pragma once

#include "device/KeyDevice.hpp"

#include <memory>
#include <string>

namespace trace {

class TracedDevice final : public KeyDevice {
public:
    // Opens `path` for appending (a link, anything but a regular file or another user's file is refused) and
    // writes a first line naming `program` and the library; nullptr with `error` said when it cannot.
    static std::unique_ptr<TracedDevice> open(KeyDevice& inner, const std::string& path, const std::string& program,
                                              std::string& error);
    ~TracedDevice() override;
    TracedDevice(const TracedDevice&) = delete;
    TracedDevice& operator=(const TracedDevice&) = delete;

    std::string fileVersion() const override { return m_inner.fileVersion(); }
    bool simulated() const override { return m_inner.simulated(); }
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
    TracedDevice(KeyDevice& inner, int fd) : m_inner(inner), m_fd(fd) {}
    struct Line;
    void write(const std::string& line) const;
    KeyDevice& m_inner;
    int m_fd;
};

// The trace file: the option's value when given, else KRV_TRACE's ("" for none).
std::string traceFile(const std::string& option);

} // namespace trace
