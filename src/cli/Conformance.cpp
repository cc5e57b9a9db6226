// The conformance checks, in the order a device is exercised: lookup, configuration, reads and their range
// checks, the cipher, then (destructive only) writes, their range checks and the product-ID move.
#include "cli/Conformance.hpp"

#include "engine/Engine.hpp"
#include "text/Speech.hpp"

#include <algorithm>
#include <array>
#include <functional>

namespace conformance {

using text::say;

namespace {

constexpr int32_t kBlock = 16;

class Runner {
public:
    std::vector<Check> checks;

    void pass(const std::string& name) { checks.push_back({name, Verdict::Passed, {}}); }
    void fail(const std::string& name, const std::string& detail) { checks.push_back({name, Verdict::Failed, detail}); }
    void skip(const std::string& name, const std::string& why) { checks.push_back({name, Verdict::Skipped, why}); }

    // A call must answer `expected`.
    void code(const std::string& name, KeyStatus expected, int32_t answered)
    {
        if (answered == expected)
            pass(name);
        else
            fail(name, say(KRV_TEXT("keravon", "answered %1, expected %2"),
                           {std::to_string(answered), std::to_string(statusCode(expected))}));
    }
    void truth(const std::string& name, bool ok, const std::string& detail) { ok ? pass(name) : fail(name, detail); }
};

std::string words(const uint32_t* w, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += (i ? " " : "") + std::to_string(w[i]);
    return out;
}

uint32_t foreignId(uint32_t productId)
{
    return productId ^ 0x5A5Au;
}

void readChecks(Runner& r, KeyDevice& d, uint32_t pid, const KeyConfig& c)
{
    uint32_t buf[kBlock] = {};
    uint32_t value = 0;
    const bool model1 = c.TypeCode == 1;
    KeyConfig other{};
    r.code("read-config-selector-1", KeyStatus::InvalidParameter, d.readConfig(pid, 1, &other));
    if (model1) {
        r.code("model-1-read-data", KeyStatus::NotSupported, d.readData(pid, 0, kBlock, buf));
        r.code("model-1-read-counter", KeyStatus::NotSupported, d.readCounter(pid, 0, &value));
        return;
    }
    const std::string model = say(KRV_TEXT("keravon", "the attached key is model %1"), {std::to_string(c.TypeCode)});
    r.skip("model-1-read-data", model);
    r.skip("model-1-read-counter", model);

    r.code("read-data-foreign-product-id", KeyStatus::KeyNotFound, d.readData(foreignId(pid), 0, kBlock, buf));
    const int32_t blocks = static_cast<int32_t>(c.MemorySize / kBlock);
    int32_t failedBlock = -1;
    int32_t failedCode = 0;
    for (int32_t b = 0; b < blocks && failedBlock < 0; ++b) {
        if (const int32_t code = d.readData(pid, b * kBlock, kBlock, buf); code != KeyStatus::Ok) {
            failedBlock = b;
            failedCode = code;
        }
    }
    r.truth("read-data-every-block", failedBlock < 0,
            say(KRV_TEXT("keravon", "block at word %1 answered %2"),
                {std::to_string(failedBlock * kBlock), std::to_string(failedCode)}));
    r.code("read-data-range-address-negative", KeyStatus::InvalidParameter, d.readData(pid, -kBlock, kBlock, buf));
    r.code("read-data-range-address-past-end", KeyStatus::InvalidParameter,
           d.readData(pid, static_cast<int32_t>(c.MemorySize), kBlock, buf));
    r.code("read-data-range-count-zero", KeyStatus::InvalidParameter, d.readData(pid, 0, 0, buf));
    if (c.MemorySize >= kBlock)
        r.code("read-data-range-block-crosses-end", KeyStatus::InvalidParameter,
               d.readData(pid, static_cast<int32_t>(c.MemorySize) - kBlock / 2, kBlock, buf));

    int32_t failedCounter = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(c.CounterCount) && failedCounter < 0; ++i) {
        if (const int32_t code = d.readCounter(pid, i, &value); code != KeyStatus::Ok) {
            failedCounter = i;
            failedCode = code;
        }
    }
    r.truth("read-counter-every-counter", failedCounter < 0,
            say(KRV_TEXT("keravon", "counter %1 answered %2"),
                {std::to_string(failedCounter), std::to_string(failedCode)}));
    r.code("read-counter-foreign-product-id", KeyStatus::KeyNotFound, d.readCounter(foreignId(pid), 0, &value));
    r.code("read-counter-range-negative", KeyStatus::InvalidParameter, d.readCounter(pid, -1, &value));
    r.code("read-counter-range-past-end", KeyStatus::InvalidParameter,
           d.readCounter(pid, static_cast<int32_t>(c.CounterCount), &value));
}

void cipherChecks(Runner& r, KeyDevice& d, uint32_t pid, const KeyConfig& c)
{
    uint32_t block[4] = {0x01234567, 0x89ABCDEF, 0, 0};
    r.code("cipher-range-slot-past-end", KeyStatus::InvalidParameter,
           d.cryptLock(pid, static_cast<int32_t>(c.KeySlotCount), 0, 1, block));
    r.code("cipher-range-slot-negative", KeyStatus::InvalidParameter, d.cryptLock(pid, -1, 0, 1, block));
    if (c.KeySlotCount == 0) {
        for (const char* name :
             {"cipher-range-direction", "cipher-range-block-count-zero", "cipher-round-trip", "cipher-block-count"})
            r.skip(name, say(KRV_TEXT("keravon", "the key has no key slot")));
        return;
    }
    r.code("cipher-range-direction", KeyStatus::InvalidParameter, d.cryptLock(pid, 0, 2, 1, block));
    r.code("cipher-range-block-count-zero", KeyStatus::InvalidParameter, d.cryptLock(pid, 0, 0, 0, block));
    r.code("cipher-foreign-product-id", KeyStatus::KeyNotFound, d.cryptLock(foreignId(pid), 0, 0, 1, block));

    const uint32_t plain[2] = {0x01234567, 0x89ABCDEF};
    uint32_t b[2] = {plain[0], plain[1]};
    const int32_t enc = d.cryptLock(pid, 0, 0, 1, b);
    const uint32_t cipher[2] = {b[0], b[1]};
    const int32_t dec = enc == KeyStatus::Ok ? d.cryptLock(pid, 0, 1, 1, b) : enc;
    r.truth("cipher-round-trip", enc == KeyStatus::Ok && dec == KeyStatus::Ok && b[0] == plain[0] && b[1] == plain[1],
            say(KRV_TEXT("keravon", "encrypt answered %1, decrypt %2, block came back as %3"),
                {std::to_string(enc), std::to_string(dec), words(b, 2)}));

    // Two blocks in one call are two blocks: each as if encrypted alone.
    uint32_t two[4] = {plain[0], plain[1], plain[1], plain[0]};
    uint32_t second[2] = {plain[1], plain[0]};
    const int32_t both = d.cryptLock(pid, 0, 0, 2, two);
    const int32_t alone = d.cryptLock(pid, 0, 0, 1, second);
    r.truth("cipher-block-count",
            both == KeyStatus::Ok && alone == KeyStatus::Ok && two[0] == cipher[0] && two[1] == cipher[1] &&
                two[2] == second[0] && two[3] == second[1],
            say(KRV_TEXT("keravon", "two blocks in one call answered %1 and gave %2; one by one: %3 %4"),
                {std::to_string(both), words(two, 4), words(cipher, 2), words(second, 2)}));
}

struct Saved {
    bool memory = false;
    std::array<uint32_t, kBlock> block{};
    bool counter = false;
    uint32_t counterValue = 0;
};

void writeChecks(Runner& r, KeyDevice& d, uint32_t pid, const KeyConfig& c, Saved& saved)
{
    uint32_t buf[kBlock] = {};
    if (c.TypeCode == 1) {
        r.code("model-1-write-data", KeyStatus::NotSupported, d.writeData(pid, 0, kBlock, buf));
        r.code("model-1-write-counter", KeyStatus::NotSupported, d.writeCounter(pid, 0, 0));
        return;
    }
    if (c.MemorySize >= kBlock && d.readData(pid, 0, kBlock, saved.block.data()) == KeyStatus::Ok) {
        saved.memory = true;
        uint32_t pattern[kBlock];
        for (uint32_t i = 0; i < kBlock; ++i)
            pattern[i] = ~saved.block[i] ^ (0x9E3779B9u * (i + 1));
        const int32_t written = d.writeData(pid, 0, kBlock, pattern);
        uint32_t back[kBlock] = {};
        const int32_t read = d.readData(pid, 0, kBlock, back);
        r.truth(
            "write-data-read-back",
            written == KeyStatus::Ok && read == KeyStatus::Ok && std::equal(back, back + kBlock, pattern),
            say(std::equal(back, back + kBlock, pattern)
                    ? KRV_TEXT("keravon", "write answered %1, read %2")
                    : KRV_TEXT("keravon", "write answered %1, read %2, the words read back differ from those written"),
                {std::to_string(written), std::to_string(read)}));
    } else {
        r.skip("write-data-read-back", say(KRV_TEXT("keravon", "the first block cannot be read to be saved")));
    }
    r.code("write-data-range-address-negative", KeyStatus::InvalidParameter, d.writeData(pid, -kBlock, kBlock, buf));
    r.code("write-data-range-address-past-end", KeyStatus::InvalidParameter,
           d.writeData(pid, static_cast<int32_t>(c.MemorySize), kBlock, buf));
    r.code("write-data-foreign-product-id", KeyStatus::KeyNotFound, d.writeData(foreignId(pid), 0, kBlock, buf));

    if (c.CounterCount > 0 && d.readCounter(pid, 0, &saved.counterValue) == KeyStatus::Ok) {
        saved.counter = true;
        const uint32_t value = ~saved.counterValue;
        const int32_t written = d.writeCounter(pid, 0, value);
        uint32_t back = 0;
        const int32_t read = d.readCounter(pid, 0, &back);
        r.truth("write-counter-read-back", written == KeyStatus::Ok && read == KeyStatus::Ok && back == value,
                say(KRV_TEXT("keravon", "write answered %1, read %2, read back %3 for %4"),
                    {std::to_string(written), std::to_string(read), std::to_string(back), std::to_string(value)}));
    } else {
        r.skip("write-counter-read-back", say(KRV_TEXT("keravon", "counter 0 cannot be read to be saved")));
    }
    r.code("write-counter-range-past-end", KeyStatus::InvalidParameter,
           d.writeCounter(pid, static_cast<int32_t>(c.CounterCount), 0));
    r.code("write-counter-range-negative", KeyStatus::InvalidParameter, d.writeCounter(pid, -1, 0));
}

void productIdChecks(Runner& r, KeyDevice& d, uint32_t pid)
{
    r.code("write-product-id-range", KeyStatus::InvalidParameter, d.writeProductId(pid, 65536));
    uint32_t after = 0;
    if (d.readProductId(&after) != KeyStatus::Ok || after != pid) {
        r.fail("write-product-id-moves-the-key",
               say(KRV_TEXT("keravon", "the refused product ID changed the key to %1"), {std::to_string(after)}));
        return;
    }
    const uint32_t moved = foreignId(pid) & 0xFFFFu;
    const int32_t written = d.writeProductId(pid, moved);
    uint32_t found = 0;
    const int32_t lookup = d.readProductId(&found);
    KeyConfig config{};
    const int32_t oldId = d.readConfig(pid, 0, &config);
    r.truth("write-product-id-moves-the-key",
            written == KeyStatus::Ok && lookup == KeyStatus::Ok && found == moved && oldId == KeyStatus::KeyNotFound,
            say(KRV_TEXT("keravon", "write answered %1; the lookup then found %2 (expected %3); the old ID answered %4 "
                                    "(expected 1)"),
                {std::to_string(written), std::to_string(found), std::to_string(moved), std::to_string(oldId)}));
    if (lookup == KeyStatus::Ok && found != pid)
        d.writeProductId(found, pid);
}

void keyChecks(Runner& r, KeyDevice& d, uint32_t pid, const KeyConfig& c, const Options& o)
{
    const uint32_t key[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    r.code("write-key-range-slot-past-end", KeyStatus::InvalidParameter,
           d.writeKey(pid, static_cast<int32_t>(c.KeySlotCount), key));
    if (!o.slot) {
        r.skip("write-key-changes-the-cipher",
               say(KRV_TEXT("keravon", "no --slot names a key slot that may be overwritten")));
        return;
    }
    if (*o.slot < 0 || static_cast<uint32_t>(*o.slot) >= c.KeySlotCount) {
        r.fail("write-key-changes-the-cipher",
               say(KRV_TEXT("keravon", "slot %1 is not a slot of this key"), {std::to_string(*o.slot)}));
        return;
    }
    const uint32_t other[4] = {0x55555555, 0x66666666, 0x77777777, 0x88888888};
    uint32_t a[2] = {0, 0};
    uint32_t b[2] = {0, 0};
    const int32_t w1 = d.writeKey(pid, *o.slot, key);
    const int32_t e1 = d.cryptLock(pid, *o.slot, 0, 1, a);
    const int32_t w2 = d.writeKey(pid, *o.slot, other);
    const int32_t e2 = d.cryptLock(pid, *o.slot, 0, 1, b);
    r.truth("write-key-changes-the-cipher",
            w1 == KeyStatus::Ok && e1 == KeyStatus::Ok && w2 == KeyStatus::Ok && e2 == KeyStatus::Ok &&
                (a[0] != b[0] || a[1] != b[1]),
            say(KRV_TEXT("keravon", "two different keys gave %1 and %2 (codes %3 %4 %5 %6)"),
                {words(a, 2), words(b, 2), std::to_string(w1), std::to_string(e1), std::to_string(w2),
                 std::to_string(e2)}));
}

void restore(Runner& r, KeyDevice& d, const Saved& saved)
{
    uint32_t pid = 0;
    if (d.readProductId(&pid) != KeyStatus::Ok) {
        r.fail("restore", say(KRV_TEXT("keravon", "the key cannot be found to put back what was changed")));
        return;
    }
    bool ok = true;
    if (saved.memory)
        ok = d.writeData(pid, 0, kBlock, saved.block.data()) == KeyStatus::Ok && ok;
    if (saved.counter)
        ok = d.writeCounter(pid, 0, saved.counterValue) == KeyStatus::Ok && ok;
    r.truth("restore", ok, say(KRV_TEXT("keravon", "what was changed could not all be put back")));
}

} // namespace

const char* verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed:
        return KRV_TEXT("keravon", "passed");
    case Verdict::Failed:
        return KRV_TEXT("keravon", "failed");
    default:
        return KRV_TEXT("keravon", "skipped");
    }
}

std::vector<Check> run(KeyDevice& d, const Options& o)
{
    Runner r;
    uint32_t pid = 0;
    const int32_t lookup = d.readProductId(&pid);
    if (lookup == KeyStatus::KeyNotFound) {
        // With no key attached only the no-key codes can be checked.
        KeyConfig config{};
        r.code("no-key-lookup", KeyStatus::KeyNotFound, lookup);
        r.code("no-key-read-config", KeyStatus::KeyNotFound, d.readConfig(0, 0, &config));
        r.skip("key-checks", say(KRV_TEXT("keravon", "no key is attached")));
        return r.checks;
    }
    r.code("lookup", KeyStatus::Ok, lookup);
    if (lookup != KeyStatus::Ok)
        return r.checks;
    KeyConfig c{};
    const int32_t config = d.readConfig(pid, 0, &c);
    r.code("read-config", KeyStatus::Ok, config);
    if (config != KeyStatus::Ok)
        return r.checks;
    KeyConfig none{};
    r.code("read-config-foreign-product-id", KeyStatus::KeyNotFound, d.readConfig(foreignId(pid), 0, &none));
    readChecks(r, d, pid, c);
    cipherChecks(r, d, pid, c);
    if (!o.destructive) {
        r.skip("writes", say(KRV_TEXT("keravon", "read-only run (--destructive writes and puts back)")));
        return r.checks;
    }
    const uint32_t serial = o.serial.value_or(c.SerialNumber);
    // Whether the key written is still the one attached; when it is not, the run stops with what it changed.
    const auto same = [&](const std::string& before, const std::string& changed) {
        const engine::Properties now = engine::attachedNow(d, pid);
        if (now.ok() && now.config.SerialNumber == serial)
            return true;
        r.fail(kSameKey, now.ok()
                             ? say(KRV_TEXT("keravon", "the attached key has serial %1, not %2: stopped before %3; %4"),
                                   {std::to_string(now.config.SerialNumber), std::to_string(serial), before, changed})
                             : say(KRV_TEXT("keravon", "the key with serial %1 is not attached: stopped before %2; %3"),
                                   {std::to_string(serial), before, changed}));
        return false;
    };
    if (!same(say(KRV_TEXT("keravon", "the writes")), say(KRV_TEXT("keravon", "nothing was written"))))
        return r.checks;
    Saved saved;
    writeChecks(r, d, pid, c, saved);
    const std::string changed = say(KRV_TEXT("keravon", "the key with serial %1 or the key now attached may hold test "
                                                        "words in block 0, counter 0 or its product ID"),
                                    {std::to_string(serial)});
    if (!same(say(KRV_TEXT("keravon", "the product ID checks")), changed))
        return r.checks;
    productIdChecks(r, d, pid);
    if (!same(say(KRV_TEXT("keravon", "the key slot checks")), changed))
        return r.checks;
    keyChecks(r, d, pid, c, o);
    if (!same(say(KRV_TEXT("keravon", "putting back what was changed")),
              o.slot ? say(KRV_TEXT("keravon", "%1 or test keys in slot %2"), {changed, std::to_string(*o.slot)})
                     : changed))
        return r.checks;
    restore(r, d, saved);
    if (same(say(KRV_TEXT("keravon", "the end of the run")),
             say(KRV_TEXT("keravon", "what was put back may have reached the key now attached"))))
        r.pass(kSameKey);
    return r.checks;
}

} // namespace conformance
