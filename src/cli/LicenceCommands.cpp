#include "cli/LicenceCommands.hpp"
#include "cli/KeyCommands.hpp"
#include "common/IsoTime.hpp"

#include "common/Xtea.hpp"
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyFile.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Licence.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/Profile.hpp"
#include "platform/Platform.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

namespace cli {

using nlohmann::json;
using text::say;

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
    CLI::App* licence =
        app.add_subcommand("licence", say(KRV_TEXT("keravon", "Licences signed by the issuer (docs/licences.md)")));
    licence->require_subcommand(1);
    c->keygen = licence->add_subcommand("keygen",
                                        say(KRV_TEXT("keravon", "Make a new licence signing key and its public key")));
    c->keygen
        ->add_option("--out", c->out,
                     say(KRV_TEXT("keravon", "The new signing key (mode 0600); FILE.pub and FILE.pub.h beside it")))
        ->required()
        ->type_name("FILE");
    c->show = licence->add_subcommand(
        "show", say(KRV_TEXT("keravon", "The licence the attached key holds, verified with --public-key")));
    c->show
        ->add_option("--public-key", c->publicKey,
                     say(KRV_TEXT("keravon", "The issuer's public key (FILE.pub of keygen)")))
        ->type_name("FILE");
    c->table = licence->add_subcommand(
        "table",
        say(KRV_TEXT(
            "keravon",
            "Challenges and the answers of a genuine key, from a profile's slot key, for the issuer's program")));
    c->table->add_option("--profile", c->profile, say(KRV_TEXT("keravon", "The profile whose slot's key answers")))
        ->required()
        ->type_name("FILE");
    c->table->add_option("--slot", c->slot, say(KRV_TEXT("keravon", "That slot")))
        ->required()
        ->check(CLI::Range(0, 255).description(""));
    c->table->add_option("--count", c->count, say(KRV_TEXT("keravon", "How many pairs (default 64)")))
        ->check(CLI::Range(1, 100000).description(""));
    c->table
        ->add_option("-o,--output", c->output,
                     say(KRV_TEXT("keravon", "The new table: a C header for a name ending in .h, else JSON")))
        ->required()
        ->type_name("FILE");
    return c;
}

std::optional<int> LicenceCommands::runWithoutKey(const Output& said) const
{
    if (*keygen)
        return licenceKeygen(said, *this);
    if (*table)
        return licenceTable(said, *this);
    return std::nullopt;
}

std::optional<int> LicenceCommands::runWithKey(KeyDevice& device, const Output& said) const
{
    if (show->parsed())
        return licenceShow(device, said, *this);
    return std::nullopt;
}

int licenceTable(const Output& out, const LicenceCommands& o)
{
    const profile::Loaded loaded = profile::load(o.profile);
    if (!loaded.profile)
        return out.error(exitcode::kInvalidInput, loaded.error);
    const profile::Slot* slot = nullptr;
    for (const profile::Slot& s : loaded.profile->keySlots)
        slot = s.slot == o.slot ? &s : slot;
    if (!slot)
        return out.error(exitcode::kInvalidInput, say(KRV_TEXT("keravon", "%1: slot %2 is not one of its slots"),
                                                      {o.profile, std::to_string(o.slot)}));
    if (loaded.profile->authSlot == o.slot)
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "%1: slot %2 is its authSlot, where each key holds a key of its "
                                                 "own: no table answers for every key"),
                             {o.profile, std::to_string(o.slot)}));
    keyfile::Read read = keyfile::readFile(slot->keyFile);
    const processguard::WipedAtExit<std::optional<engine::Key>> wipe{read.key};
    if (!read.key)
        return out.error(exitcode::kInvalidInput, read.error);
    std::vector<uint32_t> challenges(static_cast<size_t>(o.count) * 2);
    std::string error;
    if (!ed25519::randomBytes(challenges.data(), challenges.size() * sizeof(uint32_t), error))
        return out.error(exitcode::kOutputFailed, error);
    const xtea::Key key = *read.key;
    json pairs = json::array();
    std::string rows;
    for (size_t i = 0; i < challenges.size(); i += 2) {
        const xtea::Block answer = xtea::encrypt({challenges[i], challenges[i + 1]}, key);
        pairs.push_back({challenges[i], challenges[i + 1], answer[0], answer[1]});
        char row[96];
        std::snprintf(row, sizeof row, "    {0x%08xu, 0x%08xu, 0x%08xu, 0x%08xu},\n", challenges[i], challenges[i + 1],
                      answer[0], answer[1]);
        rows += row;
    }
    const profile::Profile& p = *loaded.profile;
    const bool header = o.output.size() > 2 && o.output.compare(o.output.size() - 2, 2, ".h") == 0;
    const std::string text =
        header ? "/* Challenges and the answers of a genuine key of " + p.name + " (product ID " +
                     std::to_string(p.productId) + "), key slot " + std::to_string(o.slot) +
                     ": made by keravon licence table. Keep it secret: it is worth what its secrecy is. */\n"
                     "#define KERAVON_CHALLENGE_SLOT " +
                     std::to_string(o.slot) +
                     "\n"
                     "#define KERAVON_CHALLENGE_COUNT " +
                     std::to_string(o.count) +
                     "\n"
                     "static const unsigned int keravon_challenges[" +
                     std::to_string(o.count) + "][4] = { /* challenge word 0, word 1, answer word 0, word 1 */\n" +
                     rows + "};\n"
               : json{{"format", "keravon-challenges"}, {"version", 1},   {"profile", p.name},
                      {"productId", p.productId},       {"slot", o.slot}, {"pairs", pairs}}
                         .dump() +
                     "\n";
    if (error = platform::writeNewPrivateFile(o.output, text); !error.empty())
        return out.error(exitcode::kOutputFailed, error);
    return out.finish(
        json{{"table", o.output}, {"pairs", o.count}, {"slot", o.slot}},
        say(KRV_TEXT("keravon", "%1 challenges and the answers of key slot %2 of %3 are in %4 (mode 0600)"),
            {std::to_string(o.count), std::to_string(o.slot), p.name, o.output}) +
            "\n");
}

int licenceKeygen(const Output& out, const LicenceCommands& o)
{
    const std::string pub = o.out + ".pub";
    const std::string header = o.out + ".pub.h";
    for (const std::string& path : {o.out, pub, header}) {
        if (platform::exists(path))
            return out.error(
                exitcode::kRefused,
                say(KRV_TEXT("keravon", "%1: exists already; a new key is never written over a file"), {path}));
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
        return out.error(exitcode::kOutputFailed,
                         say(KRV_TEXT("keravon", "%1 (the signing key %2 was made)"), {error, o.out}));
    return out.finish(json{{"signingKey", o.out},
                           {"publicKey", ed25519::hex(*key)},
                           {"publicKeyFile", pub},
                           {"publicKeyHeader", header}},
                      say(KRV_TEXT("keravon", "a new licence signing key is in %1 (mode 0600); its public key %2 "
                                              "is in %3 and %4"),
                          {o.out, ed25519::hex(*key), pub, header}) +
                          "\n");
}

int licenceShow(KeyDevice& device, const Output& out, const LicenceCommands& o)
{
    std::string error;
    std::optional<ed25519::PublicKey> issuer;
    if (!o.publicKey.empty() && !(issuer = licence::readPublicKey(o.publicKey, error)))
        return out.error(exitcode::kInvalidInput, error);
    engine::Properties key;
    if (const int failed = openKey(device, out, key, true); failed != 0)
        return failed;
    const uint32_t words = keylogic::wholeBlockWords(key.config.MemorySize);
    std::vector<uint32_t> memory(words);
    const engine::Transfer read = engine::readMemory(device, key.productId, words, memory.data());
    if (!read.ok())
        return out.deviceError(read.code, say(KRV_TEXT("keravon", "reading the memory")));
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
            {"productId", l.productId}, {"expires", l.expiresDay ? isotime::dayText(l.expiresDay) : std::string()},
            {"features", l.features},   {"seats", l.seats},
            {"words", l.words}};
        text = say(KRV_TEXT("keravon", "licence at word %1: serial %2, product ID %3, %4, features %5, seats %6"),
                   {std::to_string(found.address), out.serial(l.serial), out.number(l.productId),
                    l.expiresDay ? say(KRV_TEXT("keravon", "until %1"), {isotime::dayText(l.expiresDay)})
                                 : say(KRV_TEXT("keravon", "without end")),
                    out.number(l.features), std::to_string(l.seats)}) +
               "\n";
    }
    if (found.verdict != licence::Verdict::Valid)
        return out.error(exitcode::kRefused,
                         (text.empty() ? std::string() : text.substr(0, text.size() - 1) + "; ") +
                             say(KRV_TEXT("keravon", "the key with serial %1 holds no valid licence: %2"),
                                 {out.serial(key.config.SerialNumber), say(licence::verdictWord(found.verdict))}),
                         result);
    return out.finish(result,
                      text +
                          (issuer ? say(KRV_TEXT("keravon", "the issuer's signature verifies: the licence is valid for "
                                                            "this key"))
                                  : say(KRV_TEXT("keravon", "the signature was not checked (give --public-key)"))) +
                          "\n");
}

} // namespace cli
