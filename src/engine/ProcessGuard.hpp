// What a program that handles keys does for itself, as password managers do: no core dump that could hold a
// key, no other process of the user attaching to read its memory, and key words wiped from its buffers
// once an action is done with them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace processguard {

// Sets the core-dump limit to 0 and marks the process not dumpable (which also refuses ptrace attach by
// other processes of the same user). Call it first thing in main.
void harden();

// Overwrites `size` bytes at `data` with zeros in a way the compiler does not remove.
void wipe(void* data, std::size_t size);

template <typename T>
requires std::is_trivially_copyable_v<T>
void wipe(T& object)
{
    wipe(&object, sizeof object);
}

template <typename T>
void wipe(std::optional<T>& object)
{
    if (object)
        wipe(*object);
}

template <typename T, typename A>
void wipe(std::vector<T, A>& objects)
{
    for (T& object : objects)
        wipe(object);
}

// An allocator that wipes every block it gives back: a vector of key words that grows, is copied or is freed
// leaves none of them in freed memory.
template <typename T>
struct WipingAllocator {
    using value_type = T; // NOLINT(readability-identifier-naming): the name the standard's allocators have
    WipingAllocator() = default;
    template <typename U>
    explicit WipingAllocator(const WipingAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A vector whose storage is wiped whenever it is given back (growth, copy, destruction).
template <typename T>
using WipedVector = std::vector<T, WipingAllocator<T>>;

// Wipes what it guards when it goes out of scope, on every way out of a function.
template <typename T>
class WipedAtExit {
public:
    explicit WipedAtExit(T& object) : m_object(object) {}
    ~WipedAtExit() { wipe(m_object); }
    WipedAtExit(const WipedAtExit&) = delete;
    WipedAtExit& operator=(const WipedAtExit&) = delete;

private:
    T& m_object;
};

} // namespace processguard
