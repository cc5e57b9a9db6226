#include "engine/Trace.hpp"
#include "common/IsoTime.hpp"
#include "engine/KeyLogic.hpp"

#include "platform/FileIO.hpp"
#include "platform/Platform.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace trace {

namespace {

using nlohmann::json;

} // namespace

// One call: its arguments as given, then its code and time once it has answered.
struct TracedDevice::Line {
    json object;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    Line(const char* call, json arguments) : object(std::move(arguments))
    {
        object["time"] = isotime::now();
        object["call"] = call;
    }
    std::string done(int32_t code)
    {
        object["code"] = code;
        object["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return object.dump() + "\n";
    }
};

std::unique_ptr<TracedDevice> TracedDevice::open(KeyDevice& inner, const std::string& path, const std::string& program,
                                                 std::string& error)
{
    std::string reason;
    const int fd = platform::openForAppend(path, reason);
    if (fd < 0) {
        error = "cannot trace the device calls: " + reason;
        return nullptr;
    }
    std::unique_ptr<TracedDevice> traced(new TracedDevice(inner, fd));
    traced->write(json{{"time", isotime::now()},
                       {"program", program},
                       {"library", {{"fileVersion", inner.fileVersion()}}},
                       {"simulated", inner.simulated()}}
                      .dump() +
                  "\n");
    return traced;
}

TracedDevice::~TracedDevice()
{
    platform::closeFile(m_fd);
}

void TracedDevice::write(const std::string& line) const
{
    // One write a line, appended at the file's end; a trace that cannot be written is not the key's failure.
    (void)fileio::writeAll(m_fd, line);
}

int32_t TracedDevice::readProductId(uint32_t* productId)
{
    Line line("KrvReadProductId", json::object());
    const int32_t code = m_inner.readProductId(productId);
    if (code == 0 && productId)
        line.object["productId"] = *productId;
    write(line.done(code));
    return code;
}

int32_t TracedDevice::readConfig(uint32_t productId, int32_t selector, KeyConfig* config)
{
    Line line("KrvReadConfig", {{"productId", productId}, {"selector", selector}});
    const int32_t code = m_inner.readConfig(productId, selector, config);
    if (code == 0 && config)
        line.object["config"] = {{"typeCode", config->TypeCode},
                                 {"serial", config->SerialNumber},
                                 {"memoryWords", config->MemorySize},
                                 {"counterCount", config->CounterCount},
                                 {"keySlotCount", config->KeySlotCount},
                                 {"softwareVersion", keylogic::versionText(config->SoftwareVersion)},
                                 {"hardwareVersion", keylogic::versionText(config->HardwareVersion)}};
    write(line.done(code));
    return code;
}

int32_t TracedDevice::readData(uint32_t productId, int32_t address, int32_t count, uint32_t* words)
{
    Line line("KrvReadData", {{"productId", productId}, {"address", address}, {"count", count}});
    const int32_t code = m_inner.readData(productId, address, count, words);
    write(line.done(code));
    return code;
}

int32_t TracedDevice::writeData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words)
{
    Line line("KrvWriteData", {{"productId", productId}, {"address", address}, {"count", count}});
    const int32_t code = m_inner.writeData(productId, address, count, words);
    write(line.done(code));
    return code;
}

int32_t TracedDevice::readCounter(uint32_t productId, int32_t counter, uint32_t* value)
{
    Line line("KrvReadCounter", {{"productId", productId}, {"counter", counter}});
    const int32_t code = m_inner.readCounter(productId, counter, value);
    write(line.done(code));
    return code;
}

int32_t TracedDevice::writeCounter(uint32_t productId, int32_t counter, uint32_t value)
{
    Line line("KrvWriteCounter", {{"productId", productId}, {"counter", counter}});
    const int32_t code = m_inner.writeCounter(productId, counter, value);
    write(line.done(code));
    return code;
}

int32_t TracedDevice::writeProductId(uint32_t productId, uint32_t newProductId)
{
    Line line("KrvWriteProductId", {{"productId", productId}, {"newProductId", newProductId}});
    const int32_t code = m_inner.writeProductId(productId, newProductId);
    write(line.done(code));
    return code;
}

int32_t TracedDevice::writeKey(uint32_t productId, int32_t slot, const uint32_t* key)
{
    Line line("KrvWriteKey", {{"productId", productId}, {"slot", slot}});
    const int32_t code = m_inner.writeKey(productId, slot, key);
    write(line.done(code));
    return code;
}

int32_t TracedDevice::cryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                                uint32_t* blocks)
{
    Line line("KrvCryptLock",
              {{"productId", productId}, {"slot", slot}, {"direction", direction}, {"blockCount", blockCount}});
    const int32_t code = m_inner.cryptLock(productId, slot, direction, blockCount, blocks);
    write(line.done(code));
    return code;
}

std::string traceFile(const std::string& option)
{
    if (!option.empty())
        return option;
    const char* env = std::getenv("KRV_TRACE");
    return env ? env : "";
}

} // namespace trace
