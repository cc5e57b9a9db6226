// The simulated key's model: what a real key keeps (configuration, product ID, data memory, counters, key
// slots) and what a test bench needs (attached or not, latency, injected faults), with the nine operations
// checked the way a device checks them. No I/O here: the state file and the C face sit on top.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/KeyDevice.hpp"

namespace keysim {

inline constexpr uint32_t kMaxMemoryWords = 256;
inline constexpr uint32_t kMaxCounters = 64;
inline constexpr uint32_t kMaxKeySlots = 64;
inline constexpr uint32_t kMaxProductId = 65535;
inline constexpr int32_t kMaxCryptBlocks = 256;
inline constexpr uint32_t kMaxLatencyMs = 10000;

enum class Call {
    ReadProductId,
    ReadConfig,
    ReadData,
    WriteData,
    ReadCounter,
    WriteCounter,
    WriteProductId,
    WriteKey,
    CryptLock
};

std::string_view callName(Call call);
std::optional<Call> callFromName(std::string_view name);

// A call (or that call at one address, counter or slot) answers `code` until the fault is cleared.
struct Fault {
    Call call = Call::ReadProductId;
    std::optional<int64_t> at;
    int32_t code = 0;
    bool operator==(const Fault&) const = default;
};

// A key waiting on the tray: it comes blank (the tray's product ID, memory, counters and slots all zero), with
// its own serial number and, for tests, its own injected faults.
struct TrayKey {
    uint32_t serial = 0;
    std::vector<Fault> faults;
    bool operator==(const TrayKey&) const = default;
};

inline constexpr size_t kMaxTrayKeys = 10000;

// Keys presented one after the other, as on a production line: the attached key is the current one, the
// rest wait. With autoSwap the next key is attached as soon as a call has found the current one removed.
struct Tray {
    uint32_t productId = 0; // of every blank key
    bool autoSwap = false;
    std::vector<TrayKey> waiting;
    bool operator==(const Tray&) const = default;
};

struct KeyState {
    KeyConfig config{};
    uint32_t productId = 0;
    std::vector<uint32_t> memory;                  // config.MemorySize words
    std::vector<uint32_t> counters;                // config.CounterCount values
    std::vector<std::array<uint32_t, 4>> keySlots; // config.KeySlotCount keys
    bool attached = true;
    uint32_t latencyMs = 0;
    std::vector<Fault> faults;
    std::optional<Tray> tray;

    bool operator==(const KeyState& other) const;
};

// The key a first call finds when there is no state yet: model 2, 256 words, 64 counters, 16 slots.
KeyState defaultKey();

// Describes what is wrong with a state's sizes or values, or returns an empty text when it is sound.
std::string validate(const KeyState& state);

// The current key leaves and the next one of the tray is attached, blank; with no key left the current one is
// removed and false returned. Latency stays: it belongs to the bench, not to a key.
bool attachNext(KeyState& s);

// Each operation returns the code a device answers and sets `changed` when the key's state changed.
struct Outcome {
    int32_t code = statusCode(KeyStatus::Ok);
    bool changed = false;
};

Outcome readProductId(const KeyState& s, uint32_t* productId);
Outcome readConfig(const KeyState& s, uint32_t productId, int32_t selector, KeyConfig* config);
Outcome readData(const KeyState& s, uint32_t productId, int32_t address, int32_t count, uint32_t* words);
Outcome writeData(KeyState& s, uint32_t productId, int32_t address, int32_t count, const uint32_t* words);
Outcome readCounter(const KeyState& s, uint32_t productId, int32_t counter, uint32_t* value);
Outcome writeCounter(KeyState& s, uint32_t productId, int32_t counter, uint32_t value);
Outcome writeProductId(KeyState& s, uint32_t productId, uint32_t newProductId);
Outcome writeKey(KeyState& s, uint32_t productId, int32_t slot, const uint32_t* key);
// What a call does to the tray after it has answered: with autoSwap, a call that found the key removed
// brings the next one.
void afterCall(KeyState& s, Outcome& outcome);

Outcome cryptLock(const KeyState& s, uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                  uint32_t* blocks);

} // namespace keysim
