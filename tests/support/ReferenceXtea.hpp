// XTEA by Crypto++, an implementation no one here wrote, for checking the simulated key's cipher. Crypto++
// reads the key and the block as big-endian words, so the words are laid out that way for it.
#pragma once

#include <cryptopp/tea.h>

#include <array>
#include <cstdint>

namespace reference {

inline std::array<uint32_t, 2> xtea(const std::array<uint32_t, 4>& key, const std::array<uint32_t, 2>& block,
                                    bool encrypt = true)
{
    const auto put = [](uint32_t word, CryptoPP::byte* out) {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<CryptoPP::byte>(word >> (24 - 8 * i));
    };
    const auto get = [](const CryptoPP::byte* in) {
        return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | uint32_t{in[3]};
    };
    CryptoPP::byte k[16], in[8], out[8];
    for (size_t i = 0; i < 4; ++i)
        put(key[i], k + 4 * i);
    put(block[0], in);
    put(block[1], in + 4);
    if (encrypt)
        CryptoPP::XTEA::Encryption(k, sizeof k).ProcessBlock(in, out);
    else
        CryptoPP::XTEA::Decryption(k, sizeof k).ProcessBlock(in, out);
    return {get(out), get(out + 4)};
}

} // namespace reference
