// The catalogues of translations the build made from translations/*.ts and put into the program.
#pragma once

#include <cstddef>
#include <span>

namespace look {

struct Catalogue {
    const char* code;          // "de"
    const unsigned char* data; // the compiled catalogue (.qm)
    std::size_t size;
};

// Every catalogue built in, in the order of KRV_LANGUAGES.
std::span<const Catalogue> catalogues();

} // namespace look
