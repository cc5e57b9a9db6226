// Ed25519 signatures (RFC 8032), from libgcrypt: the issuer signs a key's licence with a private key that
// never leaves the issuer's machine, and anybody with the public key can check it. Nothing here is written by
// hand: signing, verifying and the public key of a private one are libgcrypt's.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ed25519 {

using Seed = std::array<unsigned char, 32>;      // the private key, as RFC 8032 gives it
using PublicKey = std::array<unsigned char, 32>; // its public key, encoded as RFC 8032 encodes a point
using Signature = std::array<unsigned char, 64>;

// Fills `size` bytes from the system's strongest random source (libgcrypt's); false with `error` said.
bool randomBytes(void* bytes, size_t size, std::string& error);
// A new private key from the system's strongest random source; nothing with `error` said when there is none.
std::optional<Seed> newSeed(std::string& error);
// The public key of a private key.
std::optional<PublicKey> publicKeyOf(const Seed& seed, std::string& error);
// The signature of `message` under the private key.
std::optional<Signature> sign(const Seed& seed, std::string_view message, std::string& error);
// Whether `signature` is the signature of `message` under the public key.
bool verify(const PublicKey& key, std::string_view message, const Signature& signature);

// Lower-case hexadecimal, and back (nothing for a text that is not 2 × N hexadecimal digits).
std::string hex(const unsigned char* bytes, size_t size);
template <size_t N>
std::string hex(const std::array<unsigned char, N>& bytes)
{
    return hex(bytes.data(), N);
}
template <size_t N>
std::optional<std::array<unsigned char, N>> fromHex(std::string_view text)
{
    if (text.size() != 2 * N)
        return std::nullopt;
    std::array<unsigned char, N> bytes{};
    const auto digit = [](char c) -> int {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (size_t i = 0; i < N; ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return bytes;
}

} // namespace ed25519
