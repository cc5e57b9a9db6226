// SHA-256 of bytes and of key words, as the record of issued keys stores them (lower-case hexadecimal). A
// key's memory is digested as its words in little-endian byte order, so the digest of a memory image and of
// the same words read from a key agree whatever the machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sha256 {

std::string hex(std::string_view bytes);
std::string hexOfWords(const std::vector<uint32_t>& words);

} // namespace sha256
