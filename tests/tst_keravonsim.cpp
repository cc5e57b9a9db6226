// keravon-sim as a person or a test bench uses it: create, show, change, faults, damaged files.
#include "device/KrvW32.h"
#include "support/Sim.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

} // namespace

class TestKeravonSim : public QObject {
    Q_OBJECT

private slots:
    void createAndShow()
    {
        TempState state;
        const Run created = runSim(state, {"create", "--model", "3", "--software-version", "2.3", "--hardware-version",
                                           "2.1", "--serial", "123456", "--product-id", "0x1234", "--memory", "40",
                                           "--counters", "5", "--slots", "4"});
        QCOMPARE(created.exitCode, 0);
        const keysim::KeyState s = state.load();
        QCOMPARE(s.config.TypeCode, 3u);
        QCOMPARE(s.config.SoftwareVersion, (2u << 16) | 3u);
        QCOMPARE(s.config.SerialNumber, 123456u);
        QCOMPARE(s.productId, 0x1234u);
        QCOMPARE(s.memory.size(), size_t{40});
        QCOMPARE(s.counters.size(), size_t{5});
        QCOMPARE(s.keySlots.size(), size_t{4});
        const Run shown = runSim(state, {"show"});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY(shown.out.contains("software version: 2.03"));
        QVERIFY(shown.out.contains("serial number:    123456"));
        QCOMPARE(runSim(state, {"create"}).exitCode, 3); // an existing key is replaced only with --force
        QCOMPARE(runSim(state, {"create", "--force"}).exitCode, 0);
    }

    void setWordsCountersAttachAndFaults()
    {
        TempState state(keysim::defaultKey());
        QCOMPARE(runSim(state, {"set-word", "16", "0xFF", "7"}).exitCode, 0);
        QCOMPARE(runSim(state, {"set-counter", "63", "4294967295"}).exitCode, 0);
        QCOMPARE(runSim(state, {"latency", "5"}).exitCode, 0);
        keysim::KeyState s = state.load();
        QCOMPARE(s.memory[16], 255u);
        QCOMPARE(s.memory[17], 7u);
        QCOMPARE(s.counters[63], 4294967295u);
        QCOMPARE(s.latencyMs, 5u);

        QCOMPARE(runSim(state, {"detach"}).exitCode, 0);
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 1);
        QCOMPARE(runSim(state, {"attach"}).exitCode, 0);
        QCOMPARE(KrvReadProductId(&pid), 0);

        QCOMPARE(runSim(state, {"fault", "add", "ReadData", "8", "--at", "32"}).exitCode, 0);
        QVERIFY(runSim(state, {"fault", "list"}).out.contains("KrvReadData at 32 answers 8"));
        uint32_t words[16];
        QCOMPARE(KrvReadData(pid, 32, 16, words), 8);
        QCOMPARE(KrvReadData(pid, 16, 16, words), 0);
        QCOMPARE(runSim(state, {"fault", "clear"}).exitCode, 0);
        QCOMPARE(KrvReadData(pid, 32, 16, words), 0);
    }

    void badArgumentsAreRefused_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown command") << QStringList{"explode"};
        QTest::newRow("memory over 256") << QStringList{"create", "--force", "--memory", "257"};
        QTest::newRow("word past the end") << QStringList{"set-word", "255", "1", "2"};
        QTest::newRow("unknown call") << QStringList{"fault", "add", "KrvFly", "1"};
        QTest::newRow("not a number") << QStringList{"set-counter", "1", "12abc"};
        QTest::newRow("show garbage") << QStringList{"show", "garbage"};
        QTest::newRow("show --JSON") << QStringList{"show", "--JSON"};
        QTest::newRow("detach now please") << QStringList{"detach", "now", "please"};
        QTest::newRow("latency with a blank") << QStringList{"latency", "0x 5"};
        QTest::newRow("fault list extra") << QStringList{"fault", "list", "all"};
        QTest::newRow("path extra") << QStringList{"path", "x"};
        QTest::newRow("tray without keys") << QStringList{"tray"};
        QTest::newRow("tray count without first") << QStringList{"tray", "--count", "3"};
        QTest::newRow("tray both forms") << QStringList{"tray", "--serials", "1", "--count", "3", "--first-serial", "1"};
        QTest::newRow("tray empty serial") << QStringList{"tray", "--serials", "1,,2"};
        QTest::newRow("tray past the last serial") << QStringList{"tray", "--count", "2", "--first-serial", "4294967295"};
        QTest::newRow("tray too many") << QStringList{"tray", "--count", "10002", "--first-serial", "1"};
        QTest::newRow("next extra") << QStringList{"next", "key"};
        QTest::newRow("fault --serial twice") << QStringList{"fault", "add", "ReadData", "1", "--serial", "1", "--serial", "2"};
        // clang-format on
    }

    void badArgumentsAreRefused()
    {
        QFETCH(QStringList, args);
        TempState state(keysim::defaultKey());
        const Run run = runSim(state, args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("keravon-sim:"));
        QVERIFY(state.load() == keysim::defaultKey());
    }

    // The message names what is wrong, in the order a person would fix it: a key without counters has no
    // counter 0, whatever the range of numbers would be.
    void usageErrorsSayWhatIsWrong_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<bool>("modelOne");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("counter of a key without counters") << true << QStringList{"set-counter", "0", "5"}
                                                           << "the key has no counters";
        QTest::newRow("word of a key without memory") << true << QStringList{"set-word", "0", "5"}
                                                      << "the key has no data memory";
        QTest::newRow("counter past the last") << false << QStringList{"set-counter", "64", "5"}
                                               << "counter must be a number from 0 to 63";
        QTest::newRow("unknown command") << false << QStringList{"explode"} << "unknown command: explode";
        QTest::newRow("no command") << false << QStringList{} << "no command";
        QTest::newRow("fault alone") << false << QStringList{"fault"} << "fault needs add, list or clear";
        // clang-format on
    }

    void usageErrorsSayWhatIsWrong()
    {
        QFETCH(bool, modelOne);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        keysim::KeyState key = keysim::defaultKey();
        if (modelOne) {
            key.config.TypeCode = 1;
            key.config.MemorySize = key.config.CounterCount = 0;
            key.memory.clear();
            key.counters.clear();
        }
        TempState state(key);
        const Run run = runSim(state, args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "keravon-sim: " + message + " (keravon-sim --help)\n");
        QVERIFY(state.load() == key);
    }

    // A tray presents blank keys one after the other: by `next`, or after a call has seen the key removed.
    void trayPresentsKeysInTurn()
    {
        keysim::KeyState key = keysim::defaultKey();
        key.productId = 77;
        key.memory[3] = 9;
        TempState state(key);
        const Run tray = runSim(state, {"tray", "--serials", "500,501,502", "--auto-swap"});
        QCOMPARE(tray.exitCode, 0);
        QCOMPARE(tray.out, QStringLiteral("the key with serial 500 is attached; 2 keys wait\n"));
        QCOMPARE(runSim(state, {"fault", "add", "WriteData", "8", "--serial", "502"}).exitCode, 0);
        QCOMPARE(runSim(state, {"fault", "add", "WriteData", "8", "--serial", "999"}).exitCode, 3);
        keysim::KeyState s = state.load();
        QCOMPARE(s.config.SerialNumber, 500u);
        QCOMPARE(s.memory[3], 0u); // blank
        QVERIFY(s.faults.empty());
        QCOMPARE(s.tray->waiting.at(1).faults.size(), size_t{1});

        // Removed, the key answers 1 once; the next call finds the next key, with its own faults.
        QCOMPARE(runSim(state, {"detach"}).exitCode, 0);
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 1);
        QCOMPARE(KrvReadProductId(&pid), 0);
        QCOMPARE(pid, 77u);
        KeyConfig config{};
        QCOMPARE(KrvReadConfig(pid, 0, &config), 0);
        QCOMPARE(config.SerialNumber, 501u);
        QCOMPARE(runSim(state, {"next"}).out, QStringLiteral("the key with serial 502 is attached; 0 keys wait\n"));
        QCOMPARE(state.load().faults.size(), size_t{1});
        QCOMPARE(runSim(state, {"next"}).out, QStringLiteral("no key is attached; the tray is empty\n"));
        QCOMPARE(KrvReadProductId(&pid), 1);
        QVERIFY(runSim(state, {"show"}).out.contains("tray:             0 keys wait"));
    }

    void usageErrorsCreateNothing()
    {
        TempState state;
        QProcess p;
        p.start(QStringLiteral(KERAVON_SIM_PATH), {"--state", state.dir() + "/sub/key.json", "show", "garbage"});
        p.waitForFinished(30000);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(runSim(state, {"latency", "nope"}).exitCode, 1);
        QVERIFY(QDir(state.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        // A mistyped folder shows no invented key either.
        p.start(QStringLiteral(KERAVON_SIM_PATH), {"--state", state.dir() + "/typo/key.json", "show"});
        p.waitForFinished(30000);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(state.dir() + "/typo"));
    }

    void successSaysWhatWasDone()
    {
        TempState state(keysim::defaultKey());
        const Run run = runSim(state, {"detach"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("detach: done\n"));
        QCOMPARE(runSim(state, {"--version"}).out, QStringLiteral("keravon-sim 1.15\n"));
    }

    // An output that did not reach its reader is a failure: the script behind the pipe got nothing.
    void lostOutputIsAFailure()
    {
        TempState state(keysim::defaultKey());
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KERAVON_SIM_PATH), {"--state", QString::fromStdString(state.path()), "show"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("cannot write the output"));
    }

    void modelOneHasNoMemoryOrCounters()
    {
        TempState state;
        QCOMPARE(runSim(state, {"create", "--model", "1"}).exitCode, 0);
        QCOMPARE(state.load().config.MemorySize, 0u);
        QCOMPARE(state.load().config.CounterCount, 0u);
    }

    void keyWordsAreNeverPrinted()
    {
        TempState state(keysim::defaultKey());
        const uint32_t key[4] = {0xDEADBEEF, 0xCAFEF00D, 0x0BADC0DE, 0x12345678};
        QCOMPARE(KrvWriteKey(4660, 5, key), 0);
        for (const QStringList& args : {QStringList{"show"}, QStringList{"show", "--json"}}) {
            const Run run = runSim(state, args);
            QCOMPARE(run.exitCode, 0);
            for (uint32_t word : key) {
                QVERIFY(!run.out.contains(QString::number(word), Qt::CaseInsensitive));
                QVERIFY(!run.out.contains(QString::number(word, 16), Qt::CaseInsensitive));
            }
            QVERIFY(run.out.contains("set"));
        }
    }

    void damagedFileIsNamedAndKept()
    {
        TempState state;
        {
            QFile f(QString::fromStdString(state.path()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"format\": 1, \"config\": ");
        }
        const Run run = runSim(state, {"show"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QString::fromStdString(state.path())));
        QVERIFY(run.err.contains("not valid JSON"));
        QCOMPARE(runSim(state, {"set-counter", "1", "2"}).exitCode, 2);
        QFile f(QString::fromStdString(state.path()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{\"format\": 1, \"config\": "));
    }
};

QTEST_APPLESS_MAIN(TestKeravonSim)
#include "tst_keravonsim.moc"
