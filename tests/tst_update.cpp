// Field updates on keys held in memory by the simulated key's rules: every shape of update against every
// state a key can be in (before, stopped at each write, applied, changed by hand), forged updates and
// receipts, and the MACs of the key and of the tool's own cipher on fixed vectors. What the key holds is read
// from its state, not from what the command printed.
#include "cli/Output.hpp"
#include "cli/UpdateApply.hpp"
#include "cli/UpdateIssue.hpp"
#include "device/DeviceLibrary.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyFile.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Sha256.hpp"
#include "engine/UpdateKey.hpp"
#include "keysim/StateFile.hpp"
#include "records/Records.hpp"
#include "support/Quietly.hpp"
#include "support/TrayDevice.hpp"
#include "support/Updates.hpp"
#include "update/FieldUpdate.hpp"
#include "update/Issuer.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int32_t kAuthSlot = 2;
const std::array<uint32_t, 4> kAuthKey = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
const std::array<uint32_t, 4> kWrongKey = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543211};
constexpr uint32_t kSerial = 9001;

keysim::KeyState issuedKey(uint32_t serial = kSerial)
{
    keysim::KeyState k = keysim::defaultKey();
    k.config.SerialNumber = serial;
    k.config.MemorySize = 64;
    k.config.CounterCount = 8;
    k.config.KeySlotCount = 4;
    k.productId = 4661;
    k.memory.resize(64);
    for (uint32_t i = 0; i < 64; ++i)
        k.memory[i] = 100 + i;
    k.counters = {5, 6, 7, 0, 0, 0, 0, 0};
    k.keySlots.assign(4, {0, 0, 0, 0});
    k.keySlots[kAuthSlot] = kAuthKey;
    return k;
}

update::CoveredState stateOf(const keysim::KeyState& k, uint32_t counters = 3)
{
    return {k.productId, k.memory, std::vector<uint32_t>(k.counters.begin(), k.counters.begin() + counters)};
}

// An update of the given shape for the issued key, made as the issuer makes one.
update::Update makeUpdate(const std::string& shape, const std::array<uint32_t, 4>& key = kAuthKey,
                          uint32_t serial = kSerial)
{
    const update::CoveredState before = stateOf(issuedKey(serial));
    update::CoveredState after = before;
    if (shape == "words" || shape == "together") {
        after.memory[5] = 555;
        after.memory[40] = 4040; // another block
    }
    if (shape == "counters" || shape == "together") {
        after.counters[0] = 50;
        after.counters[2] = 70;
    }
    if (shape == "product ID" || shape == "together")
        after.productId = 4700;
    return madeUpdate(serial, before, after, key, kAuthSlot, 30);
}

update::CoveredState targetOf(const update::Update& u)
{
    return update::withChanges(stateOf(issuedKey(u.serial)), u.changes);
}

// Runs one statement on the SQLite record at `where` behind the tool's back; the rows it changed, or -1.
int behindTheBack(const std::string& where, const char* sql)
{
    int changed = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "behind");
        db.setDatabaseName(QString::fromStdString(where));
        QSqlQuery q(db);
        if (db.open() && q.exec(QLatin1String(sql)))
            changed = q.numRowsAffected();
    }
    QSqlDatabase::removeDatabase("behind");
    return changed;
}

void save(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The simulated key's library, with the process killed right after its `cut`-th write call returns.
class KilledAfter final : public KeyDevice {
public:
    KilledAfter(KeyDevice& inner, int cut) : m_inner(inner), m_cut(cut) {}
    std::string fileVersion() const override { return m_inner.fileVersion(); }
    int32_t readProductId(uint32_t* p) override { return m_inner.readProductId(p); }
    int32_t readConfig(uint32_t p, int32_t s, KeyConfig* c) override { return m_inner.readConfig(p, s, c); }
    int32_t readData(uint32_t p, int32_t a, int32_t n, uint32_t* w) override { return m_inner.readData(p, a, n, w); }
    int32_t writeData(uint32_t p, int32_t a, int32_t n, const uint32_t* w) override
    {
        return wrote(m_inner.writeData(p, a, n, w));
    }
    int32_t readCounter(uint32_t p, int32_t i, uint32_t* v) override { return m_inner.readCounter(p, i, v); }
    int32_t writeCounter(uint32_t p, int32_t i, uint32_t v) override { return wrote(m_inner.writeCounter(p, i, v)); }
    int32_t writeProductId(uint32_t p, uint32_t n) override { return wrote(m_inner.writeProductId(p, n)); }
    int32_t writeKey(uint32_t p, int32_t s, const uint32_t* k) override { return wrote(m_inner.writeKey(p, s, k)); }
    int32_t cryptLock(uint32_t p, int32_t s, int32_t d, int32_t n, uint32_t* b) override
    {
        return m_inner.cryptLock(p, s, d, n, b);
    }

private:
    int32_t wrote(int32_t code)
    {
        if (++m_writes == m_cut)
            ::kill(getpid(), SIGKILL);
        return code;
    }
    KeyDevice& m_inner;
    int m_cut;
    int m_writes = 0;
};

struct Bench {
    TrayDevice tray;
    QTemporaryDir dir;
    cli::Global global;
    Bench()
    {
        tray.keys = {issuedKey(), issuedKey(kSerial + 1)};
        global.yes = true;
        global.json = true;
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string file() const { return path("9001-1.keravon-update"); }
    int apply(std::string* err = nullptr)
    {
        const cli::Output out(global);
        return quietly([&] { return cli::updateApply(tray, out, file()); }, err);
    }
    // The receipt written beside the update, checked with the slot's key words as the issuer checks it.
    // The receipt the key wrote, if its MAC is that of `key` (the key in its authentication slot).
    std::optional<update::Receipt> receipt(const std::array<uint32_t, 4>& key = kAuthKey) const
    {
        const update::DecodedReceipt r = update::decodeReceipt(load(path("9001-1.keravon-receipt")));
        if (!r.receipt || update::macWithKey(update::canonicalText(*r.receipt), key) != r.receipt->mac)
            return std::nullopt;
        return r.receipt;
    }
    // The issuer's side on a real SQLite record: key 9001 issued (its authentication slot's check value that of
    // `macKey`), the master key file and the profile with its authSlot. The record's path, or "" when it failed.
    std::string issuer(const std::array<uint32_t, 4>& macKey)
    {
        const std::string where = path("record.sqlite");
        text::Line error;
        std::unique_ptr<provision::Records> record = records::open(where, records::Open::CreateIfMissing, error);
        provision::Row issued;
        issued.serial = kSerial;
        issued.productId = 4661;
        issued.profile = "Product A";
        issued.memorySha256 = sha256::hexOfWords(issuedKey().memory);
        issued.counters = "5,6,7";
        issued.checkValues = "2=" + keylogic::checkValueText(engine::checkValueOf(macKey));
        issued.result = "issued";
        if (!record || !record->append(issued, error) || !keyfile::writeNewFile(path("auth.key"), kAuthKey).empty() ||
            !keyfile::writeNewFile(path("other.key"), {1, 2, 3, 4}).empty())
            return {};
        std::string words;
        for (uint32_t w : issuedKey().memory)
            words += (words.empty() ? "" : ",") + std::to_string(w);
        save(path("p.json"), "{\"format\": \"keravon-profile\", \"version\": 1, \"name\": \"Product A\", "
                             "\"productId\": 4661, \"memory\": {\"words\": [" +
                                 words +
                                 "]}, \"counters\": [5, 6, 7], \"slots\": [{\"slot\": 1, \"keyFile\": "
                                 "\"other.key\"}, {\"slot\": 2, \"keyFile\": \"auth.key\"}], \"authSlot\": 2}");
        return where;
    }
    // update make's options for key 9001 on that record: counter 2 to 70, word 5 to 555.
    cli::UpdateMakeOptions make(const std::string& where) const
    {
        cli::UpdateMakeOptions m;
        m.profile = path("p.json");
        m.serial = "9001";
        m.setCounters = {"2=70"};
        m.setWords = {"5=555"};
        m.outFolder = dir.path().toStdString();
        m.records = where;
        return m;
    }
    int writesSince(size_t from) const
    {
        int writes = 0;
        for (size_t i = from; i < tray.log.size(); ++i)
            writes += tray.log[i][0] == 'D' || tray.log[i][0] == 'C' || tray.log[i][0] == 'P';
        return writes;
    }
};

QStringList shapes()
{
    return {"counters", "words", "product ID", "together"};
}

} // namespace

class TestUpdate : public QObject {
    Q_OBJECT

private slots:
    // A receipt of the first version, which named the key's words "memory", is read as the same receipt: the
    // MAC is over the canonical text, the same for both.
    void aReceiptOfTheFirstVersionIsRead()
    {
        update::Receipt r;
        r.serial = 9001;
        r.update = 3;
        r.updateSha256 = std::string(64, 'a');
        r.state = {4661, std::vector<uint32_t>(32, 7), {5, 6, 70}};
        r.mac = {0x01234567, 0x89abcdef};
        const std::string written = update::encode(r);
        QVERIFY(written.find("\"words\"") != std::string::npos);
        std::string old = written;
        old.replace(old.find("\"words\""), 7, "\"memory\"");
        old.replace(old.find("\"version\": 2"), 12, "\"version\": 1");
        for (const std::string& text : {written, old}) {
            const update::DecodedReceipt decoded = update::decodeReceipt(text);
            QVERIFY2(decoded.receipt, decoded.error.c_str());
            QCOMPARE(decoded.receipt->state, r.state);
            QCOMPARE(decoded.receipt->mac, r.mac);
            QCOMPARE(update::canonicalText(*decoded.receipt), update::canonicalText(r));
        }
        std::string mixed = written; // the new version with the old name is no receipt
        mixed.replace(mixed.find("\"words\""), 7, "\"memory\"");
        QVERIFY(!update::decodeReceipt(mixed).receipt);
    }

    // The key applies an update made for it from the state it was made for, and its receipt proves the state
    // it then holds; applied again, nothing is written and the receipt is made again.
    void appliedFromBefore_data()
    {
        QTest::addColumn<QString>("shape");
        for (const QString& s : shapes())
            QTest::newRow(qPrintable(s)) << s;
    }

    void appliedFromBefore()
    {
        QFETCH(QString, shape);
        Bench b;
        const update::Update u = makeUpdate(shape.toStdString());
        save(b.file(), update::encode(u));
        QCOMPARE(b.apply(), 0);
        QCOMPARE(stateOf(b.tray.keys[0]), targetOf(u));
        QCOMPARE(b.tray.keys[1].memory, issuedKey(kSerial + 1).memory);
        const std::optional<update::Receipt> receipt = b.receipt();
        QVERIFY(receipt);
        QCOMPARE(receipt->state, targetOf(u));
        QCOMPARE(receipt->updateSha256, update::digestOf(u));
        const size_t before = b.tray.log.size();
        QFile::remove(QString::fromStdString(b.path("9001-1.keravon-receipt")));
        QCOMPARE(b.apply(), 0); // already applied
        QCOMPARE(b.writesSince(before), 0);
        QVERIFY(b.receipt());
    }

    // What was written is read back, and only that: the blocks of the changed words and the changed counters
    // (the rest was read moments before); a product ID written makes every read answer to it, so then all is.
    void readsBackWhatItWrote_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("readBack"); // the reads after the first write, before the receipt's MAC
        QTest::newRow("words") << "words"
                               << "R0 R32";
        QTest::newRow("counters") << "counters"
                                  << "c0 c2";
        QTest::newRow("product ID") << "product ID"
                                    << "R0 R16 R32 R48 c0 c1 c2";
    }

    void readsBackWhatItWrote()
    {
        QFETCH(QString, shape);
        QFETCH(QString, readBack);
        Bench b;
        const update::Update u = makeUpdate(shape.toStdString());
        save(b.file(), update::encode(u));
        QCOMPARE(b.apply(), 0);
        QCOMPARE(stateOf(b.tray.keys[0]), targetOf(u));
        QStringList after;
        bool written = false;
        for (const std::string& entry : b.tray.log) {
            const char c = entry[0];
            if (c == 'E' && written)
                break; // the receipt's MAC
            written = written || c == 'D' || c == 'C' || c == 'P';
            if (written && (c == 'R' || c == 'c'))
                after << QString::fromStdString(entry);
        }
        QCOMPARE(after.join(' '), readBack);
    }

    // A write the key answered but did not keep is found by the read-back: no receipt, the error said.
    void aWriteNotKeptIsFound_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("a word") << "words";
        QTest::newRow("a counter") << "counters";
    }

    void aWriteNotKeptIsFound()
    {
        QFETCH(QString, shape);
        Bench b;
        const update::Update u = makeUpdate(shape.toStdString());
        save(b.file(), update::encode(u));
        const keysim::KeyState before = b.tray.keys[0];
        // Right after the first write, the key is what it was before it.
        b.tray.before = [&](int) {
            const std::string& last = b.tray.log.empty() ? std::string() : b.tray.log.back();
            if (!last.empty() && (last[0] == 'D' || last[0] == 'C')) {
                b.tray.keys[0].memory = before.memory;
                b.tray.keys[0].counters = before.counters;
                b.tray.before = nullptr;
            }
        };
        std::string err;
        QCOMPARE(b.apply(&err), exitcode::kVerifyMismatch);
        QVERIFY2(err.find("reads back otherwise") != std::string::npos, err.c_str());
        QVERIFY(!QFile::exists(QString::fromStdString(b.path("9001-1.keravon-receipt"))));
    }

    // The key pulled out at each write of an update: the same file applied again finishes it.
    void stoppedAtEachWrite_data()
    {
        QTest::addColumn<QString>("shape");
        for (const QString& s : shapes())
            QTest::newRow(qPrintable(s)) << s;
    }

    void stoppedAtEachWrite()
    {
        QFETCH(QString, shape);
        const update::Update u = makeUpdate(shape.toStdString());
        int writes = 0;
        {
            Bench whole;
            save(whole.file(), update::encode(u));
            QCOMPARE(whole.apply(), 0);
            writes = whole.writesSince(0);
        }
        QVERIFY(writes >= 1);
        for (int cut = 0; cut < writes; ++cut) {
            Bench b;
            save(b.file(), update::encode(u));
            int seen = 0;
            b.tray.before = [&](int) {
                const std::string& last = b.tray.log.empty() ? std::string() : b.tray.log.back();
                if (!last.empty() && (last[0] == 'D' || last[0] == 'C' || last[0] == 'P') && ++seen > cut)
                    b.tray.pull();
            };
            QVERIFY2(b.apply() != 0, qPrintable(QString("stopped after write %1").arg(cut + 1)));
            QVERIFY(!b.receipt());
            b.tray.before = nullptr;
            b.tray.attached = 0;
            QCOMPARE(update::classify(u, stateOf(b.tray.keys[0])),
                     cut + 1 == writes ? update::Holds::Applied : update::Holds::HalfApplied);
            QCOMPARE(b.apply(), 0);
            QCOMPARE(stateOf(b.tray.keys[0]), targetOf(u));
            QVERIFY(b.receipt());
        }
    }

    // A key changed by hand since (a word the update does not change, or a changed one to a third value) is
    // refused, and nothing is written.
    void changedByHand_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("word");
        QTest::addColumn<uint32_t>("value");
        for (const QString& s : shapes()) {
            QTest::addRow("%s, another word", qPrintable(s)) << s << 9 << 9999u;
            QTest::addRow("%s, a changed word", qPrintable(s)) << s << 5 << 7777u;
        }
    }

    void changedByHand()
    {
        QFETCH(QString, shape);
        QFETCH(int, word);
        QFETCH(uint32_t, value);
        Bench b;
        b.tray.keys[0].memory[static_cast<size_t>(word)] = value;
        save(b.file(), update::encode(makeUpdate(shape.toStdString())));
        QCOMPARE(b.apply(), exitcode::kVerifyMismatch);
        QCOMPARE(b.writesSince(0), 0);
    }

    // A forged update is refused before anything is written.
    void forgedUpdates_data()
    {
        QTest::addColumn<QString>("forgery");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("one byte changed") << "byte" << exitcode::kVerifyMismatch;
        QTest::newRow("MAC with the wrong key") << "wrong key" << exitcode::kVerifyMismatch;
        QTest::newRow("MAC of another update") << "copied MAC" << exitcode::kVerifyMismatch;
        QTest::newRow("another slot named") << "slot" << exitcode::kVerifyMismatch;
        QTest::newRow("for another serial") << "serial" << exitcode::kRefused;
        QTest::newRow("expired") << "expired" << exitcode::kInvalidInput;
        QTest::newRow("not JSON") << "garbage" << exitcode::kInvalidInput;
        QTest::newRow("a member it does not know") << "member" << exitcode::kInvalidInput;
        QTest::newRow("text after a NUL") << "nul" << exitcode::kInvalidInput;
        QTest::newRow("a place named twice") << "twice" << exitcode::kInvalidInput;
        QTest::newRow("places out of order") << "order" << exitcode::kInvalidInput;
    }

    void forgedUpdates()
    {
        QFETCH(QString, forgery);
        QFETCH(int, exitCode);
        Bench b;
        update::Update u = makeUpdate("together");
        std::string text;
        if (forgery == "byte") {
            text = update::encode(u);
            const size_t at = text.find("\"to\": 555");
            QVERIFY(at != std::string::npos);
            text[at + 8] = '6';
        } else if (forgery == "wrong key") {
            text = update::encode(makeUpdate("together", kWrongKey));
        } else if (forgery == "copied MAC") {
            u.mac = makeUpdate("words").mac;
            text = update::encode(u);
        } else if (forgery == "slot") {
            u.authSlot = 1;
            text = update::encode(u);
        } else if (forgery == "serial") {
            text = update::encode(makeUpdate("together", kAuthKey, kSerial + 1));
        } else if (forgery == "expired") {
            u.validUntil = update::daysFromToday(-1);
            u.mac = update::macWithKey(update::canonicalText(u), kAuthKey);
            text = update::encode(u);
        } else if (forgery == "garbage") {
            text = "{\"format\": \"keravon-update\", ";
        } else if (forgery == "twice" || forgery == "order") {
            nlohmann::json j = nlohmann::json::parse(update::encode(u));
            nlohmann::json& words = j["changes"]["words"];
            if (forgery == "twice")
                words.insert(words.begin() + 1, words[0]); // the same place, right after itself
            else
                std::swap(words[0], words[1]);
            text = j.dump(2);
        } else if (forgery == "nul") {
            text = update::encode(u);
            text += std::string("\0 garbage {", 12);
        } else {
            text = update::encode(u);
            text.insert(1, "\"extra\": 1, ");
        }
        save(b.file(), text);
        QCOMPARE(b.apply(), exitCode);
        QCOMPARE(b.writesSince(0), 0);
        QVERIFY(!QFile::exists(QString::fromStdString(b.path("9001-1.keravon-receipt"))));
    }

    // With an update counter (the profile's updateCounter, here counter 7), an update is taken once, in its
    // order: update 1 (word 5 to 1) then update 2 (back to 105), and update 1 replayed after that is refused
    // whatever the state; update 2 again gets a new receipt and nothing written; update 3 before 2 is refused;
    // the number is the update's last write.
    void anUpdateIsTakenOnceInItsOrder()
    {
        Bench b;
        const auto numbered = [](uint32_t number, const update::CoveredState& from, uint32_t to) {
            update::Update u;
            u.serial = kSerial;
            u.profile = "Product A";
            u.number = number;
            u.validUntil = update::daysFromToday(30);
            u.authSlot = kAuthSlot;
            u.updateCounter = 7;
            u.memoryWords = 64;
            u.counterCount = 3;
            u.productId = from.productId;
            u.before = update::stateDigest(from);
            update::CoveredState after = from;
            after.memory[5] = to;
            u.changes = update::changesBetween(from, after);
            u.mac = update::macWithKey(update::canonicalText(u), kAuthKey);
            return u;
        };
        const update::CoveredState issued = stateOf(issuedKey());
        const update::Update first = numbered(1, issued, 1);
        const update::Update second = numbered(2, targetOf(first), 105);
        const update::Update third = numbered(3, targetOf(second), 7);
        const auto applied = [&](const update::Update& u, std::string* err = nullptr) {
            save(b.file(), update::encode(u));
            return b.apply(err);
        };
        QCOMPARE(applied(third), exitcode::kVerifyMismatch); // update 3 before 1 and 2
        QCOMPARE(b.tray.keys[0].counters[7], 0u);
        size_t log = b.tray.log.size();
        QCOMPARE(applied(first), 0);
        QCOMPARE(b.tray.keys[0].memory[5], 1u);
        QCOMPARE(b.tray.keys[0].counters[7], 1u);
        // The number is the last write: after it, only reads.
        std::vector<std::string> writes;
        for (size_t i = log; i < b.tray.log.size(); ++i) {
            if (std::string("DCP").find(b.tray.log[i][0]) != std::string::npos)
                writes.push_back(b.tray.log[i]);
        }
        QCOMPARE(writes, (std::vector<std::string>{"D0", "C7"}));
        QCOMPARE(applied(second), 0);
        QCOMPARE(b.tray.keys[0].memory[5], 105u);
        QCOMPARE(b.tray.keys[0].counters[7], 2u);
        // The key holds update 1's "before" again, but it has taken update 2: update 1 is not for it any more.
        std::string err;
        log = b.tray.log.size();
        QCOMPARE(applied(first, &err), exitcode::kVerifyMismatch);
        QVERIFY2(err.find("the key has taken update 2") != std::string::npos, err.c_str());
        QCOMPARE(b.writesSince(log), 0);
        QCOMPARE(b.tray.keys[0].memory[5], 105u);
        // Update 2 again: the key holds it; a new receipt, nothing written.
        QFile::remove(QString::fromStdString(b.path("9001-2.keravon-receipt")));
        log = b.tray.log.size();
        QCOMPARE(applied(second), 0);
        QCOMPARE(b.writesSince(log), 0);
        QVERIFY(QFile::exists(QString::fromStdString(b.path("9001-2.keravon-receipt"))));
        // Written half-way (the words, not yet the number): applied again, it finishes with the number.
        b.tray.keys[0].memory[5] = 7; // third's words, its number not written
        QCOMPARE(applied(third), 0);
        QCOMPARE(b.tray.keys[0].counters[7], 3u);
        // A version-1 file names no counter, and one that names a counter it covers is refused as malformed.
        update::Update covers = numbered(4, targetOf(third), 9);
        covers.updateCounter = 2;
        QVERIFY(!update::decodeUpdate(update::encode(covers)).update);
    }

    // Every key holds a key of its own in its authentication slot: the holder of key 9001, with nothing but the
    // tool and that key, makes an update for key 9002 with 9001's slot (the MAC `keravon encrypt --slot 2`
    // gives), and 9002 refuses it with nothing written; the issuer's update, made with 9002's own key derived
    // from the master key, applies.
    void anotherKeyOfTheProductMakesNoUpdate_data()
    {
        QTest::addColumn<bool>("byTheIssuer");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("made with key 9001 attached") << false << exitcode::kVerifyMismatch;
        QTest::newRow("made by the issuer") << true << 0;
    }

    void anotherKeyOfTheProductMakesNoUpdate()
    {
        QFETCH(bool, byTheIssuer);
        QFETCH(int, exitCode);
        Bench b;
        b.tray.keys[0].keySlots[kAuthSlot] = updatekey::forSerial(kAuthKey, kSerial);
        b.tray.keys[1].keySlots[kAuthSlot] = updatekey::forSerial(kAuthKey, kSerial + 1);
        update::Update u = makeUpdate("together", updatekey::forSerial(kAuthKey, kSerial + 1), kSerial + 1);
        if (!byTheIssuer) // key 9001 is attached: its slot enciphers
            u.mac = update::macByKey(b.tray, 4661, kAuthSlot, update::canonicalText(u)).mac;
        save(b.file(), update::encode(u));
        b.tray.swapTo(1);
        const size_t before = b.tray.log.size();
        QCOMPARE(b.apply(), exitCode);
        QCOMPARE(b.writesSince(before) == 0, exitCode != 0);
        QCOMPARE(stateOf(b.tray.keys[1]) == targetOf(u), exitCode == 0);
    }

    // The MAC the key computes with its slot and the one the tool's XTEA computes with the slot's words agree,
    // on fixed vectors; the first is pinned, so that a change of the construction cannot pass unseen (the
    // Windows build checks the same vector through the simulated key's DLL).
    void macsAgree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("a line") << "keravon-update 1\n";
        QTest::newRow("long") << QString(1000, 'x');
    }

    void macsAgree()
    {
        QFETCH(QString, text);
        TrayDevice tray;
        tray.keys = {issuedKey()};
        const update::KeyMac byKey = update::macByKey(tray, 4661, kAuthSlot, text.toStdString());
        QCOMPARE(byKey.code, 0);
        QCOMPARE(byKey.mac, update::macWithKey(text.toStdString(), kAuthKey));
        QCOMPARE(tray.log.size(), size_t{4}); // four cipher calls
        if (text.isEmpty())
            QCOMPARE(QString::fromStdString(update::macText(byKey.mac)), QStringLiteral(KRV_UPDATE_VECTOR));
    }

    // The issuer's side on a real SQLite record: an update made from the issued row, applied, its receipt
    // recorded once; a forged receipt is refused and records nothing.
    void receiptsOnTheRecord_data()
    {
        QTest::addColumn<QString>("forgery");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the key's own") << "" << 0;
        QTest::newRow("a key issued with the shared master key") << "shared" << 0;
        QTest::newRow("MAC by another key of the product") << "other key" << exitcode::kVerifyMismatch;
        QTest::newRow("the key's own, its row as recorded before") << "old row" << 0;
        QTest::newRow("one byte changed") << "byte" << exitcode::kVerifyMismatch;
        QTest::newRow("MAC with the wrong key") << "wrong key" << exitcode::kVerifyMismatch;
        QTest::newRow("MAC of another receipt") << "copied MAC" << exitcode::kVerifyMismatch;
        QTest::newRow("for another serial") << "serial" << exitcode::kVerifyMismatch;
        QTest::newRow("for an update never made") << "unmade" << exitcode::kVerifyMismatch;
        QTest::newRow("for another update of that number") << "digest" << exitcode::kVerifyMismatch;
    }

    void receiptsOnTheRecord()
    {
        QFETCH(QString, forgery);
        QFETCH(int, exitCode);
        Bench b;
        // Keys hold a key of their own in the authentication slot, derived from the master key file; a key
        // issued before they did holds the master key itself.
        const std::array<uint32_t, 4> macKey = forgery == "shared" ? kAuthKey : updatekey::forSerial(kAuthKey, kSerial);
        b.tray.keys[0].keySlots[kAuthSlot] = macKey;
        b.tray.keys[1].keySlots[kAuthSlot] = updatekey::forSerial(kAuthKey, kSerial + 1);
        const std::string where = b.issuer(macKey);
        QVERIFY(!where.empty());
        text::Line error;
        const cli::Output out(b.global);
        cli::UpdateMakeOptions make = b.make(where);
        std::string printed;
        // A dry run tells the same, and makes nothing.
        cli::Global dry = b.global;
        dry.dryRun = true;
        const cli::Output dryOut(dry);
        QCOMPARE(quietly([&] { return cli::updateMake(dryOut, make); }, nullptr, &printed), 0);
        QCOMPARE(QString::fromStdString(printed).contains("\"warning\""), forgery == "shared");
        QVERIFY(!QFile::exists(QString::fromStdString(b.file())));
        QCOMPARE(quietly([&] { return cli::updateMake(out, make); }, nullptr, &printed), 0);
        // The issuer is told when a key holds the shared key, which any key of the product can forge MACs with.
        QCOMPARE(QString::fromStdString(printed).contains("holds the product's shared update key"),
                 forgery == "shared");
        QVERIFY(!QString::fromStdString(load(b.file())).contains("warning"));
        QCOMPARE(b.apply(), 0);
        QCOMPARE(b.tray.keys[0].counters[2], 70u);
        QCOMPARE(b.tray.keys[0].memory[5], 555u);
        const std::optional<update::Receipt> made = b.receipt(macKey);
        QVERIFY(made);
        update::Receipt r = *made;
        if (forgery == "byte")
            r.state.counters[2] = 71;
        else if (forgery == "wrong key")
            r.mac = update::macWithKey(update::canonicalText(r), kWrongKey);
        else if (forgery == "copied MAC")
            r.mac = makeUpdate("words").mac;
        else if (forgery == "serial")
            r.serial = kSerial + 1;
        else if (forgery == "unmade") {
            r.update = 2;
            r.mac = update::macWithKey(update::canonicalText(r), macKey); // as if the key had made it
        } else if (forgery == "digest") {
            // Signed by the key itself, but for an update text the record never made.
            r.updateSha256 = std::string(64, 'a');
            r.mac = update::macWithKey(update::canonicalText(r), macKey);
        } else if (forgery == "other key") {
            // The holder of key 9002, with nothing but the tool and that key: its slot makes the MAC.
            r.state.memory[7] = 7777;
            b.tray.swapTo(1);
            r.mac = update::macByKey(b.tray, 4661, kAuthSlot, update::canonicalText(r)).mac;
            b.tray.swapTo(0);
        }
        save(b.path("receipt"), update::encode(r));
        const cli::ReceiptOptions receipt{b.path("p.json"), b.path("receipt"), where, "office"};
        QCOMPARE(quietly([&] { return cli::recordsReceipt(out, receipt); }), exitCode);
        std::unique_ptr<provision::Records> record = records::open(where, records::Open::Existing, error);
        const std::vector<provision::Row> rows = record->list(kSerial, error);
        QCOMPARE(rows.size(), exitCode == 0 ? size_t{3} : size_t{2});
        QCOMPARE(rows[1].result, std::string("update-made"));
        if (exitCode != 0)
            return;
        QCOMPARE(rows[2].result, std::string("updated"));
        QCOMPARE(rows[2].memorySha256, sha256::hexOfWords(b.tray.keys[0].memory));
        QCOMPARE(rows[2].counters, std::string("5,6,70"));
        // Told, not recorded twice.
        QCOMPARE(quietly([&] { return cli::recordsReceipt(out, receipt); }), 0);
        QCOMPARE(record->list(kSerial, error).size(), size_t{3});
        if (forgery == "old row") { // an updated row recorded before its state's words were named "words"
            record.reset();
            QCOMPARE(behindTheBack(where, "UPDATE issued_keys SET detail = replace(detail, '\"words\"', '\"memory\"')"
                                          " WHERE result = 'updated'"),
                     1);
        }
        // The next update starts from what the key now holds.
        make.setCounters = {"2=80"};
        make.setWords = {};
        QCOMPARE(quietly([&] { return cli::updateMake(out, make); }), 0);
        const update::DecodedUpdate next = update::decodeUpdate(load(b.path("9001-2.keravon-update")));
        QVERIFY(next.update);
        QCOMPARE(next.update->changes, (std::vector<update::Change>{{update::Change::Kind::Counter, 2, 70, 80}}));
        QCOMPARE(next.update->before, update::stateDigest(stateOf(b.tray.keys[0])));
    }

    // The issuer's logic on its own, from the record's rows of a key: what it makes ready, and what it refuses,
    // before anything is written.
    void theIssuerMakesAnUpdateReady_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("counters");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("said");
        QTest::newRow("a word and a counter") << "9001" << QStringList{"5=555"} << QStringList{"2=70"} << 0 << "";
        QTest::newRow("nothing changed") << "9001" << QStringList{} << QStringList{"2=7"} << exitcode::kInvalidInput
                                         << "would change nothing";
        QTest::newRow("a key never issued")
            << "9002" << QStringList{"5=555"} << QStringList{} << exitcode::kRefused << "was never issued";
        QTest::newRow("a word past the memory")
            << "9001" << QStringList{"9999=1"} << QStringList{} << exitcode::kInvalidInput << "ADDRESS=VALUE";
        QTest::newRow("a counter the record does not know")
            << "9001" << QStringList{} << QStringList{"3=1"} << exitcode::kInvalidInput << "N=VALUE";
    }
    void theIssuerMakesAnUpdateReady()
    {
        QFETCH(QString, serial);
        QFETCH(QStringList, words);
        QFETCH(QStringList, counters);
        QFETCH(int, refused);
        QFETCH(QString, said);
        Bench b;
        const std::array<uint32_t, 4> own = updatekey::forSerial(kAuthKey, kSerial);
        const std::string where = b.issuer(own);
        QVERIFY(!where.empty());
        text::Line error;
        std::unique_ptr<provision::Records> record = records::open(where, records::Open::Existing, error);
        QVERIFY(record);
        const uint32_t key = serial.toUInt();
        const std::vector<provision::Row> rows = record->list(key, error);
        update::Asked asked;
        asked.profile = b.path("p.json");
        for (const QString& w : words)
            asked.setWords.push_back(w.toStdString());
        for (const QString& c : counters)
            asked.setCounters.push_back(c.toStdString());
        const update::NumberReader decimal = [](const std::string& text, uint64_t maximum) -> std::optional<uint64_t> {
            bool ok = false;
            const qulonglong n = QString::fromStdString(text).toULongLong(&ok);
            return ok && n <= maximum ? std::optional<uint64_t>(n) : std::nullopt;
        };
        const update::Issuer issuer(asked.profile);
        QVERIFY(issuer.profile());
        std::optional<engine::Key> macKey;
        update::Refusal refusal;
        const std::optional<update::Ready> ready = update::ready(
            issuer, key, rows, asked, decimal, "2099-12-31", "office", serial.toStdString(), where, macKey, refusal);
        QCOMPARE(refusal.code, refused);
        QVERIFY2(QString::fromStdString(refusal.message).contains(said), refusal.message.c_str());
        QCOMPARE(ready.has_value(), refused == 0);
        QCOMPARE(record->list(key, error).size(), rows.size()); // nothing is recorded by making ready
        if (!ready)
            return;
        // The MAC key is the key's own, and the row records what the key is to hold.
        QVERIFY(macKey && *macKey == own);
        QCOMPARE(ready->update.changes,
                 (std::vector<update::Change>{{update::Change::Kind::Word, 5, issuedKey().memory[5], 555},
                                              {update::Change::Kind::Counter, 2, 7, 70}}));
        QCOMPARE(ready->update.before, update::stateDigest(stateOf(issuedKey())));
        std::vector<uint32_t> memory = issuedKey().memory;
        memory[5] = 555;
        QCOMPARE(ready->row.memorySha256, sha256::hexOfWords(memory));
        QCOMPARE(ready->row.counters, std::string("5,6,70"));
        QCOMPARE(ready->row.result, std::string("update-made"));
        QCOMPARE(ready->row.station, std::string("office"));
        QVERIFY(ready->warning.empty());
    }

    // An update's number is drawn once, with its row: a number another make took meanwhile (kept as drawn, its
    // row not yet listed) is passed over, and two makes at the same moment get two numbers, each of whose
    // receipts is recorded against its own update.
    void updateNumbersAreDrawnOnce()
    {
        Bench b;
        const std::array<uint32_t, 4> own = updatekey::forSerial(kAuthKey, kSerial);
        b.tray.keys[0].keySlots[kAuthSlot] = own;
        const std::string where = b.issuer(own);
        QVERIFY(!where.empty());
        QCOMPARE(behindTheBack(where, "INSERT INTO drawn_numbers (profile, sequence, number, key_row) VALUES"
                                      " ('Product A', 'update 9001', 1, 999)"),
                 1);
        const cli::Output out(b.global);
        QCOMPARE(quietly([&] { return cli::updateMake(out, b.make(where)); }), 0);
        QVERIFY(!QFile::exists(QString::fromStdString(b.path("9001-1.keravon-update"))));
        const update::DecodedUpdate second = update::decodeUpdate(load(b.path("9001-2.keravon-update")));
        QVERIFY(second.update);
        QCOMPARE(second.update->number, 2u);

        // Two makes at once, each a process of its own started at the same moment, into folders of their own.
        QVERIFY(QDir(b.dir.path()).mkpath("a") && QDir(b.dir.path()).mkpath("b"));
        int go[2];
        QCOMPARE(::pipe(go), 0);
        std::vector<pid_t> makers;
        for (const char* folder : {"a", "b"}) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                char c = 0;
                if (::read(go[0], &c, 1) != 1)
                    ::_exit(99);
                cli::UpdateMakeOptions m = b.make(where);
                m.outFolder = b.path(folder);
                m.setWords = {std::string(folder) == "a" ? "5=1" : "6=2"};
                ::_exit(quietly([&] { return cli::updateMake(out, m); }));
            }
            makers.push_back(child);
        }
        ::close(go[0]);
        QCOMPARE(::write(go[1], "gg", 2), ssize_t{2});
        ::close(go[1]);
        for (pid_t child : makers) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        QStringList made =
            QDir(b.dir.filePath("a")).entryList(QDir::Files) + QDir(b.dir.filePath("b")).entryList(QDir::Files);
        made.sort();
        QCOMPARE(made, (QStringList{"9001-3.keravon-update", "9001-4.keravon-update"}));
        // Each is applied to the key as issued, and its receipt recorded against its own update.
        for (const QString& name : made) {
            const QString file = QFileInfo::exists(b.dir.filePath("a/" + name)) ? b.dir.filePath("a/" + name)
                                                                                : b.dir.filePath("b/" + name);
            b.tray.keys[0] = issuedKey();
            b.tray.keys[0].keySlots[kAuthSlot] = own;
            QVERIFY(QFile::copy(file, QString::fromStdString(b.file())));
            QCOMPARE(b.apply(), 0);
            QFile::remove(QString::fromStdString(b.file()));
            const QString receipt =
                QString::fromStdString(b.path("9001-1.keravon-receipt")).replace("9001-1", name.left(6));
            const cli::ReceiptOptions options{b.path("p.json"), receipt.toStdString(), where, "office"};
            QCOMPARE(quietly([&] { return cli::recordsReceipt(out, options); }), 0);
        }
        text::Line error;
        std::unique_ptr<provision::Records> record = records::open(where, records::Open::Existing, error);
        int updated = 0;
        std::set<uint32_t> numbers;
        for (const provision::Row& r : record->list(kSerial, error)) {
            updated += r.result == "updated";
            if (r.result == "update-made")
                QVERIFY(numbers
                            .insert(static_cast<uint32_t>(
                                QJsonDocument::fromJson(QByteArray::fromStdString(r.detail))["update"].toInt()))
                            .second);
        }
        QCOMPARE(updated, 2);
        QCOMPARE(numbers, (std::set<uint32_t>{2, 3, 4}));
    }

    // The process killed (SIGKILL) right after each write of an update, on the simulated key's library and its
    // durable state file: the same file applied again ends with the key in the new state and a receipt that
    // verifies.
    void killedAtEachWrite()
    {
        QTemporaryDir dir;
        const std::string state = dir.filePath("key.json").toStdString();
        const std::string file = dir.filePath("9001-1.keravon-update").toStdString();
        qputenv("KRV_SIM_STATE", QByteArray::fromStdString(state));
        std::string error;
        const std::unique_ptr<DeviceLibrary> library = DeviceLibrary::bind(simulatedLibraryPath(), error);
        QVERIFY2(library, error.c_str());
        const update::Update u = makeUpdate("together");
        save(file, update::encode(u));
        cli::Global g;
        g.yes = true;
        g.json = true;
        const cli::Output out(g);
        for (int cut = 1;; ++cut) {
            QVERIFY(keysim::saveState(state, issuedKey()).empty());
            const pid_t child = fork();
            if (child == 0) {
                KilledAfter device(*library, cut);
                _exit(quietly([&] { return cli::updateApply(device, out, file); }));
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            if (WIFEXITED(status)) {
                QCOMPARE(WEXITSTATUS(status), 0); // no write was left to be killed at
                QVERIFY(cut > 4);
                break;
            }
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            QVERIFY(!QFile::exists(dir.filePath("9001-1.keravon-receipt")));
            QCOMPARE(quietly([&] { return cli::updateApply(*library, out, file); }), 0);
            const keysim::LoadResult held = keysim::loadState(state);
            QVERIFY(held.state);
            QCOMPARE(stateOf(*held.state), targetOf(u));
            const update::DecodedReceipt r =
                update::decodeReceipt(load(dir.filePath("9001-1.keravon-receipt").toStdString()));
            QVERIFY(r.receipt);
            QCOMPARE(update::macWithKey(update::canonicalText(*r.receipt), kAuthKey), r.receipt->mac);
            QCOMPARE(r.receipt->state, targetOf(u));
            QFile::remove(dir.filePath("9001-1.keravon-receipt"));
        }
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the record's SQL drivers are plugins
    TestUpdate test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_update.moc"
