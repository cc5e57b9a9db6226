// The issuer's side of field updates, over the record's rows of a key: what the key holds by the record, what
// an update is to give it (a new profile, words, counters, a product ID, its licence signed again), the key
// that makes its MAC, and a receipt checked against the update it answers. Nothing here reads options or
// prints: the command line gives the texts it was given and a reader of its numbers.
#pragma once

#include "engine/Engine.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/Profile.hpp"
#include "provision/Record.hpp"
#include "update/FieldUpdate.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace update {

// Why the issuer's command is refused: its exit code and what to say.
struct Refusal {
    int code = 0;
    std::string message;
};

// Reads a number as the command line takes it (decimal or hexadecimal), at most `maximum`; nullopt for none.
using NumberReader = std::function<std::optional<uint64_t>(const std::string& text, uint64_t maximum)>;

// What an update is asked to change, as it was given ("" and empty lists for nothing asked).
struct Asked {
    std::string profile;                  // the profile's path, as the issuer named it
    std::string to;                       // a new profile: the key gets what it gives
    std::vector<std::string> setWords;    // ADDRESS=VALUE
    std::vector<std::string> setCounters; // N=VALUE
    std::string productId;
    std::string licenceExpires; // YYYY-MM-DD or "never"
    std::string licenceFeatures;
    std::string licenceSeats;
};

// The profile a key was issued with and its authentication slot's key words, wiped when it ends.
class Issuer {
public:
    explicit Issuer(const std::string& profilePath);
    Issuer(const Issuer&) = delete;
    Issuer& operator=(const Issuer&) = delete;
    // nullptr when the profile cannot be used; refusal() says why.
    const profile::Profile* profile() const { return m_profile ? &*m_profile : nullptr; }
    const Refusal& refusal() const { return m_refusal; }
    // The key that makes and checks the MACs of the updates and receipts of the key `issued` (its issued row):
    // the key's own in the authentication slot, derived from the master key file and its serial, as the
    // record's check value of the slot says; for a key issued before keys had their own, the master key
    // itself, with `shared` set (any key of the product can make its MACs). Refused when the record's check
    // value is neither's. The caller wipes the key.
    std::optional<engine::Key> macKeyFor(const provision::Row& issued, bool& shared, Refusal& refusal) const;

private:
    engine::Key m_key{};
    processguard::WipedAtExit<engine::Key> m_wipe{m_key};
    Refusal m_refusal;
    std::optional<profile::Profile> m_profile;
};

// A row's detail, or an empty object.
nlohmann::json detailOf(const provision::Row& row);
// The number of the update a row names (0 when it names none).
uint32_t updateNumberOf(const provision::Row& row);
// The last of the rows of the profile whose result is one of `results`.
const provision::Row* lastOf(const std::vector<provision::Row>& rows, const std::string& profile,
                             std::initializer_list<const char*> results);

// An update made ready for the key of `serial` from its rows: the update (numbered after the key's last,
// unsigned) and the update-made row that records it; `key` gets its MAC key (the caller wipes it), `warning`
// what the issuer must be told (a key that holds the product's shared update key). `serialText` and `where`
// are the serial and the record as messages show them.
struct Ready {
    Update update;
    provision::Row row;
    std::string warning;
};
std::optional<Ready> ready(const Issuer& issuer, uint32_t serial, const std::vector<provision::Row>& rows,
                           const Asked& asked, const NumberReader& number, const std::string& validUntil,
                           const std::string& station, const std::string& serialText, const std::string& where,
                           std::optional<engine::Key>& key, Refusal& refusal);

// A receipt against the key's rows: refused (the MAC is not the key's, no such update was made), its update's
// receipt recorded already (`recorded` its row), or the updated row to record.
struct Received {
    std::optional<provision::Row> row; // to record
    int64_t recorded = 0;              // the row that records it already
};
std::optional<Received> received(const Issuer& issuer, const Receipt& r, const std::vector<provision::Row>& rows,
                                 const std::string& file, const std::string& station, const std::string& serialText,
                                 const std::string& where, Refusal& refusal);

} // namespace update
