// libFuzzer target: the simulated key's nine operations with arbitrary arguments answer only the device codes
// and never touch memory outside the key's memory, counters and slots or the caller's buffer (each buffer is
// exactly as large as the call says, so AddressSanitizer sees any overrun). Keys are pulled out and swapped
// for the next of a tray in between, and the key stays sound through it.
#include "keysim/SimKey.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    template <class T>
    T take()
    {
        T value{};
        const size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

// Small numbers most of the time, so that the calls reach past the guards.
int32_t argument(Input& in)
{
    const uint8_t kind = in.take<uint8_t>();
    if (kind < 200)
        return static_cast<int32_t>(kind % 70) - 3;
    return in.take<int32_t>();
}

keysim::KeyState* g_key = nullptr;

void check(keysim::Outcome outcome)
{
    if (outcome.code != 0 && outcome.code != 1 && outcome.code != 7 && outcome.code != 8)
        std::abort();
    keysim::afterCall(*g_key, outcome); // as the library does after every call
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    keysim::KeyState key = keysim::defaultKey();
    key.config.TypeCode = in.take<uint8_t>() % 5;
    key.config.MemorySize = in.take<uint8_t>() % 2 ? 256 : 40;
    key.config.CounterCount = in.take<uint8_t>() % 65;
    key.config.KeySlotCount = in.take<uint8_t>() % 65;
    key.memory.assign(key.config.MemorySize, 7);
    key.counters.assign(key.config.CounterCount, 9);
    key.keySlots.assign(key.config.KeySlotCount, {1, 2, 3, 4});
    key.attached = in.take<uint8_t>() % 8 != 0;
    g_key = &key;
    if (in.take<uint8_t>() % 2) {
        key.tray = keysim::Tray{key.productId, in.take<uint8_t>() % 2 != 0, {}};
        const uint32_t waiting = in.take<uint8_t>() % 6;
        for (uint32_t serial = 1; serial <= waiting; ++serial)
            key.tray->waiting.push_back({serial, {{keysim::Call::WriteData, std::nullopt, 1}}});
    }

    while (in.size > 0) {
        const uint8_t op = in.take<uint8_t>() % 11;
        const uint32_t pid = in.take<uint8_t>() % 4 ? key.productId : in.take<uint32_t>();
        const int32_t a = argument(in);
        const int32_t b = argument(in);
        const size_t n = b > 0 && b < 4096 ? static_cast<size_t>(b) : 0;
        std::vector<uint32_t> words(n);
        uint32_t value = 0;
        KeyConfig config{};
        switch (op) {
        case 0:
            check(keysim::readProductId(key, &value));
            break;
        case 1:
            check(keysim::readConfig(key, pid, a, &config));
            break;
        case 2:
            check(keysim::readData(key, pid, a, b, n ? words.data() : nullptr));
            break;
        case 3:
            check(keysim::writeData(key, pid, a, b, n ? words.data() : nullptr));
            break;
        case 4:
            check(keysim::readCounter(key, pid, a, &value));
            break;
        case 5:
            check(keysim::writeCounter(key, pid, a, in.take<uint32_t>()));
            break;
        case 6:
            check(keysim::writeProductId(key, pid, in.take<uint8_t>() % 2 ? in.take<uint16_t>() : in.take<uint32_t>()));
            break;
        case 7: {
            std::vector<uint32_t> k(4, 5);
            check(keysim::writeKey(key, pid, a, k.data()));
            break;
        }
        case 8: {
            const int32_t blocks = argument(in);
            std::vector<uint32_t> buffer(blocks > 0 && blocks < 512 ? 2 * static_cast<size_t>(blocks) : 0);
            check(keysim::cryptLock(key, pid, a, b % 3, blocks, buffer.empty() ? nullptr : buffer.data()));
            break;
        }
        case 9:
            key.attached = false;
            break;
        default:
            keysim::attachNext(key);
            break;
        }
        if (!keysim::validate(key).empty())
            std::abort();
    }
    return 0;
}
