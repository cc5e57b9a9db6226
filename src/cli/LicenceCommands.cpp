#include "cli/LicenceCommands.hpp"

#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Licence.hpp"
#include "platform/Platform.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace cli {

using nlohmann::json;

namespace {

std::string cArray(const ed25519::PublicKey& key)
{
    std::string text = "/* The issuer's licence public key (Ed25519), made by keravon licence keygen. */\n"
                       "static const unsigned char keravon_licence_public_key[32] = {";
    for (size_t i = 0; i < key.size(); ++i)
        text += std::string(i % 8 ? " " : "\n    ") + "0x" + ed25519::hex(&key[i], 1) + ",";
    return text + "\n};\n";
}

} // namespace

std::unique_ptr<LicenceCommands> addLicenceCommands(CLI::App& app)
{
    auto c = std::make_unique<LicenceCommands>();
    CLI::App* licence = app.add_subcommand("licence", "Licences signed by the issuer (docs/licences.md)");
    licence->require_subcommand(1);
    c->keygen = licence->add_subcommand("keygen", "Make a new licence signing key and its public key");
    c->keygen->add_option("--out", c->out, "The new signing key (mode 0600); FILE.pub and FILE.pub.h beside it")
        ->required()
        ->type_name("FILE");
    c->show = licence->add_subcommand("show", "The licence the attached key holds, verified with --public-key");
    c->show->add_option("--public-key", c->publicKey, "The issuer's public key (FILE.pub of keygen)")
        ->type_name("FILE");
    return c;
}

int licenceKeygen(const Output& out, const LicenceCommands& o)
{
    const std::string pub = o.out + ".pub";
    const std::string header = o.out + ".pub.h";
    for (const std::string& path : {o.out, pub, header}) {
        if (platform::exists(path))
            return out.error(exitcode::kRefused, path + ": exists already; a new key is never written over a file");
    }
    std::string error;
    const std::optional<ed25519::Seed> seed = ed25519::newSeed(error);
    const std::optional<ed25519::PublicKey> key = seed ? ed25519::publicKeyOf(*seed, error) : std::nullopt;
    if (!key)
        return out.error(exitcode::kOutputFailed, error);
    const std::string secret =
        "# keravon licence signing key (Ed25519): it stays on the issuer's machine\n" + ed25519::hex(*seed) + "\n";
    if (error = platform::writeNewPrivateFile(o.out, secret); !error.empty())
        return out.error(exitcode::kOutputFailed, error);
    // The public key is for anybody: files of the usual mode, made new (none was there, as looked above).
    if (error = platform::replaceFile(pub, ed25519::hex(*key) + "\n"); error.empty())
        error = platform::replaceFile(header, cArray(*key));
    if (!error.empty())
        return out.error(exitcode::kOutputFailed, error + " (the signing key " + o.out + " was made)");
    return out.finish(json{{"signingKey", o.out},
                           {"publicKey", ed25519::hex(*key)},
                           {"publicKeyFile", pub},
                           {"publicKeyHeader", header}},
                      "a new licence signing key is in " + o.out + " (mode 0600); its public key " +
                          ed25519::hex(*key) + " is in " + pub + " and " + header + "\n");
}

int licenceShow(KeyDevice& device, const Output& out, const LicenceCommands& o)
{
    std::string error;
    std::optional<ed25519::PublicKey> issuer;
    if (!o.publicKey.empty() && !(issuer = licence::readPublicKey(o.publicKey, error)))
        return out.error(exitcode::kInvalidInput, error);
    const engine::Properties key = engine::readProperties(device);
    if (!key.ok())
        return out.deviceError(key.code, key.lookedUp ? "reading the configuration" : "looking up the key");
    if (const int other = out.otherThanExpected(key.config.SerialNumber); other != 0)
        return other;
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    std::vector<uint32_t> memory(words);
    const engine::Transfer read = engine::readMemory(device, key.productId, words, memory.data());
    if (!read.ok())
        return out.deviceError(read.code, "reading the memory");
    const licence::Found found =
        licence::find(memory, issuer, key.config.SerialNumber, key.productId, licence::today());
    json result = {{"serial", key.config.SerialNumber},
                   {"verdict", licence::verdictWord(found.verdict)},
                   {"signatureChecked", issuer.has_value()}};
    std::string text;
    if (found.licence) {
        const licence::Licence& l = *found.licence;
        result["licence"] = {
            {"address", found.address}, {"serial", l.serial},
            {"productId", l.productId}, {"expires", l.expiresDay ? licence::dayText(l.expiresDay) : std::string()},
            {"features", l.features},   {"seats", l.seats},
            {"words", l.words}};
        text = "licence at word " + std::to_string(found.address) + ": serial " + out.serial(l.serial) +
               ", product ID " + out.number(l.productId) + ", " +
               (l.expiresDay ? "until " + licence::dayText(l.expiresDay) : std::string("without end")) + ", features " +
               out.number(l.features) + ", seats " + std::to_string(l.seats) + "\n";
    }
    if (found.verdict != licence::Verdict::Valid)
        return out.error(exitcode::kRefused,
                         (text.empty() ? std::string() : text.substr(0, text.size() - 1) + "; ") +
                             "the key with serial " + out.serial(key.config.SerialNumber) +
                             " holds no valid licence: " + licence::verdictWord(found.verdict),
                         result);
    return out.finish(result, text + (issuer ? "the issuer's signature verifies: the licence is valid for this key\n"
                                             : "the signature was not checked (give --public-key)\n"));
}

} // namespace cli
