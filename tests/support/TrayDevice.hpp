// Keys on a tray, held in memory and answering by the simulated key's rules: one attached at a time, every
// call counted and listed, and a hook before each call that may pull the key out or put the next one in
// (as a person at a station does, at any moment).
#pragma once

#include "device/KeyDevice.hpp"
#include "keysim/SimKey.hpp"

#include <functional>
#include <string>
#include <vector>

// A key for a tray: the simulated key's defaults with `serial`, `words` of memory and `counters` counters, and
// four key slots, all zero.
inline keysim::KeyState trayKey(uint32_t serial, uint32_t words, uint32_t counters)
{
    keysim::KeyState k = keysim::defaultKey();
    k.config.SerialNumber = serial;
    k.config.MemorySize = words;
    k.config.CounterCount = counters;
    k.config.KeySlotCount = 4;
    k.memory.assign(words, 0);
    k.counters.assign(counters, 0);
    k.keySlots.assign(4, {0, 0, 0, 0});
    return k;
}

class TrayDevice final : public KeyDevice {
public:
    std::vector<keysim::KeyState> keys;
    int attached = 0; // index into keys, or -1
    int calls = 0;
    std::vector<std::string> log;         // "R0" read data at 0, "D16" write data at 16, "C1" counter 1, "K1" slot, "P"
    std::function<void(int call)> before; // runs before call number `call` (0-based)
    // A call (by its log letter, and at its address or number when `at` >= 0) answers `code`.
    struct Fault {
        char call;
        int at;
        int32_t code;
    };
    std::vector<Fault> faults;

    keysim::KeyState& key() { return keys.at(static_cast<size_t>(attached)); }
    void pull() { attached = -1; }
    void swapTo(int index) { attached = index; }

    std::string fileVersion() const override { return "1.15"; }
    int32_t readProductId(uint32_t* p) override
    {
        return call('L', -1, [&](keysim::KeyState& k) { return keysim::readProductId(k, p); });
    }
    int32_t readConfig(uint32_t p, int32_t s, KeyConfig* c) override
    {
        return call('G', -1, [&](keysim::KeyState& k) { return keysim::readConfig(k, p, s, c); });
    }
    int32_t readData(uint32_t p, int32_t a, int32_t n, uint32_t* w) override
    {
        return call('R', a, [&](keysim::KeyState& k) { return keysim::readData(k, p, a, n, w); });
    }
    int32_t writeData(uint32_t p, int32_t a, int32_t n, const uint32_t* w) override
    {
        return call('D', a, [&](keysim::KeyState& k) { return keysim::writeData(k, p, a, n, w); });
    }
    int32_t readCounter(uint32_t p, int32_t i, uint32_t* v) override
    {
        return call('c', i, [&](keysim::KeyState& k) { return keysim::readCounter(k, p, i, v); });
    }
    int32_t writeCounter(uint32_t p, int32_t i, uint32_t v) override
    {
        return call('C', i, [&](keysim::KeyState& k) { return keysim::writeCounter(k, p, i, v); });
    }
    int32_t writeProductId(uint32_t p, uint32_t n) override
    {
        return call('P', -1, [&](keysim::KeyState& k) { return keysim::writeProductId(k, p, n); });
    }
    int32_t writeKey(uint32_t p, int32_t s, const uint32_t* key) override
    {
        return call('K', s, [&](keysim::KeyState& k) { return keysim::writeKey(k, p, s, key); });
    }
    int32_t cryptLock(uint32_t p, int32_t s, int32_t d, int32_t n, uint32_t* b) override
    {
        return call('E', s, [&](keysim::KeyState& k) { return keysim::cryptLock(k, p, s, d, n, b); });
    }

    // Whether a log entry is a call that writes to the key: memory, a counter, a key slot, the product ID.
    static bool isWrite(const std::string& entry)
    {
        return !entry.empty() && (entry[0] == 'D' || entry[0] == 'C' || entry[0] == 'K' || entry[0] == 'P');
    }
    // The writes logged from call `from` on, and those of them that came after a look at the key (a
    // configuration call) made since then.
    int writesFrom(size_t from) const
    {
        int writes = 0;
        for (size_t i = from; i < log.size(); ++i)
            writes += isWrite(log[i]);
        return writes;
    }
    int writesAfterALook(size_t from) const
    {
        int writes = 0;
        bool looked = false;
        for (size_t i = from; i < log.size(); ++i) {
            looked = looked || log[i][0] == 'G';
            writes += looked && isWrite(log[i]);
        }
        return writes;
    }

    // The log of the calls that read memory or write, e.g. "R0 R16 D16 C0 K1 P".
    std::string writes() const
    {
        std::string text;
        for (const std::string& entry : log) {
            if (entry[0] == 'R' || entry[0] == 'D' || entry[0] == 'C' || entry[0] == 'K' || entry[0] == 'P')
                text += (text.empty() ? "" : " ") + entry;
        }
        return text;
    }

private:
    template <class F>
    int32_t call(char letter, int at, F&& f)
    {
        if (before)
            before(calls);
        ++calls;
        log.push_back(std::string(1, letter) + (at >= 0 ? std::to_string(at) : ""));
        for (const Fault& fault : faults) {
            if (fault.call == letter && (fault.at < 0 || fault.at == at) && attached >= 0)
                return fault.code;
        }
        if (attached < 0) {
            keysim::KeyState none = keysim::defaultKey();
            none.attached = false;
            return f(none).code;
        }
        return f(key()).code;
    }
};
