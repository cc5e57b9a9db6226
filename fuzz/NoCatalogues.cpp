// The fuzzers read their files in English: no catalogue is carried.
#include "text/Speech.hpp"

namespace text {

std::span<const Compiled> compiledCatalogues()
{
    return {};
}

} // namespace text
