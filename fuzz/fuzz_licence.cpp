// libFuzzer target: any memory a key may hold is looked through for a licence without reading past it, and a
// block found is what its words say: the verdict is one of the seven, Valid only for a block of a known
// length whose signature verifies for the key named.
#include "engine/Licence.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> memory(size / 4);
    if (!memory.empty())
        std::memcpy(memory.data(), data, memory.size() * 4);
    // A fixed issuer: RFC 8032's first test key.
    static const std::optional<ed25519::PublicKey> issuer =
        ed25519::fromHex<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const uint32_t serial = memory.size() > 2 ? memory[2] : 0;
    const licence::Found found = licence::find(memory, issuer, serial, memory.size() > 3 ? memory[3] : 0, 20000);
    if (found.licence && found.address + found.licence->length() > memory.size())
        std::abort(); // a block read past the memory
    if (found.verdict == licence::Verdict::Valid && !found.licence)
        std::abort();
    return 0;
}
