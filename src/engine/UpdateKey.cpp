#include "engine/UpdateKey.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/Sha256.hpp"

#include <string>

namespace updatekey {

namespace {

void putWord(std::string& bytes, uint32_t w)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((w >> shift) & 0xFF);
}

} // namespace

engine::Key forSerial(const engine::Key& master, uint32_t serial)
{
    std::string key;
    for (uint32_t w : master)
        putWord(key, w);
    std::string message = "keravon-update-key 1";
    putWord(message, serial);
    sha256::Digest d = sha256::hmac(key, message);
    engine::Key derived{};
    for (size_t i = 0; i < derived.size(); ++i)
        derived[i] = static_cast<uint32_t>(d[4 * i]) << 24 | static_cast<uint32_t>(d[4 * i + 1]) << 16 |
                     static_cast<uint32_t>(d[4 * i + 2]) << 8 | static_cast<uint32_t>(d[4 * i + 3]);
    processguard::wipe(key.data(), key.size());
    processguard::wipe(d);
    return derived;
}

Form formOf(uint32_t recordedCheck, bool recorded, const engine::Key& master, uint32_t serial)
{
    if (!recorded)
        return Form::Unknown;
    engine::Key own = forSerial(master, serial);
    const bool isOwn = engine::checkValueOf(own) == recordedCheck;
    processguard::wipe(own);
    if (isOwn)
        return Form::OwnKey;
    return engine::checkValueOf(master) == recordedCheck ? Form::SharedMaster : Form::Unknown;
}

} // namespace updatekey
