// libFuzzer target: a provisioning profile's text never crashes the reader, and a refusal always says why.
#include "engine/Profile.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const profile::Loaded loaded = profile::parseText(text, "/nonexistent/fuzz/profile.json");
    if (loaded.profile.has_value() == !loaded.error.empty())
        std::abort();
    return 0;
}
