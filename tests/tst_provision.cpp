// keravon provision on the simulated key, with a real SQLite record: every kind of field, numbers drawn once,
// a key seen twice, a dropped write and a wrong key found by reading back, and what the record then holds.
#include "StateFile.hpp"
#include "support/Run.hpp"
#include "support/TempState.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

keysim::KeyState keyWithSerial(uint32_t serial)
{
    keysim::KeyState key = keysim::defaultKey();
    key.config.SerialNumber = serial;
    key.config.MemorySize = 32;
    key.memory.assign(32, 0);
    return key;
}

const QByteArray kProfile = R"({"format": "keravon-profile", "version": 1, "name": "Product A", "productId": 4661,
 "memory": {"image": "base.csv"},
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1000},
            {"address": 31, "kind": "constant", "value": 99}],
 "counters": [5, 6, 7],
 "slots": [{"slot": 1, "keyFile": "slot1.key"}]})";

QJsonArray records(const QString& file)
{
    const Run run = keravon({"--json", "records", "--records", file, "list"});
    return QJsonDocument::fromJson(run.out.toUtf8()).object()["records"].toArray();
}

} // namespace

class TestProvision : public QObject {
    Q_OBJECT

private:
    QString m_dir;
    QString profile() const { return m_dir + "/profile.json"; }
    QString record() const { return m_dir + "/records.sqlite"; }

    void setUpFiles(const TempState& state)
    {
        m_dir = state.dir();
        QByteArray base = "address,value\n";
        for (int i = 0; i < 32; ++i)
            base += QByteArray::number(i) + "," + QByteArray::number(i + 100) + "\n";
        writeFile(m_dir + "/base.csv", base, 0644);
        writeFile(m_dir + "/slot1.key", "0x11111111 2 3 4\n");
        writeFile(profile(), kProfile, 0644);
    }

private Q_SLOTS:
    void keysGetTheProfileAndEachItsOwnNumbers()
    {
        TempState state(keyWithSerial(501));
        setUpFiles(state);
        for (uint32_t serial = 501; serial <= 505; ++serial) {
            state.save(keyWithSerial(serial));
            const Run run = keravon({"--json", "provision", profile(), "--records", record(), "--yes"});
            QCOMPARE(run.exitCode, 0);
            const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
            QCOMPARE(result["result"].toString(), QStringLiteral("issued"));
            const keysim::KeyState key = state.load();
            QCOMPARE(key.productId, 4661u);
            QCOMPARE(key.memory[0], serial);
            QCOMPARE(key.memory[1], 1000 + (serial - 501));
            QCOMPARE(key.memory[2], 102u);
            QCOMPARE(key.memory[31], 99u);
            QCOMPARE(key.counters[2], 7u);
            QCOMPARE(key.keySlots[1][0], 0x11111111u);
        }
        const QJsonArray rows = records(record());
        QCOMPARE(rows.size(), 5);
        for (const QJsonValue& row : rows) {
            QCOMPARE(row["result"].toString(), QStringLiteral("issued"));
            QCOMPARE(row["memorySha256"].toString().size(), 64);
            QVERIFY(row["checkValues"].toString().startsWith("1="));
            QVERIFY(!row["ended"].toString().isEmpty());
        }
        // No key word anywhere in the record.
        QFile db(record());
        QVERIFY(db.open(QIODevice::ReadOnly));
        QVERIFY(!db.readAll().contains("286331153")); // 0x11111111
    }

    void aKeySeenTwiceIsRefusedUnlessReissued()
    {
        TempState state(keyWithSerial(700));
        setUpFiles(state);
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        const Run again = keravon({"provision", profile(), "--records", record(), "-y"});
        QCOMPARE(again.exitCode, 13);
        QVERIFY(again.err.contains("--reissue"));
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y", "--reissue"}).exitCode, 0);
        const QJsonArray rows = records(record());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)["result"].toString(), QStringLiteral("reissued"));
        QCOMPARE(rows.at(1)["result"].toString(), QStringLiteral("issued"));
        QVERIFY(rows.at(0)["drawn"].toString() != rows.at(1)["drawn"].toString()); // a number is drawn once
    }

    // A failure stops the key, records the step, and is never reported as success; the next key goes on.
    void failuresAreRecorded_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("step");
        QTest::newRow("a write the key refuses") << "WriteData" << 16 << 8 << 8 << "write memory";
        QTest::newRow("a dropped counter write") << "WriteCounter" << 1 << 0 << 12 << "verify counters";
        QTest::newRow("a dropped memory write") << "WriteData" << 0 << 0 << 12 << "verify memory";
        QTest::newRow("a read-back that fails") << "ReadCounter" << 2 << 3 << 3 << "verify counters";
        QTest::newRow("no check value") << "CryptLock" << 1 << 8 << 8 << "verify key slot 1";
    }

    void failuresAreRecorded()
    {
        QFETCH(QString, call);
        QFETCH(int, at);
        QFETCH(int, code);
        QFETCH(int, exitCode);
        QFETCH(QString, step);
        keysim::KeyState key = keyWithSerial(800);
        key.faults.push_back({*keysim::callFromName(call.toStdString()), at, code});
        TempState state(key);
        setUpFiles(state);
        const Run run = keravon({"--json", "provision", profile(), "--records", record(), "-y"});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QString());
        QCOMPARE(QJsonDocument::fromJson(run.err.toUtf8()).object()["step"].toString(), step);
        QJsonArray rows = records(record());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0)["result"].toString(), QStringLiteral("failed"));
        QCOMPARE(rows.at(0)["step"].toString(), step);
        QCOMPARE(rows.at(0)["code"].toInt(), code);
        // The next key goes on, with the next number.
        state.save(keyWithSerial(801));
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        rows = records(record());
        QCOMPARE(rows.at(1)["drawn"].toString(), QStringLiteral("licence=1001"));
    }

    // A station killed in the middle of a key leaves an honest trace, a started row, and its number is never
    // handed out again.
    void aKilledStationLeavesAStartedRow()
    {
        keysim::KeyState key = keyWithSerial(990);
        key.latencyMs = 40; // about twenty calls: the kill falls in the middle
        TempState state(key);
        setUpFiles(state);
        QProcess station;
        station.start(QStringLiteral(KERAVON_PATH), {"--simulated", "provision", profile(), "--records", record(), "-y"});
        QVERIFY(station.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(records(record()).size() == 1, 10000); // the started row is in
        QTest::qWait(150);
        station.kill();
        station.waitForFinished();
        QJsonArray rows = records(record());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0)["result"].toString(), QStringLiteral("started"));
        QCOMPARE(rows.at(0)["drawn"].toString(), QStringLiteral("licence=1000"));
        key.latencyMs = 0;
        state.save(key);
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        rows = records(record());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1)["drawn"].toString(), QStringLiteral("licence=1001"));
        QCOMPARE(rows.at(1)["result"].toString(), QStringLiteral("issued"));
    }

    void aSlotHoldingAnotherKeyIsAMismatch()
    {
        TempState state(keyWithSerial(900));
        setUpFiles(state);
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        // The profile's key file now holds another key: the check value differs from the one recorded.
        writeFile(m_dir + "/slot1.key", "5 6 7 8\n");
        state.save(keyWithSerial(901));
        const Run run = keravon({"provision", profile(), "--records", record(), "-y"});
        QCOMPARE(run.exitCode, 12);
        QVERIFY2(run.err.contains("check value"), qPrintable(run.err));
    }

    void profilesThatDoNotFitWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("a word past the memory") << QByteArray("\"address\": 31") << QByteArray("\"address\": 40")
                                                << "past the key's memory";
        QTest::newRow("a slot the key lacks") << QByteArray("\"slot\": 1") << QByteArray("\"slot\": 16")
                                              << "slot 16 is not a slot of the key";
        QTest::newRow("an unknown member") << QByteArray("\"counters\"") << QByteArray("\"counter\"")
                                           << "'counter' is not a member";
        QTest::newRow("a key file others may read") << QByteArray("slot1.key") << QByteArray("open.key")
                                                    << "group or others";
    }

    void profilesThatDoNotFitWriteNothing()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        TempState state(keyWithSerial(950));
        setUpFiles(state);
        writeFile(m_dir + "/open.key", "1 2 3 4\n", 0644);
        QByteArray text = kProfile;
        text.replace(from, to);
        writeFile(profile(), text, 0644);
        const Run run = keravon({"provision", profile(), "--records", record(), "-y"});
        QCOMPARE(run.exitCode, 11);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(state.load() == keyWithSerial(950));
        QCOMPARE(records(record()).size(), 0);
    }
};

QTEST_APPLESS_MAIN(TestProvision)
#include "tst_provision.moc"
