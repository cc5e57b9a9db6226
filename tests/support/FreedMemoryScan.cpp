// The scan behind this program's own operator new and delete.
#include "support/FreedMemoryScan.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <vector>

namespace {

// The operators below replace the program's own, and every form of delete shown ends in the one
// that scans a block just before freeing it. `start` sets the keys and `stop` reads the hits,
// which count matching positions, so one block can add several.
std::atomic<bool> g_scanning{false};
std::atomic<int> g_found{0};
uint32_t g_keys[8][4];
int g_count = 0;

void scan(const void* block)
{
    const size_t size = malloc_usable_size(const_cast<void*>(block));
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (int k = 0; k < g_count; ++k) {
        // Keys are sought at word-aligned offsets: a 24-byte block is tried at 0, 4 and 8.
        for (size_t at = 0; at + sizeof g_keys[k] <= size; at += alignof(uint32_t)) {
            if (std::memcmp(bytes + at, g_keys[k], sizeof g_keys[k]) == 0)
                ++g_found;
        }
    }
}

} // namespace

namespace freedmemory {

void start(const uint32_t (*keys)[4], int count)
{
    g_count = count < 8 ? count : 8;
    std::memcpy(g_keys, keys, sizeof g_keys[0] * static_cast<size_t>(g_count));
    g_found = 0;
    // Switched on last, once the keys and the zeroed count are in place.
    g_scanning = true;
}

int stop()
{
    g_scanning = false;
    return g_found;
}

} // namespace freedmemory

void* operator new(std::size_t size)
{
    // malloc(0) may return null, which would look like exhaustion here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void operator delete(void* p) noexcept
{
    if (p && g_scanning)
        scan(p);
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
