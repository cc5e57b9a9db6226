// Hardening and wiping, through the platform's forms.
#include "engine/ProcessGuard.hpp"

#include "platform/Platform.hpp"

namespace processguard {

void harden()
{
    platform::hardenProcess();
}

void wipe(void* data, std::size_t size)
{
    platform::wipe(data, size);
}

} // namespace processguard
