// A licence in a key's memory that nobody but its issuer can make: a block of words that names the key (its
// serial and product ID) and what it may do (until when, which features, how many seats, words of the
// issuer's own), signed with the issuer's Ed25519 key. Copied to another key, changed by a word, or made
// without the private key, it does not verify.
//
// The block, 32-bit words as the key keeps them:
//   0  the format, 0x4B4C0001 ("KL", version 1)     4  expires: days since 1970-01-01 (0: never)
//   1  the block's length in words, with the          5  features (the issuer's bits)
//      signature                                       6  seats
//   2  the key's serial                                7  n, the issuer's own words that follow
//   3  the key's product ID                            8  … 8 + n − 1: those words
//   then 16 words: the Ed25519 signature (64 bytes, four to a word, the first byte lowest) of
//   "keravon-licence 1" and a zero byte, followed by words 0 to 8 + n − 1, each in four bytes, lowest first.
#pragma once

#include "engine/Ed25519.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace licence {

inline constexpr uint32_t kFormat = 0x4B4C0001;
inline constexpr uint32_t kHeadWords = 8;
inline constexpr uint32_t kSignatureWords = 16;
inline constexpr uint32_t kMaxOwnWords = 64;

struct Licence {
    uint32_t serial = 0;
    uint32_t productId = 0;
    uint32_t expiresDay = 0; // days since 1970-01-01; 0: never
    uint32_t features = 0;
    uint32_t seats = 0;
    std::vector<uint32_t> words;
    // The block's length in words, its signature with it.
    uint32_t length() const { return kHeadWords + static_cast<uint32_t>(words.size()) + kSignatureWords; }
};

// The issuer's signing key in a file of `keravon licence keygen`'s form, readable by its owner alone (as a key
// file is); the issuer's public key in its .pub file.
std::optional<ed25519::Seed> readSigningKey(const std::string& path, std::string& error);
// The signing key of that file with its public key; the caller wipes it.
struct Signer {
    ed25519::Seed seed{};
    ed25519::PublicKey publicKey{};
};
std::optional<Signer> readSigner(const std::string& path, std::string& error);
std::optional<ed25519::PublicKey> readPublicKey(const std::string& path, std::string& error);

// "2027-12-31" → its day number (isotime::dayText writes it back); nothing for a text that is no day of the
// calendar (YYYY-MM-DD) or one before 1970.
std::optional<uint32_t> dayOf(const std::string& text);
// Today (UTC) as a day number.
uint32_t today();

// The signed block of the licence, under the issuer's private key; nothing with `error` said.
std::optional<std::vector<uint32_t>> signedBlock(const Licence& l, const ed25519::Seed& issuer, std::string& error);

// What a block in a key's memory is, and why it is not a licence for this key.
enum class Verdict { Valid, NoLicence, Damaged, Signature, OtherSerial, OtherProduct, Expired };
const char* verdictWord(Verdict v); // "valid", "no licence", "damaged", "signature", "other serial", ...

struct Found {
    Verdict verdict = Verdict::NoLicence;
    uint32_t address = 0;           // where the block begins
    std::optional<Licence> licence; // decoded, whether or not it verified (not for NoLicence, Damaged)
};

// The licence block at `address` in `memory` (a key's words), checked: its signature against `issuer`
// (unchecked without one: Valid then means well-formed, for the key, and not expired), then that it names this
// serial and product ID, then that `day` is not past its end. NoLicence when no block begins there.
Found checkAt(const std::vector<uint32_t>& memory, uint32_t address, const std::optional<ed25519::PublicKey>& issuer,
              uint32_t serial, uint32_t productId, uint32_t day);
// The first well-formed licence block in `memory`, checked as checkAt does; Damaged when every word that
// begins like one is no block (the first of them), NoLicence when there is none.
Found find(const std::vector<uint32_t>& memory, const std::optional<ed25519::PublicKey>& issuer, uint32_t serial,
           uint32_t productId, uint32_t day);

} // namespace licence
