// What the benchmarks share: a key held in memory that answers by the simulated key's rules after exactly a
// given latency, a wrapper that adds up the time spent inside device calls, and the median of a table.
#pragma once

#include "device/KeyDevice.hpp"
#include "keysim/SimKey.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Answers from a key held in memory, by the simulated key's rules, after exactly `latency` in each call.
class MemoryDevice final : public KeyDevice {
public:
    keysim::KeyState key = keysim::defaultKey();
    std::chrono::microseconds latency{0};

    std::string fileVersion() const override { return "1.15"; }
    int32_t readProductId(uint32_t* p) override { return wait(keysim::readProductId(key, p)); }
    int32_t readConfig(uint32_t p, int32_t s, KeyConfig* c) override { return wait(keysim::readConfig(key, p, s, c)); }
    int32_t readData(uint32_t p, int32_t a, int32_t n, uint32_t* w) override
    {
        return wait(keysim::readData(key, p, a, n, w));
    }
    int32_t writeData(uint32_t p, int32_t a, int32_t n, const uint32_t* w) override
    {
        return wait(keysim::writeData(key, p, a, n, w));
    }
    int32_t readCounter(uint32_t p, int32_t i, uint32_t* v) override { return wait(keysim::readCounter(key, p, i, v)); }
    int32_t writeCounter(uint32_t p, int32_t i, uint32_t v) override
    {
        return wait(keysim::writeCounter(key, p, i, v));
    }
    int32_t writeProductId(uint32_t p, uint32_t n) override { return wait(keysim::writeProductId(key, p, n)); }
    int32_t writeKey(uint32_t p, int32_t s, const uint32_t* k) override { return wait(keysim::writeKey(key, p, s, k)); }
    int32_t cryptLock(uint32_t p, int32_t s, int32_t d, int32_t n, uint32_t* b) override
    {
        return wait(keysim::cryptLock(key, p, s, d, n, b));
    }

private:
    int32_t wait(const keysim::Outcome& outcome) const
    {
        if (latency.count() > 0) {
            // Sleep most of the way, then spin: a sleep alone overshoots by a scheduler tick.
            const auto until = Clock::now() + latency;
            if (latency > std::chrono::microseconds(500))
                std::this_thread::sleep_until(until - std::chrono::microseconds(300));
            while (Clock::now() < until) {
            }
        }
        return outcome.code;
    }
};

// Passes every call on and adds up the time spent inside the device.
class TimedDevice final : public KeyDevice {
public:
    explicit TimedDevice(KeyDevice& inner) : m_inner(inner) {}
    double deviceMs = 0;
    int calls = 0;
    std::string fileVersion() const override { return m_inner.fileVersion(); }

    template <class F>
    int32_t timed(F&& f)
    {
        const auto start = Clock::now();
        const int32_t code = f();
        deviceMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++calls;
        return code;
    }
    int32_t readProductId(uint32_t* p) override
    {
        return timed([&] { return m_inner.readProductId(p); });
    }
    int32_t readConfig(uint32_t p, int32_t s, KeyConfig* c) override
    {
        return timed([&] { return m_inner.readConfig(p, s, c); });
    }
    int32_t readData(uint32_t p, int32_t a, int32_t n, uint32_t* w) override
    {
        return timed([&] { return m_inner.readData(p, a, n, w); });
    }
    int32_t writeData(uint32_t p, int32_t a, int32_t n, const uint32_t* w) override
    {
        return timed([&] { return m_inner.writeData(p, a, n, w); });
    }
    int32_t readCounter(uint32_t p, int32_t i, uint32_t* v) override
    {
        return timed([&] { return m_inner.readCounter(p, i, v); });
    }
    int32_t writeCounter(uint32_t p, int32_t i, uint32_t v) override
    {
        return timed([&] { return m_inner.writeCounter(p, i, v); });
    }
    int32_t writeProductId(uint32_t p, uint32_t n) override
    {
        return timed([&] { return m_inner.writeProductId(p, n); });
    }
    int32_t writeKey(uint32_t p, int32_t s, const uint32_t* k) override
    {
        return timed([&] { return m_inner.writeKey(p, s, k); });
    }
    int32_t cryptLock(uint32_t p, int32_t s, int32_t d, int32_t n, uint32_t* b) override
    {
        return timed([&] { return m_inner.cryptLock(p, s, d, n, b); });
    }

private:
    KeyDevice& m_inner;
};

} // namespace
