// What a program that handles keys does for itself, as password managers do: no core dump that could hold a
// key, no other process of the user attaching to read its memory, and key words wiped from its buffers
// once an action is done with them.
#pragma once

#include <cstddef>

namespace processguard {

// Sets the core-dump limit to 0 and marks the process not dumpable (which also refuses ptrace attach by
// other processes of the same user). Call it first thing in main.
void harden();

// Overwrites `size` bytes at `data` with zeros in a way the compiler does not remove.
void wipe(void* data, std::size_t size);

template <typename T>
void wipe(T& object)
{
    wipe(&object, sizeof object);
}

} // namespace processguard
