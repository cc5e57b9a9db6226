// Every writing command of keravon, with the key swapped for another at each single device call of its run:
// it exits 0 only when the key it was given holds what it wrote and the other key holds nothing of it. The
// keys' own state is compared, not what the command printed. Beside it: a slot write the library drops, and a
// restore whose counter write fails at each place.
#include "cli/Conformance.hpp"
#include "cli/KeyCommands.hpp"
#include "cli/Output.hpp"
#include "cli/UpdateApply.hpp"
#include "common/Xtea.hpp"
#include "engine/Backup.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyFile.hpp"
#include "support/Quietly.hpp"
#include "support/TrayDevice.hpp"
#include "support/Updates.hpp"
#include "update/FieldUpdate.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <iostream>
#include <sstream>

namespace {

keysim::KeyState key(uint32_t serial)
{
    keysim::KeyState k = trayKey(serial, 160, 20); // ten blocks: more than one between two looks at the key
    for (uint32_t i = 0; i < 160; ++i)
        k.memory[i] = serial * 1000 + i;
    return k;
}

const engine::Key kSlotKey = {0xA1B2C3D4, 0x01020304, 0x0BADF00D, 0x600DCAFE};

struct Bench {
    TrayDevice tray;
    QTemporaryDir dir;
    cli::Global global;
    Bench()
    {
        tray.keys = {key(501), key(502)};
        global.yes = true;
        global.json = true;
        global.expectedSerial = 501; // the key named; a swap before the first look is refused at once
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
};

// What a case runs, and what the key it was given must hold when it says it is done.
struct Case {
    const char* name;
    std::function<void(Bench&)> prepare;
    std::function<int(Bench&, const cli::Output&)> run;
    std::function<bool(const keysim::KeyState&, const Bench&)> holds;
    // Every look at the key (a configuration call) is one that a write must wait for; not so in the
    // conformance checks, which read the configuration as one of their checks.
    bool everyLookGuards = true;
};

std::vector<uint32_t> image()
{
    std::vector<uint32_t> words(160);
    for (uint32_t i = 0; i < 160; ++i)
        words[i] = 0x70000000 + i;
    return words;
}

std::vector<uint32_t> counterValues()
{
    std::vector<uint32_t> values(20);
    for (uint32_t i = 0; i < 20; ++i)
        values[i] = 900 + i;
    return values;
}

void saveText(const std::string& path, const std::string& text)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) < 0)
        qFatal("cannot write %s", path.c_str());
}

bool slotHolds(const keysim::KeyState& k, int slot, const engine::Key& words)
{
    return k.keySlots[static_cast<size_t>(slot)] == std::array<uint32_t, 4>(words);
}

// A memory image of the key's serial written, only the blocks that differ or all of them.
Case memoryCase(const char* name, bool allBlocks)
{
    return {name,
            [](Bench& b) {
                saveText(b.path("m.json"),
                         imagefile::encode({imagefile::Kind::Memory, 501u, 4660u, image()}, imagefile::Format::Json));
            },
            [allBlocks](Bench& b, const cli::Output& out) {
                return cli::memoryWrite(b.tray, out, {b.path("m.json"), "", allBlocks, false, {}});
            },
            [](const keysim::KeyState& k, const Bench&) { return k.memory == image(); }};
}

// An update for key 501 (its slot 2 holds the key of zeros): two words, a counter and the product ID.
update::Update updateFor501()
{
    const keysim::KeyState k = key(501);
    const update::CoveredState before{k.productId, k.memory, k.counters};
    update::CoveredState after = before;
    after.memory[5] = 5555;
    after.memory[100] = 100100;
    after.counters[3] = 33;
    after.productId = 4662;
    return madeUpdate(501, before, after, {0, 0, 0, 0}, 2, 1);
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        memoryCase("memory write", false),
        memoryCase("memory write --all-blocks", true),
        {"counters write",
         [](Bench& b) {
             saveText(b.path("c.json"), imagefile::encode({imagefile::Kind::Counters, 501u, 4660u, counterValues()},
                                                          imagefile::Format::Json));
         },
         [](Bench& b, const cli::Output& out) {
             return cli::countersWrite(b.tray, out, {b.path("c.json"), "", false, false, {}});
         },
         [](const keysim::KeyState& k, const Bench&) { return k.counters == counterValues(); }},
        {"counters write --set", [](Bench&) {},
         [](Bench& b, const cli::Output& out) {
             return cli::countersWrite(b.tray, out, {"", "", false, false, {"3=33", "17=77"}});
         },
         [](const keysim::KeyState& k, const Bench&) { return k.counters[3] == 33 && k.counters[17] == 77; }},
        {"product-id set", [](Bench&) {},
         [](Bench& b, const cli::Output& out) { return cli::productIdSet(b.tray, out, "4661"); },
         [](const keysim::KeyState& k, const Bench&) { return k.productId == 4661; }},
        {"key write", [](Bench& b) { QVERIFY(keyfile::writeNewFile(b.path("slot.key"), kSlotKey).empty()); },
         [](Bench& b, const cli::Output& out) {
             cli::SlotOptions o;
             o.slot = 2;
             o.keyFile = b.path("slot.key");
             return cli::keyWrite(b.tray, out, o);
         },
         [](const keysim::KeyState& k, const Bench&) { return slotHolds(k, 2, kSlotKey); }},
        {"key generate --slot", [](Bench&) {},
         [](Bench& b, const cli::Output& out) {
             QFile::remove(QString::fromStdString(b.path("new.key")));
             cli::SlotOptions o;
             o.slot = 1;
             o.out = b.path("new.key");
             return cli::keyGenerate(&b.tray, out, o);
         },
         [](const keysim::KeyState& k, const Bench& b) {
             const keyfile::Read made = keyfile::readFile(b.path("new.key"));
             return made.key && slotHolds(k, 1, *made.key);
         }},
        {"restore",
         [](Bench& b) {
             backup::Backup saved{501, 2, "2", 4661, image(), counterValues()};
             saveText(b.path("b.json"), backup::encode(saved));
         },
         [](Bench& b, const cli::Output& out) {
             return cli::restoreKey(b.tray, out, {b.path("b.json"), "", false, false, {}});
         },
         [](const keysim::KeyState& k, const Bench&) {
             return k.memory == image() && k.counters == counterValues() && k.productId == 4661;
         }},
        {"update apply", [](Bench& b) { saveText(b.path("501-1.keravon-update"), update::encode(updateFor501())); },
         [](Bench& b, const cli::Output& out) { return cli::updateApply(b.tray, out, b.path("501-1.keravon-update")); },
         [](const keysim::KeyState& k, const Bench&) {
             const update::Update u = updateFor501();
             return update::classify(u, {k.productId, k.memory, k.counters}) == update::Holds::Applied;
         }},
        {"conformance --destructive", [](Bench&) {},
         [](Bench& b, const cli::Output&) {
             const auto checks = conformance::run(b.tray, {true, 3, b.global.expectedSerial});
             for (const conformance::Check& c : checks) {
                 if (c.verdict == conformance::Verdict::Failed && c.name == std::string(conformance::kSameKey)) {
                     std::cerr << c.detail;
                     return exitcode::kRefused;
                 }
                 if (c.verdict == conformance::Verdict::Failed)
                     return exitcode::kChecksFailed;
             }
             return 0;
         },
         [](const keysim::KeyState& k, const Bench&) {
             return k.memory == key(501).memory && k.counters == key(501).counters;
         },
         false},
    };
    return all;
}

// Restores the bench's backup b.json, its lines caught; the exit code, and standard error in `err`.
int restoreFrom(Bench& b, std::string& err)
{
    const cli::Output out(b.global);
    return quietly([&] { return cli::restoreKey(b.tray, out, {b.path("b.json"), "", false, false, {}}); }, &err);
}

} // namespace

class TestKeySwap : public QObject {
    Q_OBJECT

private slots:
    void swappedAtEveryCall_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << static_cast<int>(i);
    }

    // Swapped before call N, for every N of the run: exit 0 only with the first key holding the change and the
    // second untouched; at least one swap is caught with exit 13 (another key) before the second is written.
    void swappedAtEveryCall()
    {
        QFETCH(int, index);
        const Case& c = cases()[static_cast<size_t>(index)];
        int calls = 0;
        int lastWrite = -1; // the run's last write call
        {
            Bench b;
            c.prepare(b);
            const cli::Output out(b.global);
            QCOMPARE(quietly([&] { return c.run(b, out); }), 0);
            QVERIFY(c.holds(b.tray.keys[0], b));
            calls = b.tray.calls;
            for (int i = 0; i < static_cast<int>(b.tray.log.size()); ++i) {
                if (std::string("DCKP").find(b.tray.log[static_cast<size_t>(i)][0]) != std::string::npos)
                    lastWrite = i;
            }
        }
        int refused = 0;
        for (int at = 0; at <= calls; ++at) {
            Bench b;
            c.prepare(b);
            b.tray.before = [&b, at](int call) {
                if (call == at)
                    b.tray.swapTo(1);
            };
            const cli::Output out(b.global);
            std::string err;
            const int code = quietly([&] { return c.run(b, out); }, &err);
            const bool otherTouched = !(b.tray.keys[1] == key(502));
            const QByteArray where = QByteArray(c.name) + ", swapped before call " + QByteArray::number(at) +
                                     ": exit " + QByteArray::number(code) + ", " + QByteArray::fromStdString(err);
            if (c.everyLookGuards) {
                // The key swapped in receives nothing once the command looked at the key again, and at most the
                // one write it was swapped in right before.
                QVERIFY2(b.tray.writesAfterALook(static_cast<size_t>(at)) == 0, where.constData());
                QVERIFY2(b.tray.writesFrom(static_cast<size_t>(at)) <= 1, where.constData());
            }
            if (code == 0) {
                QVERIFY2(!otherTouched, where.constData());
                QVERIFY2(c.holds(b.tray.keys[0], b), where.constData());
            }
            // A swap after the last write is found by the look after the read-back: what was read back from
            // the other key is never a verification, nor a difference of the key written.
            if (c.everyLookGuards && at > lastWrite && at < calls)
                QVERIFY2(code == exitcode::kRefused, where.constData());
            if (code == exitcode::kRefused) {
                ++refused;
                QVERIFY2(err.find("502") != std::string::npos && err.find("501") != std::string::npos,
                         where.constData());
            }
        }
        QVERIFY(refused > 0);
    }

    // The serial named is the serial held to: a key swapped after the command's first look is refused.
    void theExpectedSerialIsHeldTo()
    {
        Bench b;
        b.global.expectedSerial = 501;
        b.tray.swapTo(1);
        const cli::Output out(b.global);
        std::string err;
        QCOMPARE(quietly([&] { return cli::productIdSet(b.tray, out, "4661"); }, &err), exitcode::kRefused);
        QVERIFY(err.find("not 501") != std::string::npos);
        QVERIFY(b.tray.keys[1] == key(502));
    }

    // A library that answers 0 to a slot write and keeps the old key is found by the check value the key
    // written must give.
    void aDroppedSlotWriteIsNoSuccess_data()
    {
        QTest::addColumn<bool>("generate");
        QTest::newRow("key write") << false;
        QTest::newRow("key generate") << true;
    }

    void aDroppedSlotWriteIsNoSuccess()
    {
        QFETCH(bool, generate);
        Bench b;
        b.tray.faults.push_back({'K', 2, 0});
        QVERIFY(keyfile::writeNewFile(b.path("slot.key"), kSlotKey).empty());
        cli::SlotOptions o;
        o.slot = 2;
        if (generate)
            o.out = b.path("new.key");
        else
            o.keyFile = b.path("slot.key");
        const cli::Output out(b.global);
        std::string err;
        const int code =
            quietly([&] { return generate ? cli::keyGenerate(&b.tray, out, o) : cli::keyWrite(b.tray, out, o); }, &err);
        QCOMPARE(code, exitcode::kVerifyMismatch);
        QVERIFY2(err.find("does not hold the key written") != std::string::npos, err.c_str());
        QVERIFY(slotHolds(b.tray.keys[0], 2, {0, 0, 0, 0}));
    }

    // A restore reads back the whole key, not only what it wrote: a word it did not write that changed on the
    // key meanwhile is found.
    void aRestoreReadsBackEverything()
    {
        Bench b;
        std::vector<uint32_t> memory = key(501).memory;
        memory[0] = 0x12345678; // only the first block differs, and is written
        saveText(b.path("b.json"), backup::encode({501, 2, "2", 4660, memory, key(501).counters}));
        b.tray.before = [&b](int) {
            if (!b.tray.log.empty() && b.tray.log.back() == "D0")
                b.tray.keys[0].memory[100] = 0xDEAD; // after the write: a word of a block never written
        };
        std::string err;
        const int code = restoreFrom(b, err);
        QCOMPARE(code, exitcode::kVerifyMismatch);
        QVERIFY2(err.find("100") != std::string::npos, err.c_str());
    }

    // A counter write that fails is named by its counter, wherever it stands in the list.
    void aRestoreNamesTheCounterThatFailed_data()
    {
        QTest::addColumn<int>("failing");
        for (int counter : {0, 3, 4, 19})
            QTest::newRow(QByteArray::number(counter).constData()) << counter;
    }

    void aRestoreNamesTheCounterThatFailed()
    {
        QFETCH(int, failing);
        Bench b;
        std::vector<uint32_t> values = key(501).counters;
        for (uint32_t i : {0u, 3u, 4u, 19u})
            values[i] = 1000 + i; // the counters the restore writes: their numbers are not their places
        saveText(b.path("b.json"), backup::encode({501, 2, "2", 4660, key(501).memory, values}));
        b.tray.faults.push_back({'C', failing, 8});
        std::string err;
        const int code = restoreFrom(b, err);
        QCOMPARE(code, 8);
        QVERIFY2(err.find("writing counter " + std::to_string(failing) + ":") != std::string::npos, err.c_str());
    }
};

QTEST_APPLESS_MAIN(TestKeySwap)
#include "tst_keyswap.moc"
