// Core dumps off, not dumpable, and wiping.
#include "engine/ProcessGuard.hpp"

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace processguard {

void harden()
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void wipe(void* data, std::size_t size)
{
    ::explicit_bzero(data, size);
}

} // namespace processguard
