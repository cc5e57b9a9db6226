// A scan of every block freed through operator new and delete: while it is on, each block given back is
// searched for the words of the keys set, and each hit counted. The program that links it gets its operators.
#pragma once

#include <cstdint>

namespace freedmemory {

// Looks for these keys (four words each) in every freed block from now on, until stop(); returns nothing.
void start(const uint32_t (*keys)[4], int count);
// Stops looking, and says how many freed blocks held one of the keys.
int stop();

} // namespace freedmemory
