// The station window's worker on its own thread, on the simulated tray and a real SQLite record: keys taken
// in turn by the line's rules, each result told through queued signals, a stop between steps, and a profile
// that cannot be used told before anything is touched.
#include "device/DeviceLibrary.hpp"
#include "keysim/StateFile.hpp"
#include "station/Worker.hpp"
#include "support/Sim.hpp"
#include "support/SimulatedLibrary.hpp"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

const QByteArray kProfile = R"({"format": "keravon-profile", "version": 1, "name": "Product S", "productId": 4660,
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 500}],
 "counters": [9],
 "slots": [{"slot": 1, "keyFile": "slot1.key"}]})";

// A worker on a thread of its own, as the window runs it.
struct Bench {
    TempState state;
    QThread thread;
    station::Worker worker{simulatedLibrary()};
    QList<station::KeyRow> rows;

    Bench()
    {
        writeFile(state.dir() + "/slot1.key", "0x11111111 2 3 4\n");
        writeFile(state.dir() + "/profile.json", kProfile, 0644);
        worker.moveToThread(&thread);
        QObject::connect(
            &worker, &station::Worker::keyDone, &worker, [this](const station::KeyRow& row) { rows << row; },
            Qt::DirectConnection);
        thread.start();
    }
    ~Bench()
    {
        worker.requestStop();
        thread.quit();
        thread.wait();
    }
    station::Setup setup() const
    {
        station::Setup s;
        s.profile = state.dir() + "/profile.json";
        s.records = state.dir() + "/records.sqlite";
        s.stationName = "bench 1";
        s.newRecord = true;
        s.timing = {20, 5};
        return s;
    }
};

} // namespace

class TestStationWorker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Six keys in turn, one with a fault and one seen again: four issued, one failed at its step, one refused,
    // each told as it ends, with the numbers drawn; the record holds what the rows say.
    void runsATrayByTheLinesRules()
    {
        Bench bench;
        QCOMPARE(runSim(bench.state, {"tray", "--serials", "7001,7002,7003,7004,7005,7002", "--auto-swap"}).exitCode,
                 0);
        QCOMPARE(runSim(bench.state, {"fault", "add", "WriteData", "8", "--at", "0", "--serial", "7003"}).exitCode, 0);
        QSignalSpy prepared(&bench.worker, &station::Worker::prepared);
        QMetaObject::invokeMethod(&bench.worker, "prepare", Qt::QueuedConnection, Q_ARG(station::Setup, bench.setup()));
        QVERIFY(prepared.wait(10000));
        const auto preview = prepared.at(0).at(0).value<station::Preview>();
        QCOMPARE(preview.profileName, QStringLiteral("Product S"));
        QCOMPARE(preview.next, QStringList{"licence 500"});
        QCOMPARE(preview.keySlots.size(), 1);
        QCOMPARE(preview.keySlots[0].first, 1);

        // After each key the person at the bench pulls it and puts the next one in.
        QSignalSpy stopped(&bench.worker, &station::Worker::stopped);
        QSignalSpy next(&bench.worker, &station::Worker::nextNumbers);
        QObject::connect(&bench.worker, &station::Worker::keyDone, this, [&bench](const station::KeyRow&) {
            runSim(bench.state, {"next"});
            if (bench.rows.size() == 6)
                bench.worker.requestStop();
        });
        QMetaObject::invokeMethod(
            &bench.worker, [&] { bench.worker.run(QString()); }, Qt::QueuedConnection);
        QVERIFY(stopped.wait(60000));
        QCOMPARE(bench.rows.size(), 6);
        QStringList results;
        for (const station::KeyRow& row : bench.rows)
            results << QString::number(row.serial) + " " + provision::outcomeWord(row.outcome);
        QCOMPARE(results, (QStringList{"7001 issued", "7002 issued", "7003 failed", "7004 issued", "7005 issued",
                                       "7002 refused"}));
        QCOMPARE(provision::stepWord(bench.rows[2].step), std::string("write memory"));
        QCOMPARE(bench.rows[2].advice, provision::Advice::SetAside);
        QCOMPARE(bench.rows[0].numbers, QStringLiteral("licence 500"));
        QCOMPARE(bench.rows[4].numbers, QStringLiteral("licence 504"));
        // After each key the record's next number, for the window's preview.
        QCOMPARE(next.size(), 6);
        QCOMPARE(next.at(0).at(0).toStringList(), QStringList{"licence 501"});
        QCOMPARE(next.at(5).at(0).toStringList(), QStringList{"licence 505"});

        // Independently of the rows: the record, read through the command line.
        const Run listed =
            runProgram(QStringLiteral(KERAVON_PATH), {"--json", "records", "--records", bench.setup().records, "list"});
        QCOMPARE(listed.exitCode, 0);
        const QJsonArray recorded = QJsonDocument::fromJson(listed.out.toUtf8()).object()["records"].toArray();
        QCOMPARE(recorded.size(), 5); // the refused key wrote no row
        int issued = 0;
        for (const QJsonValue& row : recorded)
            issued += row["result"].toString() == "issued";
        QCOMPARE(issued, 4);
    }

    // A stop while a slow key is being programmed finishes the step in progress and begins no other: the
    // key's row says it was interrupted and at which step.
    void aStopEndsTheKeyBetweenSteps()
    {
        Bench bench;
        keysim::KeyState key = keysim::defaultKey();
        key.config.SerialNumber = 7101;
        key.latencyMs = 100;
        bench.state.save(key);
        QSignalSpy prepared(&bench.worker, &station::Worker::prepared);
        QMetaObject::invokeMethod(&bench.worker, "prepare", Qt::QueuedConnection, Q_ARG(station::Setup, bench.setup()));
        QVERIFY(prepared.wait(10000));
        QSignalSpy stopped(&bench.worker, &station::Worker::stopped);
        QObject::connect(&bench.worker, &station::Worker::programming, this,
                         [&bench](quint32, const QString&, int index) {
                             if (index >= 1)
                                 bench.worker.requestStop();
                         });
        QMetaObject::invokeMethod(
            &bench.worker, [&] { bench.worker.run(QString()); }, Qt::QueuedConnection);
        QVERIFY(stopped.wait(60000));
        QCOMPARE(bench.rows.size(), 1);
        QCOMPARE(bench.rows[0].outcome, provision::Outcome::Interrupted);
        QVERIFY(bench.rows[0].step.kind != provision::StepKind::None);
        QVERIFY(!bench.rows[0].line.english().empty()); // says what the key now holds
    }

    // A Stop pressed after Start and before the worker begins its run is kept: no key is programmed.
    void aStopBeforeTheRunBeginsIsKept()
    {
        Bench bench;
        keysim::KeyState key = keysim::defaultKey();
        key.config.SerialNumber = 7201;
        bench.state.save(key);
        QSignalSpy prepared(&bench.worker, &station::Worker::prepared);
        QMetaObject::invokeMethod(&bench.worker, "prepare", Qt::QueuedConnection, Q_ARG(station::Setup, bench.setup()));
        QVERIFY(prepared.wait(10000));
        const keysim::KeyState before = bench.state.load();
        QSignalSpy stopped(&bench.worker, &station::Worker::stopped);
        bench.worker.armForRun();   // Start
        bench.worker.requestStop(); // Stop, at once
        QMetaObject::invokeMethod(
            &bench.worker, [&] { bench.worker.run(QString()); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 10000); // it may be told before a wait could begin
        QCOMPARE(bench.rows.size(), 0);
        QVERIFY(bench.state.load() == before);
    }

    // A profile that does not parse is told, with the command line's message, and nothing is opened.
    void aBrokenProfileIsToldBeforeStart()
    {
        Bench bench;
        writeFile(bench.state.dir() + "/profile.json", "{\"format\": \"keravon-profile\", \"version\": 1,", 0644);
        QSignalSpy refused(&bench.worker, &station::Worker::notPrepared);
        QMetaObject::invokeMethod(&bench.worker, "prepare", Qt::QueuedConnection, Q_ARG(station::Setup, bench.setup()));
        QVERIFY(refused.wait(10000));
        QVERIFY(refused.at(0).at(0).toString().contains("profile.json"));
        QVERIFY(!QFile::exists(bench.setup().records));
    }
};

QTEST_GUILESS_MAIN(TestStationWorker)
#include "tst_stationworker.moc"
