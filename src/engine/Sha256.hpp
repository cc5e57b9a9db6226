// SHA-256 of bytes and of key words, as the record of issued keys stores them (lower-case hexadecimal), and
// HMAC-SHA-256, from libgcrypt. A key's memory is digested as its words in little-endian byte order, so the
// digest of a memory image and of the same words read from a key agree whatever the machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sha256 {

using Digest = std::array<unsigned char, 32>;

Digest of(std::string_view bytes);
std::string hex(std::string_view bytes);
// Bytes as lower-case hexadecimal, two digits each (no digest: the bytes themselves).
std::string hexOfBytes(const unsigned char* bytes, size_t size);
std::string hexOfWords(const std::vector<uint32_t>& words);
// libgcrypt made ready, once, before its first use from any thread: every user of it calls this first.
void readyLibgcrypt();
// HMAC-SHA-256 (RFC 2104) of `message` under `key`.
Digest hmac(std::string_view key, std::string_view message);

} // namespace sha256
