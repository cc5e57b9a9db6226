// Random words for new 128-bit keys, from the operating system's cryptographic random source.
#pragma once

#include <cstdint>

uint32_t GetRandomWord();
