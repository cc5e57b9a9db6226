// libkeravon-check: the issuer's program's side of a licence, over the device binding and the licence block
// the tool uses. Each call takes the one lock of the library for its whole length, looks the key up again
// (the key opened must still be the one attached), and wipes every word of the key it read before it returns.
#include "keravon/check.h"

#include "device/DeviceLibrary.hpp"
#include "engine/Ed25519.hpp"
#include "engine/Licence.hpp"
#include "engine/ProcessGuard.hpp"

#include "Version.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

struct krv_check_key {
    std::unique_ptr<DeviceLibrary> device;
    uint32_t productId = 0;
    uint32_t serial = 0;
};

namespace {

// The device library is called from one thread at a time, whichever key the call is for.
std::mutex& deviceLock()
{
    static std::mutex lock;
    return lock;
}

constexpr uint32_t kBlockWords = 16; // the device library moves memory 16 words at a time

int codeOfDevice(int32_t status)
{
    return status == KeyStatus::KeyNotFound ? KRV_CHECK_NO_KEY : KRV_CHECK_DEVICE_ERROR;
}

// The attached key's configuration, when it is still the key that was opened.
int lookUp(krv_check_key& key, KeyConfig& config)
{
    config = {};
    if (const int32_t status = key.device->readConfig(key.productId, 0, &config); status != KeyStatus::Ok)
        return codeOfDevice(status);
    return config.SerialNumber == key.serial ? KRV_CHECK_OK : KRV_CHECK_OTHER_KEY;
}

int codeOf(licence::Verdict v)
{
    switch (v) {
    case licence::Verdict::Valid:
        return KRV_CHECK_OK;
    case licence::Verdict::NoLicence:
        return KRV_CHECK_NO_LICENCE;
    case licence::Verdict::Damaged:
        return KRV_CHECK_DAMAGED;
    case licence::Verdict::Signature:
        return KRV_CHECK_SIGNATURE;
    case licence::Verdict::OtherSerial:
        return KRV_CHECK_OTHER_SERIAL;
    case licence::Verdict::OtherProduct:
        return KRV_CHECK_LICENCE_PRODUCT;
    case licence::Verdict::Expired:
        return KRV_CHECK_EXPIRED;
    }
    return KRV_CHECK_DAMAGED;
}

void fill(krv_licence& out, const licence::Found& found)
{
    const licence::Licence& l = *found.licence;
    out = {};
    out.serial = l.serial;
    out.product_id = l.productId;
    out.expires_day = l.expiresDay;
    out.features = l.features;
    out.seats = l.seats;
    out.word_count = static_cast<uint32_t>(l.words.size());
    std::memcpy(out.words, l.words.data(), l.words.size() * sizeof(uint32_t));
    out.address = found.address;
}

struct Text {
    const char* en;
    const char* de;
};

constexpr Text kTexts[] = {
    {"the check passed", "die Prüfung ist bestanden"},
    {"the key's device library cannot be loaded", "die Gerätebibliothek des Schlüssels lässt sich nicht laden"},
    {"no key is attached", "kein Schlüssel ist angeschlossen"},
    {"the key attached is of another product", "der angeschlossene Schlüssel gehört zu einem anderen Produkt"},
    {"the key attached is not the one asked for", "der angeschlossene Schlüssel ist nicht der verlangte"},
    {"the key holds no licence", "der Schlüssel enthält keine Lizenz"},
    {"the key's licence is damaged", "die Lizenz des Schlüssels ist beschädigt"},
    {"the licence's signature is not the issuer's: it was changed or made by someone else",
     "die Signatur der Lizenz ist nicht die des Herausgebers: sie wurde verändert oder von jemand anderem erstellt"},
    {"the licence was made for another key (another serial number)",
     "die Lizenz wurde für einen anderen Schlüssel erstellt (andere Seriennummer)"},
    {"the licence was made for another product ID", "die Lizenz wurde für eine andere Produkt-ID erstellt"},
    {"the licence has expired", "die Lizenz ist abgelaufen"},
    {"the key is not a genuine key of the product", "der Schlüssel ist kein echter Schlüssel des Produkts"},
    {"no uses are left on the key", "auf dem Schlüssel sind keine Nutzungen mehr übrig"},
    {"the key's device library reported an error", "die Gerätebibliothek des Schlüssels meldete einen Fehler"},
    {"a value given to the check library is not valid", "ein an die Prüfbibliothek übergebener Wert ist ungültig"},
};

} // namespace

extern "C" {

int KRV_CHECK_CALL krv_check_open(const char* library, uint32_t product_id, uint32_t serial, krv_check_key** key)
{
    if (!key)
        return KRV_CHECK_INVALID_ARGUMENT;
    *key = nullptr;
    if (product_id > 0xFFFF)
        return KRV_CHECK_INVALID_ARGUMENT;
    const std::lock_guard<std::mutex> hold(deviceLock());
    std::string error;
    auto opened = std::make_unique<krv_check_key>();
    opened->device = DeviceLibrary::bind(library && *library ? library : defaultLibraryName(), error);
    if (!opened->device)
        return KRV_CHECK_NO_LIBRARY;
    uint32_t attached = 0;
    if (const int32_t status = opened->device->readProductId(&attached); status != KeyStatus::Ok)
        return codeOfDevice(status);
    if (attached != product_id)
        return KRV_CHECK_OTHER_PRODUCT;
    KeyConfig config{};
    if (const int32_t status = opened->device->readConfig(product_id, 0, &config); status != KeyStatus::Ok)
        return codeOfDevice(status);
    if (serial != 0 && config.SerialNumber != serial)
        return KRV_CHECK_OTHER_KEY;
    opened->productId = product_id;
    opened->serial = config.SerialNumber;
    *key = opened.release();
    return KRV_CHECK_OK;
}

void KRV_CHECK_CALL krv_check_close(krv_check_key* key)
{
    const std::lock_guard<std::mutex> hold(deviceLock());
    delete key;
}

int KRV_CHECK_CALL krv_check_describe(krv_check_key* key, krv_key_info* info)
{
    if (!key || !info)
        return KRV_CHECK_INVALID_ARGUMENT;
    const std::lock_guard<std::mutex> hold(deviceLock());
    KeyConfig config{};
    if (const int code = lookUp(*key, config); code != KRV_CHECK_OK)
        return code;
    *info = {config.SerialNumber, key->productId, config.TypeCode, config.MemorySize, config.CounterCount};
    return KRV_CHECK_OK;
}

int KRV_CHECK_CALL krv_check_licence(krv_check_key* key, const unsigned char public_key[32], int64_t unix_time,
                                     krv_licence* licence)
{
    if (!key || !public_key || unix_time < 0)
        return KRV_CHECK_INVALID_ARGUMENT;
    const uint32_t day =
        unix_time == 0 ? licence::today() : static_cast<uint32_t>(std::min<int64_t>(unix_time / 86400, UINT32_MAX));
    ed25519::PublicKey issuer{};
    std::memcpy(issuer.data(), public_key, issuer.size());
    const std::lock_guard<std::mutex> hold(deviceLock());
    KeyConfig config{};
    if (const int code = lookUp(*key, config); code != KRV_CHECK_OK)
        return code;
    const uint32_t words = config.MemorySize / kBlockWords * kBlockWords;
    std::vector<uint32_t> memory(words, 0);
    const processguard::WipedAtExit<std::vector<uint32_t>> wipeMemory{memory};
    for (uint32_t at = 0; at < words; at += kBlockWords) {
        if (const int32_t status = key->device->readData(key->productId, static_cast<int32_t>(at),
                                                         static_cast<int32_t>(kBlockWords), memory.data() + at);
            status != KeyStatus::Ok)
            return codeOfDevice(status);
    }
    licence::Found found = licence::find(memory, issuer, key->serial, key->productId, day);
    const int code = codeOf(found.verdict);
    if (licence && (code == KRV_CHECK_OK || code == KRV_CHECK_EXPIRED))
        fill(*licence, found);
    if (found.licence)
        processguard::wipe(found.licence->words);
    return code;
}

int KRV_CHECK_CALL krv_check_genuine(krv_check_key* key, uint32_t slot, const uint32_t* table, size_t count)
{
    if (!key || !table || count == 0 || slot > 255)
        return KRV_CHECK_INVALID_ARGUMENT;
    uint64_t pick = 0;
    std::string error;
    if (!ed25519::randomBytes(&pick, sizeof pick, error))
        return KRV_CHECK_DEVICE_ERROR;
    const uint32_t* row = table + 4 * (pick % count);
    uint32_t block[2] = {row[0], row[1]};
    const std::lock_guard<std::mutex> hold(deviceLock());
    KeyConfig config{};
    int code = lookUp(*key, config);
    if (code == KRV_CHECK_OK) {
        const int32_t status = key->device->cryptLock(key->productId, static_cast<int32_t>(slot), 0, 1, block);
        code = status != KeyStatus::Ok                    ? codeOfDevice(status)
               : block[0] == row[2] && block[1] == row[3] ? KRV_CHECK_OK
                                                          : KRV_CHECK_NOT_GENUINE;
    }
    processguard::wipe(block);
    return code;
}

int KRV_CHECK_CALL krv_check_take_use(krv_check_key* key, uint32_t counter, uint32_t* left)
{
    if (!key || counter > 255)
        return KRV_CHECK_INVALID_ARGUMENT;
    const std::lock_guard<std::mutex> hold(deviceLock());
    KeyConfig config{};
    if (const int code = lookUp(*key, config); code != KRV_CHECK_OK)
        return code;
    if (counter >= config.CounterCount)
        return KRV_CHECK_INVALID_ARGUMENT;
    const auto n = static_cast<int32_t>(counter);
    uint32_t value = 0;
    if (const int32_t status = key->device->readCounter(key->productId, n, &value); status != KeyStatus::Ok)
        return codeOfDevice(status);
    if (value == 0)
        return KRV_CHECK_NO_USES_LEFT;
    if (const int32_t status = key->device->writeCounter(key->productId, n, value - 1); status != KeyStatus::Ok)
        return codeOfDevice(status);
    uint32_t readBack = 0;
    if (const int32_t status = key->device->readCounter(key->productId, n, &readBack); status != KeyStatus::Ok)
        return codeOfDevice(status);
    if (readBack != value - 1)
        return KRV_CHECK_DEVICE_ERROR;
    if (left)
        *left = readBack;
    return KRV_CHECK_OK;
}

const char* KRV_CHECK_CALL krv_check_text(int code, const char* language)
{
    static constexpr const char* kUnknown[2] = {"an unknown code", "ein unbekannter Code"};
    const bool german = language && (std::strcmp(language, "de") == 0 || std::strncmp(language, "de_", 3) == 0 ||
                                     std::strncmp(language, "de-", 3) == 0);
    if (code < 0 || static_cast<size_t>(code) >= std::size(kTexts))
        return kUnknown[german ? 1 : 0];
    return german ? kTexts[code].de : kTexts[code].en;
}

const char* KRV_CHECK_CALL krv_check_version(void)
{
    return krv::kVersion;
}

} // extern "C"
