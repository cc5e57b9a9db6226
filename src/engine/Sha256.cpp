// SHA-256 for the record's digests and the update files' MACs, and HMAC-SHA-256 for the keys derived from
// an update master key: both from libgcrypt, a well-kept library that Debian ships for Linux and for the
// Windows build. Nothing here is written by hand.
#include "engine/Sha256.hpp"

#include <gcrypt.h>

#include <cstdlib>
#include <mutex>

namespace sha256 {

// libgcrypt is made ready once, before its first use from any thread; this program asks it for nothing that
// needs its secure memory.
void readyLibgcrypt()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            std::abort(); // an older libgcrypt than the one built against: nothing it computes is trusted
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

namespace {

} // namespace

Digest of(std::string_view bytes)
{
    readyLibgcrypt();
    Digest d{};
    gcry_md_hash_buffer(GCRY_MD_SHA256, d.data(), bytes.data(), bytes.size());
    return d;
}

std::string hex(std::string_view bytes)
{
    const Digest d = of(bytes);
    return hexOfBytes(d.data(), d.size());
}

std::string hexOfWords(const std::vector<uint32_t>& words)
{
    std::string bytes;
    bytes.reserve(words.size() * 4);
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((w >> (8 * i)) & 0xFF);
    }
    return hex(bytes);
}

Digest hmac(std::string_view key, std::string_view message)
{
    readyLibgcrypt();
    Digest d{};
    gcry_mac_hd_t h = nullptr;
    size_t size = d.size();
    if (gcry_mac_open(&h, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0 || gcry_mac_setkey(h, key.data(), key.size()) != 0 ||
        gcry_mac_write(h, message.data(), message.size()) != 0 || gcry_mac_read(h, d.data(), &size) != 0 ||
        size != d.size())
        std::abort(); // the library cannot compute HMAC-SHA-256: no key is derived from a wrong answer
    gcry_mac_close(h);
    return d;
}

std::string hexOfBytes(const unsigned char* bytes, size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

} // namespace sha256
