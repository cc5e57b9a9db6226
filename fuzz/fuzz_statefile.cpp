// libFuzzer target: any bytes given to the state-file loader give a key or a clear error, never a crash; a
// loaded key survives being saved and loaded again unchanged.
#include "keysim/StateFile.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const keysim::LoadResult loaded = keysim::parseState(std::string(reinterpret_cast<const char*>(data), size));
    if (!loaded.state) {
        if (loaded.error.empty())
            std::abort();
        return 0;
    }
    if (!keysim::validate(*loaded.state).empty())
        std::abort();
    const keysim::LoadResult again = keysim::parseState(keysim::toJson(*loaded.state));
    if (!again.state || !(*again.state == *loaded.state))
        std::abort();
    return 0;
}
