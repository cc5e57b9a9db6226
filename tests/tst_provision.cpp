// keravon provision on the simulated key, with a real SQLite record: every kind of field, numbers drawn once,
// a key seen twice, a dropped write and a wrong key found by reading back, and what the record then holds.
#include "keysim/StateFile.hpp"
#include "support/Sim.hpp"
#include "support/TempState.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
        QCOMPARE(keravon({"records", "--records", record(), "init"}).exitCode, 0);
    }

    // Runs a station loop on the tray; after each key's line, `operatorDoes` says what the person at the
    // station does next (keravon-sim's arguments, or nothing).
    QList<QJsonObject> runLoop(const QStringList& extra,
                               const std::function<QStringList(int, const QJsonObject&)>& operatorDoes, int& exitCode,
                               QString* err = nullptr)
    {
        QProcess station;
        station.start(QStringLiteral(KERAVON_PATH),
                      QStringList{"--simulated", "--json", "provision", profile(), "--records", record(), "--loop",
                                  "--settle", "20", "-y"} +
                          extra);
        QList<QJsonObject> lines;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120000) {
            if (!station.canReadLine()) {
                if (station.state() == QProcess::NotRunning)
                    break;
                station.waitForReadyRead(100);
                continue;
            }
            lines << QJsonDocument::fromJson(station.readLine()).object();
            if (const QStringList act = operatorDoes(static_cast<int>(lines.size()) - 1, lines.last()); !act.isEmpty())
                runSim(act);
        }
        station.waitForFinished(5000);
        exitCode = station.state() == QProcess::NotRunning ? station.exitCode() : -1;
        if (exitCode == -1)
            station.kill();
        if (err)
            *err = QString::fromUtf8(station.readAllStandardError());
        return lines;
    }

private Q_SLOTS:
    // A production line of fifty keys with every kind of field: a key seen twice is refused, a fault at each
    // step fails that key alone, a key left in place is not programmed twice, and no number is drawn twice.
    void aLoopIssuesATrayOfKeys()
    {
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        QStringList serials;
        for (int serial = 3001; serial <= 3050; ++serial) {
            serials << QString::number(serial);
            if (serial == 3020)
                serials << "3005"; // seen again after it was issued and removed
        }
        QCOMPARE(runSim({"tray", "--serials", serials.join(','), "--auto-swap"}).exitCode, 0);
        const QList<QStringList> faults = {{"WriteData", "8", "--at", "16", "--serial", "3012"},
                                           {"ReadData", "3", "--serial", "3018"},
                                           {"WriteCounter", "0", "--at", "1", "--serial", "3024"},
                                           {"CryptLock", "8", "--serial", "3030"}};
        for (const QStringList& fault : faults)
            QCOMPARE(runSim(QStringList{"fault", "add"} + fault).exitCode, 0);

        int exitCode = 0;
        const QList<QJsonObject> lines = runLoop(
            {"--count", QString::number(serials.size())},
            [](int index, const QJsonObject&) -> QStringList {
                if (index == 2) {
                    QTest::qWait(400); // the key stays: the station waits for its removal
                    return {"detach"};
                }
                // Pulled out and the next one put in at once, or pulled out and seen gone first.
                return {index % 2 ? "next" : "detach"};
            },
            exitCode);
        QCOMPARE(lines.size(), serials.size());
        QCOMPARE(exitCode, 8); // the first key not issued
        QMap<QString, QString> failedSteps;
        int issued = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject& line = lines[i];
            QCOMPARE(QString::number(line["serial"].toInteger()), serials[i]); // each key once, in order
            if (line["result"] == "issued")
                ++issued;
            else if (line["result"] == "failed")
                failedSteps[serials[i]] = line["step"].toString();
            else
                QCOMPARE(line["exitCode"].toInt(), 13);
        }
        QCOMPARE(issued, 46);
        const QMap<QString, QString> expected = {{"3012", "write memory"},
                                                 {"3018", "verify memory"},
                                                 {"3024", "verify counters"},
                                                 {"3030", "verify key slot 1"}};
        QCOMPARE(failedSteps, expected);
        QCOMPARE(lines[20]["result"].toString(), QStringLiteral("refused")); // 3005 again

        const QJsonArray rows = records(record());
        QCOMPARE(rows.size(), 50);
        QSet<int> drawn;
        for (const QJsonValue& row : rows) {
            drawn.insert(row["drawn"].toObject()["licence"].toInt());
            QVERIFY(!row["ended"].toString().isEmpty());
            const bool failed = expected.contains(QString::number(row["serial"].toInteger()));
            QCOMPARE(row["result"].toString(), failed ? QStringLiteral("failed") : QStringLiteral("issued"));
        }
        QCOMPARE(drawn.size(), 50);
    }

    // Ctrl+C ends the key at a step boundary and says what it holds; the key can then be finished, and a stop
    // while waiting for a key ends a run of issued keys with 0.
    void aLoopStopsBetweenSteps()
    {
        keysim::KeyState key = keyWithSerial(4001);
        key.latencyMs = 200; // seconds of writing: the stop falls in the middle, however slow the records list is
        TempState state(key);
        setUpFiles(state);
        const QStringList args = {"--simulated", "provision", profile(), "--records", record(),
                                  "--loop",      "--settle",  "0",       "-y"};
        QProcess station;
        station.start(QStringLiteral(KERAVON_PATH), args);
        QTRY_VERIFY_WITH_TIMEOUT(records(record()).size() == 1, 10000); // the key is being written
        ::kill(static_cast<pid_t>(station.processId()), SIGINT);
        QVERIFY(station.waitForFinished(10000));
        QCOMPARE(station.exitCode(), 130);
        const QString said = QString::fromUtf8(station.readAllStandardOutput());
        QVERIFY2(said.contains(QRegularExpression(
                     "^STOPPED  stopped before (write|verify)[^:]*: (the key with serial 4001 holds|nothing)")),
                 qPrintable(said));
        QVERIFY2(said.contains("it is recorded as interrupted"), qPrintable(said));
        QCOMPARE(records(record()).at(0)["result"].toString(), QStringLiteral("interrupted"));

        key.latencyMs = 0;
        state.save(key);
        station.start(QStringLiteral(KERAVON_PATH), args);
        QTRY_VERIFY_WITH_TIMEOUT(records(record()).size() == 2 && records(record()).at(1)["result"] == "issued", 10000);
        ::kill(static_cast<pid_t>(station.processId()), SIGINT);
        QVERIFY(station.waitForFinished(10000));
        QCOMPARE(station.exitCode(), 0);
        QVERIFY(QString::fromUtf8(station.readAllStandardError()).contains("stopped; 1 issued, 0 failed"));
        QVERIFY(QString::fromUtf8(station.readAllStandardOutput()).startsWith("OK  issued the key with serial 4001"));
    }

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
        for (const QString& key : rows.at(0).toObject().keys())
            QVERIFY2(!key.contains('_'), qPrintable(key)); // the same names as every other output
        QCOMPARE(rows.at(0)["counters"].toArray(), (QJsonArray{5, 6, 7}));
        for (const QJsonValue& row : rows) {
            QCOMPARE(row["result"].toString(), QStringLiteral("issued"));
            QCOMPARE(row["memorySha256"].toString().size(), 64);
            QCOMPARE(row["checkValues"].toObject()["1"].toString().size(), 6);
            QVERIFY(!row["ended"].toString().isEmpty());
        }
        // No key word anywhere in the record, its log included.
        const QStringList files = QDir(m_dir).entryList({"records.sqlite*"}, QDir::Files);
        QVERIFY(files.contains("records.sqlite"));
        for (const QString& name : files) {
            QFile db(m_dir + "/" + name);
            QVERIFY(db.open(QIODevice::ReadOnly));
            const QByteArray bytes = db.readAll();
            QVERIFY(!bytes.contains("286331153") && !bytes.contains("11111111")); // the key's first word
        }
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
        QVERIFY(rows.at(0)["drawn"] != rows.at(1)["drawn"]); // a number is drawn once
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
        QCOMPARE(rows.at(1)["drawn"].toObject()["licence"].toInt(), 1001);
    }

    // A station killed in the middle of a key leaves an honest trace, a started row, and its number is never
    // handed out again.
    void aKilledStationLeavesAStartedRow()
    {
        keysim::KeyState key = keyWithSerial(990);
        key.latencyMs = 200; // about twenty calls, seconds of writing: the kill falls in the middle
        TempState state(key);
        setUpFiles(state);
        QProcess station;
        station.start(QStringLiteral(KERAVON_PATH),
                      {"--simulated", "provision", profile(), "--records", record(), "-y"});
        QVERIFY(station.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(records(record()).size() == 1, 10000); // the started row is in
        QTest::qWait(150);
        station.kill();
        station.waitForFinished();
        QJsonArray rows = records(record());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0)["result"].toString(), QStringLiteral("started"));
        QCOMPARE(rows.at(0)["drawn"].toObject()["licence"].toInt(), 1000);
        key.latencyMs = 0;
        state.save(key);
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        rows = records(record());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1)["drawn"].toObject()["licence"].toInt(), 1001);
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

    // A profile of fields alone writes its fields and leaves every other word of the key as it was.
    void aFieldsOnlyProfileKeepsTheKeysWords()
    {
        keysim::KeyState key = keyWithSerial(610);
        key.memory[0] = 0xAAAA;
        key.memory[1] = 0xBBBB;
        key.memory[31] = 0xCCCC;
        TempState state(key);
        setUpFiles(state);
        writeFile(profile(), R"({"format": "keravon-profile", "version": 1, "name": "Fields", "productId": 4661,
 "fields": [{"address": 20, "kind": "serial"}, {"address": 21, "kind": "sequence", "sequence": "licence", "first": 7}]})",
                  0644);
        const Run run = keravon({"provision", profile(), "--records", record(), "-y"});
        QCOMPARE(run.exitCode, 0);
        std::vector<uint32_t> expected = key.memory;
        expected[20] = 610;
        expected[21] = 7;
        QCOMPARE(state.load().memory, expected);
        QCOMPARE(state.load().productId, 4661u);
    }

    // A check value is exactly six hexadecimal digits; anything else is refused before the key is touched.
    void malformedCheckValuesAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        for (const char* v : {"-FFFFF", " 12345", "0x1234", "+12345", "12345", "1234567", "12345G"})
            QTest::newRow(v) << QString::fromLatin1(v);
    }

    void malformedCheckValuesAreRefused()
    {
        QFETCH(QString, value);
        TempState state(keyWithSerial(620));
        setUpFiles(state);
        QByteArray text = kProfile;
        text.replace("\"keyFile\": \"slot1.key\"",
                     "\"keyFile\": \"slot1.key\", \"checkValue\": \"" + value.toUtf8() + "\"");
        writeFile(profile(), text, 0644);
        const Run run = keravon({"provision", profile(), "--records", record(), "-y"});
        QCOMPARE(run.exitCode, 11);
        QVERIFY2(run.err.contains("slots[0].checkValue is not six hexadecimal digits"), qPrintable(run.err));
        QVERIFY(state.load() == keyWithSerial(620));
    }

    // A record is made only when asked: a mistyped path is an error naming it, and nothing is created.
    void aMissingRecordIsNeverCreatedByAccident()
    {
        TempState state(keyWithSerial(630));
        setUpFiles(state);
        const QString typo = m_dir + "/isued.sqlite";
        const Run run = keravon({"provision", profile(), "--records", typo, "-y"});
        QCOMPARE(run.exitCode, 18);
        QVERIFY2(run.err.contains("there is no record at " + typo) && run.err.contains("records init"),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(typo));
        QVERIFY(state.load() == keyWithSerial(630));
        QCOMPARE(keravon({"records", "--records", typo, "list"}).exitCode, 18);
        QVERIFY(!QFile::exists(typo));
        // Asked for: the record file is its owner's alone, and so is a folder made for it.
        const QString made = m_dir + "/new/folder/records.sqlite";
        QCOMPARE(keravon({"provision", profile(), "--records", made, "--new-record", "-y"}).exitCode, 0);
        struct stat file {};
        struct stat folder {};
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &file), 0);
        QCOMPARE(::stat(QFile::encodeName(m_dir + "/new/folder").constData(), &folder), 0);
        QCOMPARE(file.st_mode & 0777, 0600u);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        QCOMPARE(records(made).size(), 1);
        // The record in use is named before anything is done.
        const Run named = keravon({"provision", profile(), "--records", made, "-y", "--reissue"});
        QVERIFY2(named.err.contains("record:  " + made), qPrintable(named.err));
        const Run again = keravon({"records", "--records", made, "init"});
        QCOMPARE(again.exitCode, 0);
        QVERIFY(again.out.contains("there already"));
        QCOMPARE(records(made).size(), 2);
    }

    // The database refuses a number drawn before, whatever a client did to the sequence; a sequence whose
    // next number does not fit a word refuses the key with a message of its own.
    void aSequenceDrawsNothingTwiceNorPastAWord_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("moved back") << "next - 1" << 18 << "offers number 1000 of the sequence licence a second time";
        QTest::newRow("used up") << "4294967296" << 11
                                 << "sequence licence is used up: the next number 4294967296 does not fit a word";
    }

    void aSequenceDrawsNothingTwiceNorPastAWord()
    {
        QFETCH(QString, change);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TempState state(keyWithSerial(640));
        setUpFiles(state);
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tamper");
            db.setDatabaseName(record());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("UPDATE sequences SET next = " + change));
        }
        QSqlDatabase::removeDatabase("tamper");
        state.save(keyWithSerial(641));
        const Run run = keravon({"provision", profile(), "--records", record(), "-y"});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(state.load() == keyWithSerial(641));
        QCOMPARE(records(record()).size(), 1);
    }

    // A record with pages overwritten in its middle: every command that reads it fails naming the damage and
    // the file, never answering with the rows before the damage; a station draws nothing from it, and the
    // integrity check says what SQLite found. The same record before the damage is whole.
    void aDamagedRecordIsNeverReadShort()
    {
        TempState state(keyWithSerial(650));
        setUpFiles(state);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
            db.setDatabaseName(record());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA journal_mode=DELETE")); // every page in the file itself
            QVERIFY(db.transaction());
            QVERIFY(q.prepare("INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256,"
                              " counters, check_values, drawn, station, started, ended, result) VALUES (?, 4661,"
                              " 'Product A', '', '', '', '', '', 'bench', '2027-01-02T10:00:00.000Z',"
                              " '2027-01-02T10:00:01.000Z', 'issued')"));
            for (int i = 0; i < 20000; ++i) {
                q.addBindValue(100000 + i);
                QVERIFY(q.exec());
            }
            QVERIFY(db.commit());
        }
        QSqlDatabase::removeDatabase("fill");
        const Run whole = keravon({"--json", "records", "--records", record(), "check", "--integrity"});
        QCOMPARE(whole.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(whole.out.toUtf8())["damage"].toArray().size(), 0);
        QCOMPARE(records(record()).size(), 20000);
        {
            QFile f(record());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 300 * 4096);
            for (qint64 page = 200; page < 250; ++page) {
                QVERIFY(f.seek(page * 4096));
                f.write(QByteArray(4096, '\xAB'));
            }
        }
        const QString shown = record();
        for (const QStringList& args :
             {QStringList{"list"}, QStringList{"export"}, QStringList{"report", "-o", m_dir + "/report.html"},
              QStringList{"report", "--format", "json"}, QStringList{"check", "--integrity"}}) {
            const Run run = keravon(QStringList{"records", "--records", record()} + args);
            QVERIFY2(run.exitCode == 18, qPrintable(args.join(' ') + ": " + QString::number(run.exitCode)));
            QVERIFY2(run.err.contains("the record " + shown + " is damaged"),
                     qPrintable(args.join(' ') + ": " + run.err));
            QVERIFY2(run.out.isEmpty(), qPrintable(args.join(' ') + ": " + run.out.left(200)));
        }
        QVERIFY(!QFile::exists(m_dir + "/report.html"));
        const Run station = keravon({"provision", profile(), "--records", record(), "-y"});
        QCOMPARE(station.exitCode, 18);
        QVERIFY2(station.err.contains("is damaged") && station.err.contains("no number is drawn from it"),
                 qPrintable(station.err));
        QVERIFY(state.load() == keyWithSerial(650));
    }

    // A returned key against its record: equal when untouched, different when one word changed, and a key
    // never issued is said so.
    void aReturnedKeyIsCheckedAgainstItsRecord()
    {
        TempState state(keyWithSerial(650));
        setUpFiles(state);
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        const Run same = keravon({"--json", "records", "--records", record(), "check"});
        QCOMPARE(same.exitCode, 0);
        const QJsonObject result = QJsonDocument::fromJson(same.out.toUtf8()).object();
        QCOMPARE(result["equal"].toBool(), true);
        QCOMPARE(result["items"].toArray().size(), 1 + 1 + 3 + 1); // product ID, memory, 3 counters, 1 slot
        keysim::KeyState key = state.load();
        key.memory[17] ^= 1;
        state.save(key);
        const Run changed = keravon({"records", "--records", record(), "check"});
        QCOMPARE(changed.exitCode, 12);
        QVERIFY2(changed.out.contains("DIFFERENT  memory (SHA-256)"), qPrintable(changed.out));
        QVERIFY2(changed.out.contains("equal      counter 2: 7"), qPrintable(changed.out));
        QVERIFY(!changed.out.contains("286331153") && !changed.out.contains("11111111"));
        state.save(keyWithSerial(651));
        QCOMPARE(keravon({"records", "--records", record(), "check"}).exitCode, 13);
    }

    // The export never hands a spreadsheet a formula, and gives each sequence a column of its own, whatever
    // its name holds.
    void theExportIsSafeForSpreadsheets()
    {
        TempState state(keyWithSerial(655));
        setUpFiles(state);
        writeFile(profile(),
                  "{\"format\": \"keravon-profile\", \"version\": 1, \"name\": \"=HYPERLINK(\\\"x\\\")\", "
                  "\"productId\": 4661,"
                  " \"fields\": [{\"address\": 0, \"kind\": \"sequence\", \"sequence\": \"lic=1,batch\", \"first\": 7},"
                  " {\"address\": 1, \"kind\": \"sequence\", \"sequence\": \"lic\", \"first\": 20}]}",
                  0644);
        const Run badName = keravon({"provision", profile(), "--records", record(), "--operator", "Anna\nBerg", "-y"});
        QCOMPARE(badName.exitCode, 10);
        QVERIFY2(badName.err.contains("--operator: a name of one line without control characters; nothing was written"),
                 qPrintable(badName.err));
        const Run badLot = keravon({"provision", profile(), "--records", record(), "--lot", "L\t7", "-y"});
        QCOMPARE(badLot.exitCode, 10);
        QVERIFY2(badLot.err.contains("--lot: a lot of one line without control characters; nothing was written"),
                 qPrintable(badLot.err));
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "--station", "@station", "--operator",
                          "=cmd|' /C calc'!A0", "--lot", "+SUM(A1)", "-y"})
                     .exitCode,
                 0);
        const Run run = keravon({"records", "--records", record(), "export"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("id,serial,productId,profile,result,step,code,station,started,ended,drawn lic,"
                                     "\"drawn lic=1,batch\",checkValues"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(",\"'=HYPERLINK(\"\"x\"\")\",issued,"), qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(",'@station,"), qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(",20,7,"), qPrintable(lines[1])); // lic, then lic=1,batch
        QVERIFY2(lines[0].endsWith(",profileSha256,operator,advice,lot,jobSha256"), qPrintable(lines[0]));
        // An issued key: no advice; its lot defused as the operator is; no job.
        QVERIFY2(lines[1].endsWith(",'=cmd|' /C calc'!A0,,'+SUM(A1),"), qPrintable(lines[1]));
        const QJsonObject row =
            QJsonDocument::fromJson(keravon({"--json", "records", "--records", record(), "list"}).out.toUtf8())
                .object()["records"]
                .toArray()
                .at(0)
                .toObject();
        QCOMPARE(row["drawn"].toObject()["lic=1,batch"].toInt(), 7);
        QCOMPARE(row["drawn"].toObject()["lic"].toInt(), 20);
    }

    // With --json, a failure leaves exactly one JSON object on stderr.
    void aFailureIsOneJsonObject()
    {
        TempState state(keyWithSerial(660));
        setUpFiles(state);
        writeFile(m_dir + "/not-a-record.sqlite",
                  "this is not a database, but it is long enough to look like a file\n");
        const Run run = keravon({"--json", "provision", profile(), "--records", m_dir + "/not-a-record.sqlite", "-y"});
        QCOMPARE(run.exitCode, 18);
        QJsonParseError parsed{};
        const QJsonDocument doc = QJsonDocument::fromJson(run.err.toUtf8(), &parsed);
        QVERIFY2(parsed.error == QJsonParseError::NoError && doc.isObject(), qPrintable(run.err));
        QCOMPARE(run.err.count('\n'), 1);
    }

    // The log gets every key's line, a failed one too; the key lines on a terminal start with their mark.
    void theLogHoldsEveryKey()
    {
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        QCOMPARE(runSim({"tray", "--serials", "5001,5002,5003", "--auto-swap"}).exitCode, 0);
        QCOMPARE(runSim({"fault", "add", "WriteData", "8", "--at", "16", "--serial", "5002"}).exitCode, 0);
        int exitCode = 0;
        const QString log = m_dir + "/station.log";
        runLoop(
            {"--count", "3", "--log", log}, [](int, const QJsonObject&) { return QStringList{"detach"}; }, exitCode);
        QCOMPARE(exitCode, 8);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QStringList results;
        for (const QByteArray& line : lines)
            results << QJsonDocument::fromJson(line).object()["result"].toString();
        QCOMPARE(results, (QStringList{"issued", "failed", "issued"}));
        QVERIFY(QJsonDocument::fromJson(lines[1]).object()["advice"].toString().contains("set the key aside"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(log).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    // The log is opened by the rules of -o: a link, dangling or not, a FIFO and another user's file are refused
    // before any key is touched, and nothing reaches what they point at.
    void aLogIsOpenedByTheRulesOfOutput_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"link", "dangling link", "fifo", "another user's file"})
            QTest::newRow(kind) << QString(kind);
    }

    void aLogIsOpenedByTheRulesOfOutput()
    {
        QFETCH(QString, kind);
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        const QString log = m_dir + "/station.log";
        const QString target = m_dir + "/target";
        const QByteArray logName = QFile::encodeName(log);
        if (kind == "link") {
            writeFile(target, "mine\n");
            QVERIFY(QFile::link(target, log));
        } else if (kind == "dangling link") {
            QVERIFY(QFile::link(target, log));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(logName.constData(), 0600), 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            writeFile(log, "theirs\n", 0666);
            QCOMPARE(::chown(logName.constData(), 65534, 65534), 0);
        }
        const Run run = keravon({"provision", profile(), "--records", record(), "--log", log, "-y"});
        QCOMPARE(run.exitCode, 11);
        QVERIFY2(run.err.contains("cannot open the log") && run.err.contains("nothing was written"),
                 qPrintable(run.err));
        QVERIFY(state.load() == keyWithSerial(1));
        if (kind == "link")
            QCOMPARE(QFile(target).size(), 5);
        if (kind == "dangling link")
            QVERIFY(!QFile::exists(target));
        if (kind == "another user's file") {
            QFile theirs(log);
            QVERIFY(theirs.open(QIODevice::ReadOnly));
            QCOMPARE(theirs.readAll(), QByteArray("theirs\n"));
        }
    }

    // records report without -o writes no HTML page onto a terminal (a real one, by script(1)), and says where
    // to send it; into a pipe it writes the page.
    void aReportGoesToAFileNotATerminal()
    {
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        const QString command = QStringLiteral("%1 records --records %2 report").arg(KERAVON_PATH, record());
        const Run onTerminal = runProgram(QStringLiteral("script"), {"-qec", command, "/dev/null"});
        QCOMPARE(onTerminal.exitCode, 10);
        QVERIFY2(onTerminal.out.contains("the report is an HTML page: write it to a file (-o report.html)"),
                 qPrintable(onTerminal.out));
        QVERIFY(!onTerminal.out.contains("<!DOCTYPE"));
        const Run piped = keravon({"records", "--records", record(), "report"});
        QCOMPARE(piped.exitCode, 0);
        QVERIFY(piped.out.startsWith("<!DOCTYPE html>"));
    }

    // Keys that fail one after the other (here every memory write fails) stop the line after three, and a yield
    // under its bound stops it too (issued, failed, failed, issued: half of the last four); it ends with the
    // stopping key's exit code, or with the first failure's when that key was issued. The key after them is
    // never started.
    void failingKeysStopTheLine_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("said");
        QTest::newRow("three failures in a row")
            << QStringList{} << QStringList{"7001", "7002", "7003", "7004", "7005"}
            << QStringList{"failed", "failed", "failed"} << "3 keys failed one after the other; the station stops";
        QTest::newRow("a yield under its bound")
            << QStringList{"--min-yield", "75", "--yield-over", "4"} << QStringList{"7002", "7003"}
            << QStringList{"issued", "failed", "failed", "issued"}
            << "fewer than 75% of the last 4 keys issued or failed were issued; the station stops";
    }

    void failingKeysStopTheLine()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, results);
        QFETCH(QString, said);
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        QCOMPARE(runSim({"tray", "--serials", "7001,7002,7003,7004,7005", "--auto-swap"}).exitCode, 0);
        for (const QString& serial : failing)
            QCOMPARE(runSim({"fault", "add", "WriteData", "8", "--serial", serial}).exitCode, 0);
        int exitCode = 0;
        QString err;
        const QList<QJsonObject> lines = runLoop(
            options, [](int, const QJsonObject&) { return QStringList{"detach"}; }, exitCode, &err);
        QStringList seen;
        for (const QJsonObject& line : lines)
            seen << line["result"].toString();
        QCOMPARE(seen, results);
        QCOMPARE(exitCode, lines.last()["exitCode"].toInt() != 0 ? lines.last()["exitCode"].toInt() : 8);
        QVERIFY(exitCode != 0);
        QVERIFY2(err.contains(said), qPrintable(err));
        QCOMPARE(records(record()).size(), results.size()); // the next key was never started
    }

    // A record moved away under a running station: the next key is not programmed, and the station stops
    // saying so (its rows would go to a write-ahead log nobody finds again).
    void aRecordMovedAwayStopsTheStation()
    {
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        QCOMPARE(runSim({"tray", "--serials", "6001,6002", "--auto-swap"}).exitCode, 0);
        int exitCode = 0;
        const QList<QJsonObject> lines = runLoop(
            {},
            [this](int, const QJsonObject&) {
                QFile::rename(record(), m_dir + "/moved.sqlite");
                return QStringList{"detach"};
            },
            exitCode);
        QCOMPARE(exitCode, 18);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0]["result"].toString(), QStringLiteral("issued"));
        QCOMPARE(lines[1]["serial"].toInt(), 6002);
        QVERIFY2(lines[1]["error"].toString().contains("was moved or replaced"),
                 qPrintable(QJsonDocument(lines[1]).toJson()));
        const keysim::KeyState now = state.load();
        QCOMPARE(now.config.SerialNumber, 6002u);
        QCOMPARE(now.memory, std::vector<uint32_t>(now.memory.size(), 0)); // nothing written to the next key
        QCOMPARE(now.productId, keyWithSerial(1).productId);
    }

    // A valid record in a folder the user cannot write to is said to be so, not "not a record".
    void aRecordInAReadOnlyFolderIsSaidSo()
    {
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        const QString folder = m_dir + "/readonly";
        QVERIFY(QDir().mkdir(folder));
        const QString file = folder + "/records.sqlite";
        QCOMPARE(keravon({"records", "--records", file, "init"}).exitCode, 0);
        QStringList command = {QStringLiteral(KERAVON_PATH), "records", "--records", file, "list"};
        // root writes anywhere: it runs the command without the capabilities that pass over a file's mode.
        if (::geteuid() == 0)
            command = QStringList{"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"} + command;
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        const Run run = runProgram(command.front(), command.mid(1));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(run.exitCode, 18);
        QVERIFY2(run.err.contains("cannot be written") && run.err.contains("readonly") &&
                     !run.err.contains("not a record"),
                 qPrintable(run.err));
    }

    // A row this station started and never completed (it was killed mid-key) is named before the next run, with
    // what to do with its key; another station's is not.
    void aStationsUnfinishedRowsAreNamed()
    {
        TempState state(keyWithSerial(651));
        setUpFiles(state);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "crash");
            db.setDatabaseName(record());
            QVERIFY(db.open());
            for (const char* station : {"bench 3", "bench 4"}) {
                QSqlQuery q(db);
                q.prepare("INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256,"
                          " counters, check_values, drawn, station, started, result) VALUES (77, 4661, 'Product A',"
                          " '', '', '', '', '', ?, '2026-12-19T08:00:00Z', 'started')");
                q.addBindValue(QString(station));
                QVERIFY(q.exec());
            }
        }
        QSqlDatabase::removeDatabase("crash");
        const Run run = keravon({"provision", profile(), "--records", record(), "--station", "bench 3", "-y"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("unfinished: row 1: the key with serial 77 (Product A) was being programmed when "
                                  "this station stopped (started 2026-12-19T08:00:00Z)"),
                 qPrintable(run.err));
        QCOMPARE(run.err.count("unfinished:"), 1); // bench 4's row is bench 4's
    }

    // --on-result runs a command after each key with the key's result as JSON on its standard input (never a key
    // word, never into keravon's own output); one that fails or hangs is said and the line goes on, unless
    // --on-result-required stops it.
    void aCommandIsToldEachResult_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("told") << "cat >> RESULTS; echo printed" << false << 2 << 0 << "";
        QTest::newRow("failing, the line goes on") << "cat >> RESULTS; exit 3" << false << 2 << 0 << "exit code 3";
        QTest::newRow("failing, required") << "cat >> RESULTS; exit 3" << true << 1 << 17 << "the station stops";
        QTest::newRow("hanging") << "cat >> RESULTS; sleep 30" << false << 2 << 0 << "did not end within 1 s";
    }

    void aCommandIsToldEachResult()
    {
        QFETCH(QString, command);
        QFETCH(bool, required);
        QFETCH(int, keys);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TempState state(keyWithSerial(1));
        setUpFiles(state);
        QCOMPARE(runSim({"tray", "--serials", "6101,6102", "--auto-swap"}).exitCode, 0);
        const QString results = m_dir + "/results.jsonl";
        command.replace("RESULTS", results);
        QStringList extra = {"--count", "2", "--on-result", command, "--on-result-timeout", "1"};
        if (required)
            extra << "--on-result-required";
        int code = 0;
        QString err;
        const QList<QJsonObject> lines = runLoop(
            extra, [](int, const QJsonObject&) { return QStringList{"detach"}; }, code, &err);
        QCOMPARE(code, exitCode);
        QCOMPARE(lines.size(), keys); // the command's own output went to stderr, not among the JSON lines
        QFile file(results);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> told = file.readAll().trimmed().split('\n');
        QCOMPARE(told.size(), keys);
        for (int i = 0; i < keys; ++i) {
            const QJsonObject o = QJsonDocument::fromJson(told[i]).object();
            QCOMPARE(o["serial"].toInt(), 6101 + i);
            QCOMPARE(o["result"].toString(), QStringLiteral("issued"));
            QVERIFY(!told[i].contains("11111111") && !told[i].toLower().contains("0x"));
        }
        if (said.isEmpty())
            QVERIFY2(err.contains("printed") && !err.contains("failed"), qPrintable(err));
        else
            QVERIFY2(err.contains("the --on-result command failed for the key with serial 6101: ") &&
                         err.contains(said),
                     qPrintable(err));
    }

    // The destructive conformance run asks like every write, and a dry run says what it would change.
    void destructiveConformanceAsks()
    {
        TempState state(keyWithSerial(670));
        const Run refused = keravon({"conformance", "--destructive", "--slot", "3"});
        QCOMPARE(refused.exitCode, 13);
        QVERIFY(state.load() == keyWithSerial(670));
        const Run dry = keravon({"--dry-run", "conformance", "--destructive", "--slot", "3"});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(dry.out.contains("key slot 3 is overwritten"), qPrintable(dry.out));
        QVERIFY(state.load() == keyWithSerial(670));
    }

    // A dry run shows the plan: the blocks, the field words and the number it would draw, and draws none.
    void aDryRunShowsThePlan()
    {
        TempState state(keyWithSerial(680));
        setUpFiles(state);
        const Run run = keravon({"--dry-run", "provision", profile(), "--records", record()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("memory: blocks 0, 1, from the profile's image"), qPrintable(run.out));
        QVERIFY2(run.out.contains("word 1 = 1000 (the next licence)"), qPrintable(run.out));
        QVERIFY2(run.out.contains("numbers it would draw: licence 1000 (none is drawn now)"), qPrintable(run.out));
        QVERIFY(state.load() == keyWithSerial(680));
        QCOMPARE(records(record()).size(), 0);
        QCOMPARE(keravon({"provision", profile(), "--records", record(), "-y"}).exitCode, 0);
        QCOMPARE(records(record()).at(0)["drawn"].toObject()["licence"].toInt(), 1000);
    }

    void profilesThatDoNotFitWriteNothing_data()
    {
        // The cases one to a line, as written.
        // clang-format off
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
        QTest::newRow("a product ID of 1e400") << QByteArray("\"productId\": 4661") << QByteArray("\"productId\": 1e400")
                                              << "profile.json: line 1: productId is a number out of every range";
        QTest::newRow("an image with a word of 1e400") << QByteArray("base.csv") << QByteArray("huge.json")
                                                      << "huge.json: line 1: words[0] is a number out of every range";
        QTest::newRow("a counter of 1e400") << QByteArray("[5, 6, 7]") << QByteArray("[5, 1e400, 7]")
                                           << "counters[1] is a number out of every range";
        // clang-format on
    }

    void profilesThatDoNotFitWriteNothing()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        TempState state(keyWithSerial(950));
        setUpFiles(state);
        writeFile(m_dir + "/open.key", "1 2 3 4\n", 0644);
        writeFile(m_dir + "/huge.json", "{\"format\": \"keravon-memory\", \"version\": 1, \"words\": [1e400]}", 0644);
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
