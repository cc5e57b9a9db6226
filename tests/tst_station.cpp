// The provisioning library in process: every profile shape against a key held in memory, a fault at each
// step, the exact calls made, what the key then holds and what the record says; and a key pulled out (or
// swapped for another) at every single call of its programming, with the record holding the station or not.
#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/ImageFile.hpp"
#include "engine/Profile.hpp"
#include "engine/Sha256.hpp"
#include "engine/UpdateKey.hpp"
#include "provision/JobFile.hpp"
#include "provision/Line.hpp"
#include "provision/Station.hpp"
#include "support/MemoryRecord.hpp"
#include "support/TrayDevice.hpp"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <map>
#include <optional>

#include <cryptopp/hex.h>
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

Q_DECLARE_METATYPE(provision::LineAlarms)

namespace {

// A result's word, as the record and the log keep it.
std::string word(const provision::Result& r)
{
    return provision::outcomeWord(r.outcome);
}

provision::Outcome outcomeOf(const std::string& word)
{
    using provision::Outcome;
    for (const Outcome o :
         {Outcome::Issued, Outcome::Failed, Outcome::Refused, Outcome::Interrupted, Outcome::DryRun}) {
        if (word == provision::outcomeWord(o))
            return o;
    }
    qFatal("no outcome %s", word.c_str());
}

const engine::Key kSlotKey = {0x11111111, 2, 3, 4};

keysim::KeyState blankKey(uint32_t serial)
{
    keysim::KeyState key = keysim::defaultKey();
    key.config.SerialNumber = serial;
    key.config.MemorySize = 32;
    key.config.CounterCount = 4;
    key.config.KeySlotCount = 4;
    key.memory.assign(32, 0);
    key.counters.assign(4, 0);
    key.keySlots.assign(4, {0, 0, 0, 0});
    key.productId = 4660;
    return key;
}

// A key that already holds words of its own: a profile of fields only must keep them.
keysim::KeyState usedKey(uint32_t serial)
{
    keysim::KeyState key = blankKey(serial);
    key.memory[0] = 0xAAAA;
    key.memory[1] = 0xBBBB;
    key.memory[31] = 0xCCCC;
    return key;
}

// The check value the slot key gives, worked out on a key of its own.
uint32_t slotKeyCheck()
{
    TrayDevice scratch;
    scratch.keys = {blankKey(1)};
    if (engine::writeKey(scratch, 4660, 1, kSlotKey) != 0)
        qFatal("the scratch key takes no key");
    return engine::checkValue(scratch, 4660, 1).value;
}

QByteArray words32()
{
    QByteArray words;
    for (int i = 0; i < 32; ++i)
        words += (i ? ", " : "") + QByteArray::number(i + 100);
    return words;
}

const QByteArray kRest = R"(, "counters": [5, 6, 7], "slots": [{"slot": 1, "keyFile": "slot.key"CHECK}]})";
const QByteArray kFields =
    R"("fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1000}])";

QByteArray profileText(const QByteArray& memoryAndFields, const QByteArray& check = {})
{
    QByteArray rest = kRest;
    rest.replace("CHECK", check.isEmpty() ? QByteArray() : ", \"checkValue\": \"" + check + "\"");
    return R"({"format": "keravon-profile", "version": 1, "name": "P", "productId": 4661, )" + memoryAndFields + rest;
}

struct Bench {
    QTemporaryDir dir;
    provision::Job job;
    provision::Hooks hooks;
    MemoryRecord record;
    TrayDevice device;

    bool load(const QByteArray& profile)
    {
        QFile image(dir.filePath("base.csv"));
        QByteArray csv = "address,value\n";
        for (int i = 0; i < 32; ++i)
            csv += QByteArray::number(i) + "," + QByteArray::number(i + 100) + "\n";
        QFile file(dir.filePath("profile.json"));
        if (!image.open(QIODevice::WriteOnly) || image.write(csv) != csv.size() || !file.open(QIODevice::WriteOnly) ||
            file.write(profile) != profile.size())
            return false;
        image.close();
        file.close();
        const profile::Loaded loaded = profile::load(dir.filePath("profile.json").toStdString());
        if (!loaded.profile) {
            qWarning("%s", loaded.error.c_str());
            return false;
        }
        job.profile = *loaded.profile;
        job.keys.assign(job.profile.keySlots.size(), kSlotKey);
        job.profilePath = "profile.json";
        job.profileSha256 = sha256::hex(job.profile.text);
        job.stationName = "test";
        hooks.confirm = [](const std::string&) { return 0; };
        return true;
    }

    provision::Result program()
    {
        const engine::Properties key = engine::readProperties(device);
        device.log.clear();
        return provision::programKey(device, record, job, hooks, key);
    }
};

// Whether a key holds anything a station writes: words, counters, slot keys, another product ID.
bool touched(const keysim::KeyState& now, const keysim::KeyState& before)
{
    return now.memory != before.memory || now.counters != before.counters || now.keySlots != before.keySlots ||
           now.productId != before.productId;
}

} // namespace

class TestStation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The record's digests agree with an independent SHA-256 at every length around the block edges.
    void digestsAgreeWithCryptoPP()
    {
        QCOMPARE(sha256::hex("abc"), std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        for (size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000}) {
            std::string bytes;
            for (size_t i = 0; i < length; ++i)
                bytes += static_cast<char>((i * 37 + 11) & 0xFF);
            std::string expected;
            CryptoPP::SHA256 hash;
            CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
            hash.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
            CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(expected), false);
            encoder.Put(digest, sizeof digest);
            encoder.MessageEnd();
            QCOMPARE(sha256::hex(bytes), expected);
        }
        // Words go in little-endian.
        QCOMPARE(sha256::hexOfWords({0x00636261}), sha256::hex(std::string("abc\0", 4)));
    }

    // HMAC-SHA-256 on RFC 4231's vectors, and a key's own update key as Crypto++ derives it from the master key:
    // the first 16 bytes of HMAC-SHA-256 under the master's bytes of "keravon-update-key 1" and the serial.
    void keysAreDerivedAsCryptoPPDerivesThem()
    {
        const auto hexOf = [](const sha256::Digest& d) {
            return QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size())).toHex();
        };
        QCOMPARE(hexOf(sha256::hmac(std::string(20, '\x0b'), "Hi There")),
                 QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
        QCOMPARE(hexOf(sha256::hmac("Jefe", "what do ya want for nothing?")),
                 QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
        const engine::Key master = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
        for (uint32_t serial : {0u, 9001u, 9002u, 0xFFFFFFFFu}) {
            const CryptoPP::byte key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                            0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
            std::string message = "keravon-update-key 1";
            for (int shift = 24; shift >= 0; shift -= 8)
                message += static_cast<char>((serial >> shift) & 0xFF);
            CryptoPP::HMAC<CryptoPP::SHA256> hmac(key, sizeof key);
            CryptoPP::byte mac[32];
            hmac.CalculateDigest(mac, reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size());
            engine::Key expected{};
            for (size_t i = 0; i < 4; ++i)
                expected[i] = static_cast<uint32_t>(mac[4 * i]) << 24 | static_cast<uint32_t>(mac[4 * i + 1]) << 16 |
                              static_cast<uint32_t>(mac[4 * i + 2]) << 8 | mac[4 * i + 3];
            QCOMPARE(updatekey::forSerial(master, serial), expected);
        }
        QVERIFY(updatekey::forSerial(master, 9001) != updatekey::forSerial(master, 9002));
    }

    // Each profile shape and each fault: the exact reads and writes, the result, and the key and record after.
    void keysFollowTheirPlan_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("recorded"); // the check values of the profile's last key in the record
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("calls");
        const QByteArray inlineWords = R"("memory": {"words": [)" + words32() + "]}, " + kFields;
        const QByteArray image = R"("memory": {"image": "base.csv"}, )" + kFields;
        const QByteArray fieldsOnly = R"("fields": [{"address": 20, "kind": "serial"},
            {"address": 21, "kind": "sequence", "sequence": "licence", "first": 1000}])";
        const QString all = "D0 D16 C0 C1 C2 K1 P R0 R16";
        const QByteArray check = provision::checkValueText(slotKeyCheck()).c_str();
        QTest::newRow("inline words") << profileText(inlineWords) << "" << "" << "issued" << "" << 0 << all;
        QTest::newRow("an image file") << profileText(image) << "" << "" << "issued" << "" << 0 << all;
        QTest::newRow("fields only: the key's other words kept")
            << profileText(fieldsOnly) << "" << "" << "issued" << "" << 0 << "R0 R16 D16 C0 C1 C2 K1 P R16";
        QTest::newRow("the check value given") << profileText(image, check) << "" << "" << "issued" << "" << 0 << all;
        QTest::newRow("another check value given") << profileText(image, "000001") << "" << "" << "failed"
                                                   << "verify key slot 1" << 12 << all;
        QTest::newRow("the check value recorded") << profileText(image) << "" << "1=" + QString(check) << "issued" << ""
                                                  << 0 << all;
        QTest::newRow("another check value recorded") << profileText(image) << "" << "1=000001" << "failed"
                                                      << "verify key slot 1" << 12 << all;
        QTest::newRow("an image of one block on a key of two")
            << profileText(R"("memory": {"words": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]}, )" + kFields)
            << "" << "" << "refused" << "" << 11 << "";
        QTest::newRow("a field outside the key's memory")
            << profileText(R"("memory": {"image": "base.csv"}, "fields": [{"address": 40, "kind": "serial"}])") << ""
            << "" << "refused" << "" << 11 << "";
        QTest::newRow("a memory write refused") << profileText(image) << "D16=8" << "" << "failed" << "write memory" << 8
                                                << "D0 D16";
        QTest::newRow("a counter write refused") << profileText(image) << "C1=3" << "" << "failed" << "write counters"
                                                 << 3 << "D0 D16 C0 C1";
        QTest::newRow("a key write refused") << profileText(image) << "K1=8" << "" << "failed" << "write key slot 1" << 8
                                             << "D0 D16 C0 C1 C2 K1";
        QTest::newRow("the product ID refused") << profileText(image) << "P=8" << "" << "failed" << "write product ID"
                                                << 8 << "D0 D16 C0 C1 C2 K1 P";
        QTest::newRow("a read-back that fails") << profileText(image) << "R16=3" << "" << "failed" << "verify memory" << 3
                                                << all;
        QTest::newRow("a key write the library drops") << profileText(image) << "K1=0" << "" << "failed"
                                                       << "verify key slot 1" << 12 << all;
        QTest::newRow("a key write dropped, the check value given") << profileText(image, check) << "K1=0" << "" << "failed"
                                                                    << "verify key slot 1" << 12 << all;
        QTest::newRow("no check value") << profileText(image) << "E1=8" << "" << "failed" << "verify key slot 1" << 8
                                        << all;
        QTest::newRow("fields only: the first read fails")
            << profileText(fieldsOnly) << "R0=3" << "" << "failed" << "read memory" << 3 << "R0 R16";
        // clang-format on
    }

    void keysFollowTheirPlan()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, fault);
        QFETCH(QString, recorded);
        QFETCH(QString, result);
        QFETCH(QString, step);
        QFETCH(int, exitCode);
        QFETCH(QString, calls);
        Bench bench;
        QVERIFY(bench.load(profile));
        const keysim::KeyState before = usedKey(501);
        bench.device.keys = {before};
        if (!fault.isEmpty()) {
            const QStringList parts = fault.split('=');
            const QString at = parts[0].mid(1);
            bench.device.faults.push_back({parts[0][0].toLatin1(), at.isEmpty() ? -1 : at.toInt(), parts[1].toInt()});
        }
        if (!recorded.isEmpty()) {
            provision::Row earlier;
            earlier.profile = "P";
            earlier.serial = 400;
            earlier.result = "issued";
            earlier.checkValues = recorded.toStdString();
            earlier.id = 1;
            bench.record.rows.push_back(earlier);
        }
        const size_t rowsBefore = bench.record.rows.size();
        const provision::Result r = bench.program();
        QCOMPARE(QString::fromStdString(word(r)), result);
        QCOMPARE(QString::fromStdString(provision::stepWord(r.step)), step);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(QString::fromStdString(bench.device.writes()), calls);
        const keysim::KeyState& key = bench.device.keys[0];
        if (result == "refused" || step == "read memory") {
            QVERIFY(key == before);                         // nothing written
            QCOMPARE(bench.record.rows.size(), rowsBefore); // nothing drawn
            return;
        }
        QCOMPARE(bench.record.rows.size(), rowsBefore + 1);
        const provision::Row& row = bench.record.rows.back();
        QCOMPARE(QString::fromStdString(row.result), result);
        QCOMPARE(QString::fromStdString(row.step), step);
        QCOMPARE(row.drawn, std::string("licence=1000"));
        if (result != "issued")
            return;
        // What the key holds, worked out from the profile and the key as it was.
        std::vector<uint32_t> expected = before.memory;
        if (bench.job.profile.hasImage) {
            for (uint32_t i = 0; i < 32; ++i)
                expected[i] = i + 100;
        }
        const uint32_t base = bench.job.profile.fields[0].address;
        expected[base] = 501;
        expected[base + 1] = 1000;
        QCOMPARE(key.memory, expected);
        QCOMPARE(key.counters, (std::vector<uint32_t>{5, 6, 7, 0}));
        QCOMPARE(key.keySlots[1], kSlotKey);
        QCOMPARE(key.productId, 4661u);
        QCOMPARE(row.memorySha256, sha256::hexOfWords(key.memory));
        QCOMPARE(row.checkValues, "1=" + provision::checkValueText(slotKeyCheck()));
    }

    // Each slot is written with its own key file's key and checked against that key's check value, and against
    // the one the profile's last key recorded for that slot: two slots with two keys.
    void eachSlotIsCheckedAgainstItsOwnKey_data()
    {
        QTest::addColumn<QString>("recorded"); // the check values of the profile's last key ("" for none)
        QTest::addColumn<QString>("step");     // where the key fails ("" when issued)
        const QString first = QString::fromStdString(provision::checkValueText(engine::checkValueOf(kSlotKey)));
        QTest::newRow("two slots, two keys") << ""
                                             << "";
        QTest::newRow("as the last key recorded") << "SAME"
                                                  << "";
        QTest::newRow("the last key recorded another for slot 2") << "1=" + first + ",2=000001"
                                                                  << "verify key slot 2";
    }

    void eachSlotIsCheckedAgainstItsOwnKey()
    {
        QFETCH(QString, recorded);
        QFETCH(QString, step);
        const engine::Key other = {0x22222222, 5, 6, 7};
        // The check values the tool works out itself from each key's words.
        const std::string first = provision::checkValueText(engine::checkValueOf(kSlotKey));
        const std::string second = provision::checkValueText(engine::checkValueOf(other));
        QVERIFY(first != second);
        Bench bench;
        QByteArray profile = profileText(R"("memory": {"image": "base.csv"}, )" + kFields);
        profile.replace(R"({"slot": 1, "keyFile": "slot.key"})",
                        R"({"slot": 1, "keyFile": "slot.key"}, {"slot": 2, "keyFile": "other.key"})");
        QVERIFY(bench.load(profile));
        QCOMPARE(bench.job.profile.keySlots.size(), size_t{2});
        bench.job.keys = {kSlotKey, other};
        bench.device.keys = {blankKey(502)};
        if (!recorded.isEmpty()) {
            provision::Row earlier;
            earlier.profile = "P";
            earlier.serial = 400;
            earlier.result = "issued";
            earlier.checkValues = recorded == "SAME" ? "1=" + first + ",2=" + second : recorded.toStdString();
            earlier.id = 1;
            bench.record.rows.push_back(earlier);
        }
        const provision::Result r = bench.program();
        QCOMPARE(QString::fromStdString(provision::stepWord(r.step)), step);
        if (!step.isEmpty()) {
            QCOMPARE(r.exitCode, exitcode::kVerifyMismatch);
            return;
        }
        QCOMPARE(QString::fromStdString(word(r)), QStringLiteral("issued"));
        QCOMPARE(bench.device.keys[0].keySlots[1], kSlotKey);
        QCOMPARE(bench.device.keys[0].keySlots[2], other);
        QCOMPARE(bench.record.rows.back().checkValues, "1=" + first + ",2=" + second);
    }

    // The authentication slot (authSlot) of every key gets a key of its own, derived from the slot's key file
    // (the update master key) and the key's serial, never the master key; it is checked by its own check
    // value, which differs from key to key, while every other slot gives the last key's. The update counter
    // (updateCounter) is set to 0.
    void theAuthenticationSlotGetsAKeyOfItsOwn()
    {
        const engine::Key master = {0x22222222, 5, 6, 7};
        Bench bench;
        QByteArray profile = profileText(R"("memory": {"image": "base.csv"}, )" + kFields);
        profile.replace(R"({"slot": 1, "keyFile": "slot.key"}]})",
                        R"({"slot": 1, "keyFile": "slot.key"}, {"slot": 2, "keyFile": "master.key"}], "authSlot": 2,)"
                        R"( "updateCounter": 3})");
        QVERIFY(bench.load(profile));
        QVERIFY(bench.job.profile.authSlot);
        bench.job.keys = {kSlotKey, master};
        std::vector<std::string> checks;
        for (uint32_t serial : {502u, 503u}) {
            bench.device.keys = {blankKey(serial)};
            bench.device.keys[0].counters[3] = 9;
            const provision::Result r = bench.program();
            QCOMPARE(QString::fromStdString(word(r)), QStringLiteral("issued"));
            // The update counter starts at 0 (no update taken); the row keeps the counters the profile sets.
            QCOMPARE(bench.device.keys[0].counters, (std::vector<uint32_t>{5, 6, 7, 0}));
            QCOMPARE(bench.record.rows.back().counters, std::string("5,6,7"));
            const engine::Key own = updatekey::forSerial(master, serial);
            QCOMPARE(bench.device.keys[0].keySlots[1], kSlotKey);
            QCOMPARE(bench.device.keys[0].keySlots[2], own);
            QVERIFY(bench.device.keys[0].keySlots[2] != master);
            QCOMPARE(bench.record.rows.back().checkValues,
                     "1=" + provision::checkValueText(engine::checkValueOf(kSlotKey)) +
                         ",2=" + provision::checkValueText(engine::checkValueOf(own)));
            checks.push_back(bench.record.rows.back().checkValues);
        }
        QVERIFY(checks[0] != checks[1]);
    }

    // A key pulled out, or swapped for the next, before any one call of its programming, or while the record
    // keeps the station waiting: never is a key recorded as issued that does not hold the profile, nor does a
    // key hold anything of it without a row of its own.
    void aPulledKeyIsNeverRecordedWrongly_data()
    {
        QTest::addColumn<bool>("swapped"); // another key is put in at once, or none
        QTest::addColumn<bool>("fieldsOnly");
        QTest::newRow("pulled out") << false << false;
        QTest::newRow("swapped for the next") << true << false;
        QTest::newRow("fields only, swapped") << true << true;
    }

    void aPulledKeyIsNeverRecordedWrongly()
    {
        QFETCH(bool, swapped);
        QFETCH(bool, fieldsOnly);
        const QByteArray profile = fieldsOnly ? profileText(R"("fields": [{"address": 20, "kind": "serial"}])")
                                              : profileText(R"("memory": {"image": "base.csv"}, )" + kFields);
        int callsOfAWholeKey = 0;
        {
            Bench bench;
            QVERIFY(bench.load(profile));
            bench.device.keys = {usedKey(1)};
            QCOMPARE(word(bench.program()), std::string("issued"));
            callsOfAWholeKey = bench.device.calls;
        }
        const std::vector<std::string> recordCalls = {"lastCheckValues", "issued", "start", "finish"};
        const int pullPoints = callsOfAWholeKey + static_cast<int>(recordCalls.size());
        for (int point = 0; point < pullPoints; ++point) {
            Bench bench;
            QVERIFY(bench.load(profile));
            const keysim::KeyState first = usedKey(1);
            const keysim::KeyState second = usedKey(2);
            bench.device.keys = {first, second};
            std::optional<size_t> pulledAt; // in the device's log
            const auto pull = [&] {
                if (bench.device.attached == 0) {
                    pulledAt = bench.device.log.size();
                    swapped ? bench.device.swapTo(1) : bench.device.pull();
                }
            };
            if (point < callsOfAWholeKey) {
                bench.device.before = [&, point](int call) {
                    if (call == point + 2) // after the two calls that read the key's properties
                        pull();
                };
            } else {
                const std::string at = recordCalls[static_cast<size_t>(point - callsOfAWholeKey)];
                bench.record.during = [&, at](const std::string& call) {
                    if (call == at)
                        pull();
                };
            }
            const provision::Result r = bench.program();
            const keysim::KeyState& a = bench.device.keys[0];
            const keysim::KeyState& b = bench.device.keys[1];
            const auto rowsOf = [&](uint32_t serial) {
                std::vector<provision::Row> rows;
                for (const provision::Row& row : bench.record.rows) {
                    if (row.serial == serial)
                        rows.push_back(row);
                }
                return rows;
            };
            const QByteArray where = "pulled at point " + QByteArray::number(point) + ": " + word(r).c_str() + " " +
                                     provision::stepWord(r.step).c_str();
            // Issued only when the key holds the whole profile, read back independently of the station.
            bool holdsProfile = a.counters == std::vector<uint32_t>{5, 6, 7, 0} && a.keySlots[1] == kSlotKey &&
                                a.productId == 4661 && a.memory[fieldsOnly ? 20 : 0] == 1;
            for (const provision::Row& row : rowsOf(1)) {
                if (row.result == "issued")
                    QVERIFY2(holdsProfile && r.outcome == provision::Outcome::Issued, where);
            }
            if (r.outcome == provision::Outcome::Issued)
                QVERIFY2(holdsProfile && rowsOf(1).size() == 1, where);
            // A key that holds anything of the profile has a row of its own.
            if (touched(a, first))
                QVERIFY2(!rowsOf(1).empty(), where);
            if (touched(b, second)) {
                QVERIFY2(!rowsOf(2).empty(), where);
                QCOMPARE(rowsOf(2).front().result, std::string("stray"));
                QVERIFY2(r.stray && *r.stray == 2u, where);
            }
            QVERIFY2(rowsOf(2).empty() || touched(b, second) || r.stray, where);
            // A key swapped in while the record keeps the station waiting receives nothing: the station looks
            // at the key after every wait for the record, before it writes.
            if (point >= callsOfAWholeKey)
                QVERIFY2(!touched(b, second), where);
            // Once the station has looked at the key (a configuration call), the key put in receives nothing.
            if (swapped)
                QVERIFY2(bench.device.writesAfterALook(pulledAt.value_or(bench.device.log.size())) == 0, where);
            // No row stays started: each one is completed, whatever happened.
            for (const provision::Row& row : bench.record.rows)
                QVERIFY2(row.result != "started", where);
        }
    }

    // With no way to ask, nothing is written.
    void withoutAQuestionNothingIsWritten()
    {
        Bench bench;
        QVERIFY(bench.load(profileText(R"("memory": {"image": "base.csv"}, )" + kFields)));
        bench.device.keys = {blankKey(7)};
        bench.hooks.confirm = nullptr;
        const provision::Result r = bench.program();
        QCOMPARE(word(r), std::string("refused"));
        QCOMPARE(r.exitCode, 13);
        QCOMPARE(QString::fromStdString(bench.device.writes()), QString());
        QVERIFY(bench.record.rows.empty());
    }

    // Another station starts the same key while the question waits here: this station is refused for the
    // claim, writes nothing to its key and records why; it is no failure of the record.
    void aKeyAnotherStationHoldsIsNotTouched()
    {
        Bench bench;
        QVERIFY(bench.load(profileText(R"("memory": {"image": "base.csv"}, )" + kFields)));
        bench.device.keys = {blankKey(7)};
        bench.hooks.confirm = [&](const std::string&) {
            provision::Row other;
            other.id = 1;
            other.serial = 7;
            other.profile = "P";
            other.station = "B";
            other.result = "started";
            other.started = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
            bench.record.rows.push_back(other);
            return 0;
        };
        const provision::Result r = bench.program();
        QCOMPARE(word(r), std::string("refused"));
        QCOMPARE(r.exitCode, 13);
        QCOMPARE(r.step, provision::Step{provision::StepKind::Claim});
        QCOMPARE(r.advice, provision::Advice::SetAside);
        QVERIFY2(r.message().find("is being issued for P at station B (record row 1") != std::string::npos,
                 r.message().c_str());
        QCOMPARE(QString::fromStdString(bench.device.writes()), QString());
        QCOMPARE(bench.record.rows.size(), size_t{2});
        QCOMPARE(r.record, bench.record.rows[1].id);
        QCOMPARE(bench.record.rows[1].result, std::string("refused"));
        QCOMPARE(bench.record.rows[1].step, std::string("claim"));
        QCOMPARE(bench.record.next.count("P/licence"), size_t{0}); // nothing drawn
    }

    // The record fails to complete the row of a key programmed and verified: the key is failed at the step
    // "record", and the message names the row left started, which the record still holds as such.
    void aRowTheRecordCannotCompleteIsNamed()
    {
        Bench bench;
        QVERIFY(bench.load(profileText(R"("memory": {"image": "base.csv"}, )" + kFields)));
        bench.device.keys = {blankKey(7)};
        bench.record.failing = "finish";
        const provision::Result r = bench.program();
        QCOMPARE(word(r), std::string("failed"));
        QCOMPARE(r.exitCode, 18);
        QCOMPARE(r.step, provision::Step{provision::StepKind::Record});
        QVERIFY2(r.message().find("is programmed and verified, but the record could not be completed: the record "
                                  "failed in finish; its row 1 stays started") != std::string::npos,
                 r.message().c_str());
        QCOMPARE(bench.record.rows.size(), size_t{1});
        QCOMPARE(bench.record.rows[0].result, std::string("started"));
        QCOMPARE(bench.device.keys[0].productId, 4661u); // the key holds the profile
    }

    // A dry run plans every word and the numbers it would draw, and draws none.
    void aDryRunDrawsNothing()
    {
        Bench bench;
        QVERIFY(bench.load(profileText(R"("memory": {"image": "base.csv"}, )" + kFields)));
        bench.device.keys = {blankKey(7)};
        bench.record.next["P/licence"] = 1234;
        bench.job.dryRun = true;
        const provision::Result r = bench.program();
        QCOMPARE(word(r), std::string("dry run"));
        QCOMPARE(r.drawn.at(0).second, 1234u);
        QCOMPARE(r.memory.at(0), 7u);
        QCOMPARE(r.memory.at(1), 1234u);
        QCOMPARE(r.memory.at(2), 102u);
        QCOMPARE(QString::fromStdString(bench.device.writes()), QString());
        QVERIFY(bench.record.rows.empty());
        QCOMPARE(bench.record.next["P/licence"], 1234u);
    }

    // The line's rules: a key is returned after the settle time, the same key never removed is not returned
    // twice, another serial is a new key, one swapped during the settle time is looked at again, and a key
    // removed and put back is a new placement. `events` run at the pauses, as a person at the bench acts.
    void theLineTakesEachPlacedKeyOnce()
    {
        TrayDevice device;
        for (uint32_t serial : {501u, 502u, 503u}) {
            keysim::KeyState key = keysim::defaultKey();
            key.config.SerialNumber = serial;
            device.keys.push_back(key);
        }
        int pauses = 0;
        std::vector<int> waited;
        std::map<int, std::function<void()>> events;
        bool stop = false;
        provision::Line line(
            device, {20, 5}, [&] { return stop; },
            [&](int ms) {
                waited.push_back(ms);
                if (const auto event = events.find(pauses++); event != events.end())
                    event->second();
            });
        const auto next = [&] {
            const auto key = line.nextKey({});
            return key ? key->config.SerialNumber : 0u;
        };
        QCOMPARE(next(), 501u);
        QCOMPARE(waited, std::vector<int>{20}); // the settle time, before anything else
        line.handled(501);
        events[3] = [&] { device.swapTo(1); }; // 501 stays for three looks, then 502 is put in
        events[4] = [&] { device.swapTo(2); }; // during 502's settle time, 503 takes its place
        QCOMPARE(next(), 503u);
        QCOMPARE(waited, (std::vector<int>{20, 5, 5, 5, 20, 20}));
        line.handled(503);
        events[6] = [&] { device.pull(); }; // 503 is removed, then put back
        events[7] = [&] { device.swapTo(2); };
        QCOMPARE(next(), 503u);
        line.handled(503);
        events[11] = [&] { stop = true; };
        QCOMPARE(next(), 0u); // a stop ends the wait
    }

    // One line for every face: each key is told to the face once and the person pulls it; the line ends after
    // `count` keys, when the face cannot keep a result, when a sequence is used up, when the record fails, or
    // when three keys failed one after the other (an issued key between them starts the count again).
    void theLineRunsUntilItsEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("keys"); // told to the face
        QTest::addColumn<int>("stop");
        QTest::addColumn<provision::LineAlarms>("alarms");
        const provision::LineAlarms usual;
        QTest::newRow("two keys asked") << "" << 2 << 2 << int(provision::LineStop::Counted) << usual;
        QTest::newRow("the face fails") << "face" << 0 << 1 << int(provision::LineStop::FaceFailed) << usual;
        QTest::newRow("used up") << "used up" << 0 << 3 << int(provision::LineStop::UsedUp) << usual;
        QTest::newRow("the record fails") << "record" << 0 << 1 << int(provision::LineStop::RecordFailed) << usual;
        QTest::newRow("no key comes") << "none" << 0 << 0 << int(provision::LineStop::Asked) << usual;
        QTest::newRow("three keys fail one after the other")
            << "all fail" << 0 << 3 << int(provision::LineStop::Failures) << usual;
        QTest::newRow("failures never stop it")
            << "all fail" << 3 << 3 << int(provision::LineStop::Counted) << provision::LineAlarms{0, 0, 20};
        QTest::newRow("an issued key between failures")
            << "one issued" << 3 << 3 << int(provision::LineStop::Counted) << usual;
        // Failed, issued, failed: the last two keys hold 50 % issued.
        QTest::newRow("the yield falls under its bound")
            << "one issued" << 3 << 2 << int(provision::LineStop::LowYield) << provision::LineAlarms{0, 60, 2};
        QTest::newRow("a yield at its bound goes on")
            << "one issued" << 3 << 3 << int(provision::LineStop::Counted) << provision::LineAlarms{0, 50, 2};
        QTest::newRow("too few keys for a yield")
            << "all fail" << 3 << 3 << int(provision::LineStop::Counted) << provision::LineAlarms{0, 100, 4};
    }

    void theLineRunsUntilItsEnd()
    {
        QFETCH(QString, end);
        QFETCH(int, count);
        QFETCH(int, keys);
        QFETCH(int, stop);
        QFETCH(provision::LineAlarms, alarms);
        Bench bench;
        QVERIFY(bench.load(profileText(R"("memory": {"image": "base.csv"}, )" + kFields)));
        bench.device.keys = {usedKey(601), usedKey(602), usedKey(603)};
        if (end == "used up")
            bench.record.next["P/licence"] = 0xFFFFFFFE; // the second key draws the last number, the third none
        if (end == "record")
            bench.record.failing = "start";
        if (end == "none")
            bench.device.pull();
        // Keys whose memory write fails: all of them, or all but the second.
        if (end == "all fail" || end == "one issued") {
            bench.device.before = [&](int) {
                const bool fails = end == "all fail" || bench.device.attached != 1;
                bench.device.faults.assign(fails ? 1 : 0, TrayDevice::Fault{'D', 16, 8});
            };
        }
        int pauses = 0;
        provision::Line line(
            bench.device, {0, 0}, [&] { return end == "none" && pauses > 20; }, [&](int) { ++pauses; });
        QStringList told;
        provision::LineFace face;
        face.done = [&](const provision::Result& r) {
            told << QString::number(r.serial) + " " + QString::fromStdString(word(r));
            bench.device.swapTo(bench.device.attached + 1 < 3 ? bench.device.attached + 1 : -1); // the next key
            return end != "face";
        };
        const provision::LineStop why =
            provision::runLine(bench.device, bench.record, bench.job, bench.hooks, line, face, {count, alarms});
        QCOMPARE(int(why), stop);
        QCOMPARE(told.size(), keys);
        if (end == "used up")
            QCOMPARE(told, (QStringList{"601 issued", "602 issued", "603 refused"}));
        if (end == "used up" || end == "")
            QCOMPARE(bench.device.keys[2], usedKey(603)); // the third key is never touched
        if (end == "one issued")
            QCOMPARE(told, (QStringList{"601 failed", "602 issued", "603 failed"}).mid(0, keys));
    }

    // A tray is counted by serial, each by its last result: a key put back and issued then is issued, not to be
    // put back; one refused as issued already is seen but neither issued nor failed; keys missing or extra are
    // said by the difference.
    void theTrayIsCountedBySerial()
    {
        using provision::Advice;
        using provision::Outcome;
        const provision::TrayCount t = provision::trayCount(6, {{11, Outcome::Failed, Advice::PutBack},
                                                                {12, Outcome::Issued, Advice::None},
                                                                {13, Outcome::Failed, Advice::SetAside},
                                                                {11, Outcome::Issued, Advice::None},
                                                                {14, Outcome::Refused, Advice::GoesOn},
                                                                {15, Outcome::Failed, Advice::CheckProfile},
                                                                {16, Outcome::Interrupted, Advice::PutBack}});
        QCOMPARE(t.seen, 6);
        QCOMPARE(t.issued, 2);
        QCOMPARE(t.failed, 2);
        QCOMPARE(t.setAside, (std::vector<uint32_t>{13, 15}));
        QCOMPARE(t.putBack, (std::vector<uint32_t>{16}));
        QCOMPARE(t.notSeen(), 0);
        QCOMPARE(provision::trayCount(9, {{11, Outcome::Issued, Advice::None}}).notSeen(), 8);
        QCOMPARE(provision::trayCount(1, {{11, Outcome::Issued, Advice::None}, {12, Outcome::Issued, Advice::None}})
                     .notSeen(),
                 -1);
    }

    // A job file is read whole and checked: its files beside it, an address as it is, and what it does not
    // give at the line's defaults; anything it cannot be is said, naming the file — also a file that someone
    // besides its owner may change, which would be a job the operator could change.
    void aJobFileIsCheckedWhole_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error"); // "" when it is read
        const QByteArray head = R"({"format": "keravon-job", "version": 1, )";
        QTest::newRow("the least") << head + R"("profile": "p.json", "records": "r.sqlite"})" << 0644 << "";
        QTest::newRow("every member") << head + R"("profile": "/abs/p.json", "records": "postgresql://db/keys",)"
                                                R"( "station": "bench 3", "lot": "L-7", "count": 40,)"
                                                R"( "stopAfterFailures": 5, "minYield": 90, "yieldOver": 30})"
                                      << 0644 << "";
        QTest::newRow("writable by the group")
            << head + R"("profile": "p.json", "records": "r.sqlite"})" << 0664 << "may be changed by group or others";
        QTest::newRow("a misspelt member") << head + R"("profile": "p.json", "records": "r.sqlite", "lots": "x"})"
                                           << 0644 << "'lots' is not a member of a job";
        QTest::newRow("no record") << head + R"("profile": "p.json"})" << 0644 << "'records' is missing";
        QTest::newRow("another format") << QByteArray(R"({"format": "keravon-profile", "version": 1})") << 0644
                                        << "not a job of version 1";
        QTest::newRow("a count of none") << head + R"("profile": "p.json", "records": "r.sqlite", "count": 0})" << 0644
                                         << "'count' is not a whole number from 1 to 1000000";
        QTest::newRow("a lot of two lines") << head + R"("profile": "p.json", "records": "r.sqlite", "lot": "a\nb"})"
                                            << 0644 << "'lot' is not a lot of one line without control characters";
        QTest::newRow("not JSON") << QByteArray("{") << 0644 << "line 1";
    }

    void aJobFileIsCheckedWhole()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("shift.job");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
        provision::JobFile job;
        const QString said = QString::fromStdString(provision::readJobFile(path.toStdString(), job));
        if (!error.isEmpty()) {
            QVERIFY2(said.startsWith(path + ": ") && said.contains(error), qPrintable(said));
            QVERIFY(job.path.empty()); // nothing of it is taken
            return;
        }
        QCOMPARE(said, QString());
        QCOMPARE(QString::fromStdString(job.sha256),
                 QString(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
        if (QTest::currentDataTag() == QLatin1String("the least")) {
            QCOMPARE(QString::fromStdString(job.profile), dir.filePath("p.json"));
            QCOMPARE(QString::fromStdString(job.records), dir.filePath("r.sqlite"));
            QCOMPARE(job.count, 0);
            QCOMPARE(job.alarms.failuresInARow, provision::kFailuresInARow);
            QCOMPARE(job.alarms.minYield, 0);
        } else {
            QCOMPARE(job.profile, std::string("/abs/p.json"));
            QCOMPARE(job.records, std::string("postgresql://db/keys"));
            QCOMPARE(job.station, std::string("bench 3"));
            QCOMPARE(job.lot, std::string("L-7"));
            QCOMPARE(job.count, 40);
            QCOMPARE(job.alarms.failuresInARow, 5);
            QCOMPARE(job.alarms.minYield, 90);
            QCOMPARE(job.alarms.yieldOver, 30);
        }
    }

    // A job file of version 1, as it was first written (docs/provisioning.md's example), reads as it did.
    void aPinnedJobOfVersion1Reads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("job-1.json");
        QVERIFY(QFile::copy(QStringLiteral(PINNED_JOB), path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        provision::JobFile job;
        QCOMPARE(QString::fromStdString(provision::readJobFile(path.toStdString(), job)), QString());
        QCOMPARE(QString::fromStdString(job.profile), dir.filePath("product-l.json"));
        QCOMPARE(QString::fromStdString(job.records), dir.filePath("issued.sqlite"));
        QCOMPARE(job.station, std::string("bench 3"));
        QCOMPARE(job.lot, std::string("WO-5531"));
        QCOMPARE(job.count, 400);
        QCOMPARE(job.alarms.failuresInARow, 3);
        QCOMPARE(job.alarms.minYield, 90);
        QCOMPARE(job.alarms.yieldOver, 20);
    }

    // The digest shown and recorded covers what a key receives: a changed word of the memory image or a changed
    // key file changes it, as a changed profile does; the same files give the same digest.
    void theProfileDigestCoversWhatAKeyReceives()
    {
        QTemporaryDir dir;
        const auto write = [&](const char* name, const QByteArray& text) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size());
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        };
        QByteArray csv = "address,value\n";
        for (int i = 0; i < 32; ++i)
            csv += QByteArray::number(i) + "," + QByteArray::number(i + 100) + "\n";
        write("base.csv", csv);
        write("slot.key", "0x11111111 2 3 4\n");
        write("profile.json", profileText(R"("memory": {"image": "base.csv"}, )" + kFields));
        const auto digest = [&] {
            provision::Job job;
            const std::string error = provision::loadJob(dir.filePath("profile.json").toStdString(), job);
            if (!error.empty())
                qWarning("%s", error.c_str());
            return job.profileSha256;
        };
        const std::string first = digest();
        QCOMPARE(first.size(), size_t{64});
        QCOMPARE(digest(), first);
        write("base.csv", QByteArray(csv).replace("10,110", "10,111"));
        const std::string imageChanged = digest();
        QVERIFY(imageChanged != first);
        write("slot.key", "0x11111111 2 3 5\n");
        QVERIFY(digest() != imageChanged);
    }

    void theTallyCountsEachResult()
    {
        provision::Tally tally;
        for (const char* result : {"issued", "issued", "refused", "interrupted"}) {
            provision::Result r;
            r.outcome = outcomeOf(result);
            r.exitCode = std::string(result) == "issued" ? 0 : 13;
            tally.add(r);
        }
        provision::Result failed;
        failed.outcome = provision::Outcome::Failed;
        failed.exitCode = 8;
        tally.add(failed);
        QCOMPARE(tally.text(), std::string("2 issued, 1 failed, 1 refused, 1 interrupted"));
        QCOMPARE(provision::Tally{}.text(), std::string("0 issued, 0 failed"));
    }

    // Which results end the line: a stopped key, a used-up sequence, a record that cannot be written; a failed
    // or refused key does not.
    void theLineEndsOnlyForWhatNoLaterKeyCouldEscape_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("stopsTheLine");
        QTest::addColumn<int>("end");
        using provision::LineEnd;
        // clang-format off
        QTest::newRow("issued") << "issued" << 0 << false << int(LineEnd::Continues);
        QTest::newRow("failed at a step") << "failed" << 8 << false << int(LineEnd::Continues);
        QTest::newRow("already issued") << "refused" << exitcode::kRefused << false << int(LineEnd::Continues);
        QTest::newRow("stopped") << "interrupted" << exitcode::kInterrupted << false << int(LineEnd::Interrupted);
        QTest::newRow("used up") << "refused" << exitcode::kInvalidInput << true << int(LineEnd::UsedUp);
        QTest::newRow("record failed") << "failed" << exitcode::kRecordsFailed << false << int(LineEnd::RecordFailed);
        // clang-format on
    }

    void theLineEndsOnlyForWhatNoLaterKeyCouldEscape()
    {
        QFETCH(QString, result);
        QFETCH(int, exitCode);
        QFETCH(bool, stopsTheLine);
        QFETCH(int, end);
        provision::Result r;
        r.outcome = outcomeOf(result.toStdString());
        r.exitCode = exitCode;
        r.stopsTheLine = stopsTheLine;
        QCOMPARE(int(provision::lineEndOf(r)), end);
    }
};

QTEST_APPLESS_MAIN(TestStation)
#include "tst_station.moc"
