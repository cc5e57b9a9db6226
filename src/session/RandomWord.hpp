// Random words for new 128-bit keys, from the operating system's cryptographic random source.
#pragma once

#include <cstdint>

// A key made from a clock's low bits could be guessed; each word comes from getrandom on Linux and
// BCryptGenRandom on Windows. Throws std::runtime_error when the system gives none.
uint32_t GetRandomWord();
