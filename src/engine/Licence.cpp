#include "engine/Licence.hpp"

#include "common/IsoTime.hpp"
#include "platform/Platform.hpp"
#include "text/Marked.hpp"

#include <chrono>
#include <cstdio>
#include <sstream>

namespace licence {

namespace {

// What is signed: the domain, then the block's words before the signature.
std::string message(const std::vector<uint32_t>& words, size_t count)
{
    std::string text = "keravon-licence 1";
    text.push_back('\0');
    for (size_t i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b)
            text.push_back(static_cast<char>((words[i] >> (8 * b)) & 0xFF));
    }
    return text;
}

// The first line of `text` that is not a comment, without its blanks.
std::string firstLine(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto begin = line.find_first_not_of(" \t\r");
        if (begin == std::string::npos || line[begin] == '#')
            continue;
        return line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
    }
    return {};
}

template <size_t N>
std::optional<std::array<unsigned char, N>> readHexFile(const std::string& path, platform::Reader reader,
                                                        const char* what, std::string& error)
{
    std::string text;
    bool tooLarge = false;
    if (error = platform::readFile(path, 4096, text, tooLarge, reader); !error.empty())
        return std::nullopt;
    auto bytes = tooLarge ? std::nullopt : ed25519::fromHex<N>(firstLine(text));
    if (!bytes)
        error = path + ": not " + what;
    return bytes;
}

} // namespace

std::optional<ed25519::Seed> readSigningKey(const std::string& path, std::string& error)
{
    return readHexFile<32>(path, platform::Reader::YouOnly, "a licence signing key (keravon licence keygen)", error);
}

std::optional<Signer> readSigner(const std::string& path, std::string& error)
{
    std::optional<ed25519::Seed> seed = readSigningKey(path, error);
    const std::optional<ed25519::PublicKey> key = seed ? ed25519::publicKeyOf(*seed, error) : std::nullopt;
    std::optional<Signer> signer;
    if (key)
        signer = Signer{*seed, *key};
    if (seed)
        platform::wipe(seed->data(), seed->size());
    return signer;
}

std::optional<ed25519::PublicKey> readPublicKey(const std::string& path, std::string& error)
{
    return readHexFile<32>(path, platform::Reader::Anyone, "a licence public key (64 hexadecimal digits)", error);
}

std::optional<uint32_t> dayOf(const std::string& text)
{
    const std::optional<int64_t> day = isotime::daysOf(text);
    if (!day || *day < 0) // before 1970
        return std::nullopt;
    return static_cast<uint32_t>(*day);
}

uint32_t today()
{
    const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<uint32_t>(now.time_since_epoch().count());
}

std::optional<std::vector<uint32_t>> signedBlock(const Licence& l, const ed25519::Seed& issuer, std::string& error)
{
    if (l.words.size() > kMaxOwnWords) {
        error = "a licence holds at most " + std::to_string(kMaxOwnWords) + " words of its own";
        return std::nullopt;
    }
    std::vector<uint32_t> block = {kFormat,      l.length(), l.serial, l.productId,
                                   l.expiresDay, l.features, l.seats,  static_cast<uint32_t>(l.words.size())};
    block.insert(block.end(), l.words.begin(), l.words.end());
    const std::optional<ed25519::Signature> signature = ed25519::sign(issuer, message(block, block.size()), error);
    if (!signature)
        return std::nullopt;
    for (uint32_t w = 0; w < kSignatureWords; ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word |= static_cast<uint32_t>((*signature)[4 * w + b]) << (8 * b);
        block.push_back(word);
    }
    return block;
}

// The record's and JSON's words, marked for the command line's lines that say them.
const char* verdictWord(Verdict v)
{
    switch (v) {
    case Verdict::Valid:
        return KRV_TEXT("keravon", "valid");
    case Verdict::NoLicence:
        return KRV_TEXT("keravon", "no licence");
    case Verdict::Damaged:
        return KRV_TEXT("keravon", "damaged");
    case Verdict::Signature:
        return KRV_TEXT("keravon", "signature");
    case Verdict::OtherSerial:
        return KRV_TEXT("keravon", "other serial");
    case Verdict::OtherProduct:
        return KRV_TEXT("keravon", "other product");
    case Verdict::Expired:
        return KRV_TEXT("keravon", "expired");
    }
    return KRV_TEXT("keravon", "damaged");
}

Found find(const std::vector<uint32_t>& memory, const std::optional<ed25519::PublicKey>& issuer, uint32_t serial,
           uint32_t productId, uint32_t day)
{
    // A word that only looks like the format (in an image, or planted) does not hide a block after it.
    std::optional<Found> damaged;
    for (size_t at = 0; at < memory.size(); ++at) {
        if (memory[at] != kFormat)
            continue;
        Found f = checkAt(memory, static_cast<uint32_t>(at), issuer, serial, productId, day);
        if (f.verdict != Verdict::Damaged)
            return f;
        if (!damaged)
            damaged = f;
    }
    return damaged.value_or(Found{});
}

Found checkAt(const std::vector<uint32_t>& memory, uint32_t address, const std::optional<ed25519::PublicKey>& issuer,
              uint32_t serial, uint32_t productId, uint32_t day)
{
    Found f;
    const size_t at = address;
    if (at >= memory.size() || memory[at] != kFormat)
        return f;
    f.address = address;
    f.verdict = Verdict::Damaged;
    const size_t left = memory.size() - at;
    if (left < kHeadWords + kSignatureWords)
        return f;
    const uint32_t own = memory[at + 7];
    const uint32_t length = memory[at + 1];
    if (own > kMaxOwnWords || length != kHeadWords + own + kSignatureWords || length > left)
        return f;
    Licence l;
    l.serial = memory[at + 2];
    l.productId = memory[at + 3];
    l.expiresDay = memory[at + 4];
    l.features = memory[at + 5];
    l.seats = memory[at + 6];
    l.words.assign(memory.begin() + static_cast<std::ptrdiff_t>(at + kHeadWords),
                   memory.begin() + static_cast<std::ptrdiff_t>(at + kHeadWords + own));
    f.licence = l;
    if (issuer) {
        const std::vector<uint32_t> block(memory.begin() + static_cast<std::ptrdiff_t>(at),
                                          memory.begin() + static_cast<std::ptrdiff_t>(at + length));
        ed25519::Signature signature{};
        for (uint32_t w = 0; w < kSignatureWords; ++w) {
            for (int b = 0; b < 4; ++b)
                signature[4 * w + b] = static_cast<unsigned char>(block[kHeadWords + own + w] >> (8 * b));
        }
        if (!ed25519::verify(*issuer, message(block, kHeadWords + own), signature)) {
            f.verdict = Verdict::Signature;
            return f;
        }
    }
    if (l.serial != serial)
        f.verdict = Verdict::OtherSerial;
    else if (l.productId != productId)
        f.verdict = Verdict::OtherProduct;
    else if (l.expiresDay != 0 && day > l.expiresDay)
        f.verdict = Verdict::Expired;
    else
        f.verdict = Verdict::Valid;
    return f;
}

} // namespace licence
