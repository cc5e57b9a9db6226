#include "engine/Ed25519.hpp"

#include "engine/Sha256.hpp"

#include <gcrypt.h>

#include <cstring>
#include <memory>

namespace ed25519 {

namespace {

struct SexpFree {
    void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpFree>;

Sexp build(std::string& error, const char* format, size_t aSize, const void* a, size_t bSize = 0,
           const void* b = nullptr)
{
    gcry_sexp_t made = nullptr;
    const gcry_error_t failed =
        b ? gcry_sexp_build(&made, nullptr, format, static_cast<int>(aSize), a, static_cast<int>(bSize), b)
          : gcry_sexp_build(&made, nullptr, format, static_cast<int>(aSize), a);
    if (failed) {
        error = std::string("libgcrypt: ") + gcry_strerror(failed);
        return nullptr;
    }
    return Sexp(made);
}

Sexp privateKey(const Seed& seed, std::string& error)
{
    return build(error, "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))", seed.size(), seed.data());
}

Sexp data(std::string_view message, std::string& error)
{
    // An empty message is still a value: libgcrypt takes a zero-length %b.
    static const char kNothing = 0;
    return build(error, "(data (flags eddsa) (hash-algo sha512) (value %b))", message.size(),
                 message.empty() ? &kNothing : message.data());
}

// The bytes of the token `name` within `s`, if it holds exactly `size` of them.
bool bytesOf(gcry_sexp_t s, const char* name, unsigned char* out, size_t size)
{
    const Sexp token(gcry_sexp_find_token(s, name, 0));
    size_t length = 0;
    const char* bytes = token ? gcry_sexp_nth_data(token.get(), 1, &length) : nullptr;
    if (!bytes || length != size)
        return false;
    std::memcpy(out, bytes, size);
    return true;
}

} // namespace

bool randomBytes(void* bytes, size_t size, std::string& error)
{
    sha256::readyLibgcrypt();
    gcry_randomize(bytes, size, GCRY_VERY_STRONG_RANDOM);
    static_cast<void>(error); // libgcrypt ends the program rather than give less than it was asked for
    return true;
}

std::optional<Seed> newSeed(std::string& error)
{
    sha256::readyLibgcrypt();
    Seed seed{};
    gcry_randomize(seed.data(), seed.size(), GCRY_VERY_STRONG_RANDOM);
    if (seed == Seed{}) {
        error = "the system gave no random bytes";
        return std::nullopt;
    }
    return seed;
}

std::optional<PublicKey> publicKeyOf(const Seed& seed, std::string& error)
{
    sha256::readyLibgcrypt();
    const Sexp key = privateKey(seed, error);
    if (!key)
        return std::nullopt;
    gcry_ctx_t ctx = nullptr;
    if (const gcry_error_t failed = gcry_mpi_ec_new(&ctx, key.get(), nullptr)) {
        error = std::string("libgcrypt: ") + gcry_strerror(failed);
        return std::nullopt;
    }
    gcry_mpi_t q = gcry_mpi_ec_get_mpi("q@eddsa", ctx, 1);
    gcry_ctx_release(ctx);
    unsigned int bits = 0;
    const auto* bytes = q ? static_cast<const unsigned char*>(gcry_mpi_get_opaque(q, &bits)) : nullptr;
    std::optional<PublicKey> out;
    if (bytes && bits == 8 * PublicKey{}.size()) {
        out.emplace();
        std::memcpy(out->data(), bytes, out->size());
    } else {
        error = "libgcrypt gave no public key";
    }
    gcry_mpi_release(q);
    return out;
}

std::optional<Signature> sign(const Seed& seed, std::string_view message, std::string& error)
{
    sha256::readyLibgcrypt();
    const Sexp key = privateKey(seed, error);
    const Sexp value = key ? data(message, error) : nullptr;
    if (!value)
        return std::nullopt;
    gcry_sexp_t made = nullptr;
    if (const gcry_error_t failed = gcry_pk_sign(&made, value.get(), key.get())) {
        error = std::string("libgcrypt: ") + gcry_strerror(failed);
        return std::nullopt;
    }
    const Sexp signature(made);
    Signature out{};
    if (!bytesOf(signature.get(), "r", out.data(), 32) || !bytesOf(signature.get(), "s", out.data() + 32, 32)) {
        error = "libgcrypt gave a signature of another form";
        return std::nullopt;
    }
    return out;
}

bool verify(const PublicKey& key, std::string_view message, const Signature& signature)
{
    sha256::readyLibgcrypt();
    std::string error;
    const Sexp publicKey =
        build(error, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", key.size(), key.data());
    const Sexp value = data(message, error);
    const Sexp sig = build(error, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32, signature.data() + 32);
    return publicKey && value && sig && gcry_pk_verify(sig.get(), value.get(), publicKey.get()) == 0;
}

std::string hex(const unsigned char* bytes, size_t size)
{
    return sha256::hexOfBytes(bytes, size);
}

} // namespace ed25519
