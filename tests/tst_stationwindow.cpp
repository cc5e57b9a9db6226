// keravon-station's window driven through its widgets (offscreen), on the simulated tray and a real SQLite
// record: Load shows the preview and enables Start, Start runs the line, the result panel tells each key in
// words (and the screen reader hears it), the table and counts follow, Stop ends the run, and the window is
// the same in German.
#include "device/DeviceLibrary.hpp"
#include "keysim/StateFile.hpp"
#include "provision/Words.hpp"
#include "records/Records.hpp"
#include "report/Report.hpp"
#include "station/StationWindow.hpp"
#include "station/Summary.hpp"
#include "station/SummaryModule.hpp"
#include "support/Sim.hpp"
#include "support/SimulatedLibrary.hpp"

// After the headers above: Qt's keyword macros (slots) would rename their members.
#include "look/Language.hpp"
#include "support/PseudoLanguage.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>

#include <QBarSet>
#include <QCryptographicHash>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

const QByteArray kProfile = R"({"format": "keravon-profile", "version": 1, "name": "Product W", "productId": 4660,
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 900}],
 "slots": [{"slot": 1, "keyFile": "slot1.key"}]})";

// A bench in the simulated key's folder: the profile with its key file, and an empty record.
struct Bench {
    explicit Bench(const TempState& state)
        : profile(state.dir() + "/profile.json"), record(state.dir() + "/records.sqlite")
    {
        writeFile(state.dir() + "/slot1.key", "0x11111111 2 3 4\n");
        writeFile(profile, kProfile, 0644);
        initialised = runProgram(QStringLiteral(KERAVON_PATH), {"records", "--records", record, "init"}).exitCode == 0;
    }
    QString profile;
    QString record;
    bool initialised = false;
};

// Loads the bench's profile and record and presses Start, as the person does; false when Start stays disabled.
bool loadAndStart(station::StationWindow& window, const Bench& bench)
{
    window.profileEdit->setText(bench.profile);
    window.recordEdit->setText(bench.record);
    QTest::mouseClick(window.loadButton, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return window.startButton->isEnabled(); }, 10000))
        return false;
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    return true;
}

// The Summary's module as the build made it, loaded as the program loads it (the program finds it beside
// itself; a test program is elsewhere).
const station::SummaryModule* builtSummaryModule(std::string& error)
{
    void* handle = ::dlopen(SUMMARY_MODULE, RTLD_NOW | RTLD_LOCAL);
    using Entry = const station::SummaryModule* (*)();
    const auto entry = handle ? reinterpret_cast<Entry>(::dlsym(handle, "keravonSummaryModule")) : nullptr;
    if (!entry)
        error = "cannot load " SUMMARY_MODULE;
    return entry ? entry() : nullptr;
}

// A station window on a tray of blank keys (auto-swap), with the bench's profile and record: its person pulls
// each key out once its row shows, and the tray attaches the next.
struct TrayWindow {
    TempState state;
    bool trayMade = false;
    Bench bench{state};
    station::StationWindow window{simulatedLibrary()};

    explicit TrayWindow(const QStringList& serials)
    {
        trayMade = runSim(state, {"tray", "--serials", serials.join(','), "--auto-swap"}).exitCode == 0;
        window.settings.timing = {20, 5};
        window.loadSummary = builtSummaryModule;
        window.show();
    }
    bool ready() const { return trayMade && bench.initialised; }
    // Each key is pulled once its row shows (before `also`, when given, runs).
    void pullEachKey(const std::function<void()>& also = {})
    {
        QObject::connect(window.table->model(), &QAbstractItemModel::rowsInserted, &window, [this, also] {
            if (also)
                also();
            runSim(state, {"detach"});
        });
    }
};

// The tones in recorded sound (mono, 16-bit, `rate` samples a second): each stretch louder than a whisper,
// with its pitch from how often it crosses zero, and its length.
struct Heard {
    double hertz;
    int ms;
};
std::vector<Heard> tonesIn(const std::vector<int16_t>& samples, int rate)
{
    const auto count = static_cast<qsizetype>(samples.size());
    const qsizetype frame = rate / 100; // 10 ms
    std::vector<Heard> heard;
    qsizetype begun = -1;
    const auto close = [&](qsizetype end) {
        int crossings = 0;
        for (qsizetype i = begun + 1; i < end; ++i)
            crossings += (samples[size_t(i - 1)] < 0) != (samples[size_t(i)] < 0);
        const double seconds = double(end - begun) / rate;
        if (seconds >= 0.04)
            heard.push_back({crossings / 2.0 / seconds, int(seconds * 1000)});
        begun = -1;
    };
    for (qsizetype at = 0; at + frame <= count; at += frame) {
        double energy = 0;
        for (qsizetype i = at; i < at + frame; ++i)
            energy += double(samples[size_t(i)]) * samples[size_t(i)];
        const bool loud = std::sqrt(energy / frame) > 1000;
        if (loud && begun < 0)
            begun = at;
        if (!loud && begun >= 0)
            close(at);
    }
    if (begun >= 0)
        close(count - count % frame);
    return heard;
}

} // namespace

class TestStationWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The station's remembered profiles and records go to a folder of this run's own.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void runsATrayFromItsButtons()
    {
        TempState state;
        writeFile(state.dir() + "/slot1.key", "0x11111111 2 3 4\n");
        writeFile(state.dir() + "/profile.json", kProfile, 0644);
        const QString record = state.dir() + "/records.sqlite";
        QCOMPARE(runProgram(QStringLiteral(KERAVON_PATH), {"records", "--records", record, "init"}).exitCode, 0);
        QCOMPARE(runSim(state, {"tray", "--serials", "8001,8002,8003,8001", "--auto-swap"}).exitCode, 0);
        QCOMPARE(runSim(state, {"fault", "add", "WriteData", "8", "--at", "0", "--serial", "8002"}).exitCode, 0);

        station::StationWindow window(simulatedLibrary());
        window.settings.log = state.dir() + "/station.log";
        window.show();
        QVERIFY(!window.startButton->isEnabled());
        QVERIFY(window.panelText().startsWith("NOT READY"));
        window.profileEdit->clear();
        window.recordEdit->clear();
        QTest::keyClicks(window.profileEdit, state.dir() + "/profile.json");
        QTest::keyClicks(window.recordEdit, record);
        QTest::mouseClick(window.loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 10000);
        QVERIFY(window.previewLabel->text().contains("Product W"));
        QVERIFY(window.previewLabel->text().contains("Next: licence 900"));
        QVERIFY(window.previewLabel->text().contains("key slot 1, product ID: 4660"));
        QCOMPARE(window.panelText(), QStringLiteral("READY: PRESS START"));

        // After each key, the person pulls it out and puts the next one in.
        int seen = 0;
        QStringList panels;
        QString failedPanel;
        QObject::connect(window.table->model(), &QAbstractItemModel::rowsInserted, &window, [&] {
            panels << window.panelText().section('\n', 0, 0);
            if (seen == 1)
                failedPanel = window.panelText() + "\n" + window.reasonLabel->text();
            // The panel's description holds the reason beneath it too: a screen reader hears both at once.
            const QString reason = window.reasonLabel->text();
            QCOMPARE(window.resultPanel->accessibleDescription(),
                     window.panelText() + (reason.isEmpty() ? QString() : "\n" + reason));
            QCOMPARE(window.reasonLabel->accessibleDescription(), reason);
            // The name a screen reader speaks of a result: the whole panel, its lines one after the other.
            QCOMPARE(QAccessible::queryAccessibleInterface(window.resultPanel)->text(QAccessible::Name),
                     "Result of the current key: " +
                         window.panelText().mid(2).replace(".\n", "\n").replace('\n', QStringLiteral(", ")));
            // The last result's line is the notification a screen reader speaks; it says the same.
            QAccessibleInterface* last = QAccessible::queryAccessibleInterface(window.lastResultLabel);
            QCOMPARE(last->role(), QAccessible::Notification);
            QCOMPARE(last->text(QAccessible::Name),
                     "Result: " + window.panelText().mid(2).replace(".\n", "\n").replace('\n', QStringLiteral(", ")));
            if (++seen < 4)
                runSim(state, {"next"});
        });
        QTest::mouseClick(window.startButton, Qt::LeftButton);
        QVERIFY(window.stopButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 4, 60000);
        QCOMPARE(panels, (QStringList{"✔ OK", "✖ FAILED", "✔ OK", "⊘ REFUSED: ALREADY ISSUED"}));
        QCOMPARE(window.table->item(1, 4)->text(), QStringLiteral("write memory"));
        // The failure names the key, its step, what to do with it, and the reason in words.
        QVERIFY2(failedPanel.contains("Serial 8002") && failedPanel.contains("Step: write memory") &&
                     failedPanel.contains("Set the key aside") && failedPanel.contains("Function Parameter invalid!"),
                 qPrintable(failedPanel));
        QCOMPARE(window.table->item(2, 3)->text(), QStringLiteral("licence 902"));
        QVERIFY(window.countsLabel->text().startsWith("2 issued · 1 failed · 1 refused · 0 interrupted"));

        // German, through the language box; the counts and the panel follow.
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QCOMPARE(window.languageBox->currentText(), QStringLiteral("Deutsch"));
        QVERIFY(window.countsLabel->text().startsWith("2 ausgegeben · 1 fehlgeschlagen · 1 abgelehnt"));
        QVERIFY(window.panelText().startsWith("⊘ ABGELEHNT"));
        QCOMPARE(window.startButton->text(), QStringLiteral("Start"));
        QCOMPARE(window.stopButton->text(), QStringLiteral("Stopp"));
        QCOMPARE(window.table->item(1, 2)->text(), QStringLiteral("fehlgeschlagen")); // the rows in German too
        QCOMPARE(window.table->item(1, 4)->text(), QStringLiteral("Speicher schreiben"));
        // A good key presented again is not scrap.
        QVERIFY2(window.panelText().endsWith("Der Schlüssel ist bereits programmiert: Er kann weiter"),
                 qPrintable(window.panelText()));
        QVERIFY(window.reasonLabel->text().startsWith("Der Schlüssel ist für dieses Profil als ausgegeben"));
        // The preview in German, its next number as the record has it after the run's keys.
        QVERIFY2(window.previewLabel->text().contains("Schlüsselplatz 1, Produkt-ID: 4660") &&
                     window.previewLabel->text().contains("Nächste: licence 903"),
                 qPrintable(window.previewLabel->text()));

        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 10000);
        QVERIFY(!window.running());

        // The log has a line for every key, as keravon provision --log writes them, and no key word.
        QFile log(window.settings.log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY(!logged.contains("286331153") && !logged.contains("11111111"));
        QStringList logLines;
        for (const QByteArray& line : logged.trimmed().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            logLines << QString::number(o["serial"].toInteger()) + " " + o["result"].toString() + " " +
                            o["step"].toString();
            QVERIFY(!o["station"].toString().isEmpty() && o["time"].toString().endsWith('Z'));
        }
        QCOMPARE(logLines, (QStringList{"8001 issued ", "8002 failed write memory", "8003 issued ", "8001 refused "}));
        QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // Export… writes the run's table, in the form its name asks for.
        for (const QString& name : {QStringLiteral("run.csv"), QStringLiteral("run.json")}) {
            const QString path = state.dir() + "/" + name;
            // The person names the file in the dialog (Qt's own, not under test here).
            QString suggested;
            window.chooseExportFile = [&](const QString& offered) {
                suggested = offered;
                return path;
            };
            QTest::mouseClick(window.exportButton, Qt::LeftButton);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(window.reasonLabel->text()));
            QVERIFY(window.reasonLabel->text().endsWith(path)); // the window says where it wrote
            QVERIFY(suggested.startsWith("station-") && suggested.endsWith(".csv"));
            const QByteArray text = file.readAll();
            // The columns of keravon records export, and the library's message.
            if (name.endsWith(".csv")) {
                const QList<QByteArray> lines = text.trimmed().split('\n');
                QCOMPARE(lines.size(), 5);
                const Run exported =
                    runProgram(QStringLiteral(KERAVON_PATH), {"records", "--records", record, "export"});
                QCOMPARE(lines[0], exported.out.section('\n', 0, 0).toUtf8() + ",reason");
                QVERIFY2(lines[2].startsWith("2,8002,4660,Product W,failed,write memory,8,"), lines[2].constData());
                QVERIFY(lines[2].contains(",901,"));
                QVERIFY(lines[4].startsWith("0,8001,") && lines[4].contains(",refused,"));
            } else {
                const QJsonArray keys = QJsonDocument::fromJson(text).object()["records"].toArray();
                QCOMPARE(keys.size(), 4);
                QCOMPARE(keys[3].toObject()["result"].toString(), QStringLiteral("refused"));
                QCOMPARE(keys[1].toObject()["drawn"].toObject()["licence"].toInt(), 901);
                QCOMPARE(keys[0].toObject()["id"].toInt(), 1);
                QVERIFY(!keys[0].toObject()["checkValues"].toObject()["1"].toString().isEmpty());
                QVERIFY(!keys[0].toObject()["profileSha256"].toString().isEmpty());
                QVERIFY(keys[1].toObject()["reason"].toString().contains("write memory"));
                // Every recorded row ends, to the millisecond, no earlier than it started.
                for (const QJsonValue& key : keys) {
                    const QJsonObject row = key.toObject();
                    if (row["id"].toInt() == 0)
                        continue; // a key refused before any row was written
                    const QDateTime started = QDateTime::fromString(row["started"].toString(), Qt::ISODateWithMs);
                    const QDateTime ended = QDateTime::fromString(row["ended"].toString(), Qt::ISODateWithMs);
                    QVERIFY2(started.isValid() && ended.isValid() && started <= ended,
                             qPrintable(row["started"].toString() + " to " + row["ended"].toString()));
                }
            }
        }
    }

    // With a key that takes 300 ms a call, the window keeps answering while the key is programmed: a click on
    // another control is handled at once, and the event loop is never late by more than 50 ms.
    void staysResponsiveWhileAKeyIsSlow()
    {
        TempState state;
        keysim::KeyState key = keysim::defaultKey();
        key.config.SerialNumber = 8101;
        key.latencyMs = 300;
        state.save(key);
        const Bench bench(state);
        QVERIFY(bench.initialised);
        station::StationWindow window(simulatedLibrary());
        window.show();
        QVERIFY(loadAndStart(window, bench));
        QTRY_VERIFY_WITH_TIMEOUT(window.panelText().contains("PROGRAMMING"), 10000);

        // A timer every 10 ms: how late does it fire while the key is at work?
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 latest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &window, [&] {
            const qint64 now = clock.elapsed();
            latest = std::max(latest, now - last - 10);
            last = now;
        });
        tick.start(10);
        QTest::qWait(1500);
        // A click elsewhere is handled while the key is still being programmed.
        QVERIFY(window.panelText().contains("PROGRAMMING"));
        QTest::keyClicks(window.profileEdit, "x");
        QVERIFY(window.profileEdit->text().endsWith("x"));
        tick.stop();
        qInfo("the event loop was at most %lld ms late", latest);
        QVERIFY2(latest < 50, qPrintable(QString::number(latest)));
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 1, 30000);
        QCOMPARE(window.table->item(0, 2)->text(), QStringLiteral("interrupted"));
        // What the key then holds, under the panel, as the command line says it.
        QVERIFY2(window.reasonLabel->text().startsWith("stopped before ") &&
                     window.reasonLabel->text().contains("the key with serial 8101"),
                 qPrintable(window.reasonLabel->text()));
        // The line has stopped: the panel says so, and of the last key only that it was interrupted.
        QCOMPARE(window.panelText(), QStringLiteral("⊡ STOPPED\nStop was pressed.\nLast key: Serial 8101, "
                                                    "interrupted\nPut the key back to program it again"));
    }

    // A line that stops by itself says so on the panel at once: the last key's OK no longer stands over the key
    // now in the reader. Here the sequence is used up after the first key.
    void aLineThatStopsSaysSoOnThePanel()
    {
        TrayWindow tray({"8401", "8402"});
        QByteArray last = kProfile;
        last.replace("\"first\": 900", "\"first\": 4294967295");
        writeFile(tray.bench.profile, last, 0644);
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        tray.pullEachKey();
        QVERIFY(loadAndStart(window, tray.bench));
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QCOMPARE(window.table->rowCount(), 2);
        QCOMPARE(window.panelText(),
                 QStringLiteral("⊡ STOPPED\nThe station stopped: no key can be issued from this profile any "
                                "more.\nLast key: Serial 8402, refused\nPut the key back to program it again"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(window.resultPanel)->text(QAccessible::Name),
            QStringLiteral("Result of the current key: STOPPED, The station stopped: no key can be issued from this "
                           "profile any more, Last key: Serial 8402, refused, Put the key back to program it again"));
        QCOMPARE(tray.state.load().config.SerialNumber, 8402u);
        QCOMPARE(tray.state.load().memory[1], 0u); // the second key got nothing
        // In German too.
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QVERIFY(window.panelText().startsWith("⊡ ANGEHALTEN\nDie Station hat angehalten"));
    }

    // A line whose yield falls under its bound stops by itself, and the tray the operator typed in is counted
    // at the stop: keys seen, issued and failed, the serials to set aside, and the keys never seen. The record
    // holds what the window counted.
    void aLowYieldStopsTheLineAndTheTrayIsCounted()
    {
        TrayWindow tray({"8701", "8702", "8703", "8704"});
        QVERIFY(tray.ready());
        QCOMPARE(runSim(tray.state, {"fault", "add", "WriteData", "8", "--at", "0", "--serial", "8702"}).exitCode, 0);
        station::StationWindow& window = tray.window;
        window.settings.alarms = {0, 60, 2}; // fewer than 60 % of the last two issued: it stops
        window.trayBox->setFocus();
        window.trayBox->selectAll();
        QTest::keyClicks(window.trayBox, QStringLiteral("4"));
        tray.pullEachKey();
        QVERIFY(loadAndStart(window, tray.bench));
        QVERIFY(!window.trayBox->isEnabled()); // the tray is the run's from Start
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QCOMPARE(window.table->rowCount(), 2);
        QVERIFY2(window.panelText().contains("The station stopped: fewer than 60% of the last 2 keys issued or failed "
                                             "were issued."),
                 qPrintable(window.panelText()));
        QCOMPARE(window.reasonLabel->text().section('\n', 1),
                 QStringLiteral("Tray of 4 keys: 2 seen, 1 issued, 1 failed, 1 to set aside, 0 to put back.\n"
                                "2 keys of the tray were not seen: count the tray again.\nSet aside: 8702"));
        QVERIFY(window.trayBox->isEnabled());
        const Run list =
            runProgram(QStringLiteral(KERAVON_PATH), {"--json", "records", "--records", tray.bench.record, "list"});
        const QJsonArray rows = QJsonDocument::fromJson(list.out.toUtf8()).object()["records"].toArray();
        QStringList recorded;
        for (const QJsonValue& row : rows)
            recorded << QString::number(row["serial"].toInteger()) + " " + row["result"].toString();
        QCOMPARE(recorded, (QStringList{"8701 issued", "8702 failed"}));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QVERIFY2(
            window.reasonLabel->text().section('\n', 1).startsWith("Tray mit 4 Schlüsseln: 2 gesehen, 1 ausgegeben"),
            qPrintable(window.reasonLabel->text()));
    }

    // The settings keravon provision has: a run stops after --count keys, and the rows carry --station's name.
    void aRunStopsAfterItsCountUnderItsStationsName()
    {
        TrayWindow tray({"8601", "8602", "8603"});
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        window.settings.count = 2;
        window.settings.stationName = QStringLiteral("bench 7");
        window.operatorEdit->setText(QStringLiteral("Anna\tBerg")); // pasted with a tab: no name for a row
        QVERIFY(!loadAndStart(window, tray.bench) || !window.running());
        QCOMPARE(window.reasonLabel->text(), QStringLiteral("Operator: a name of one line without control characters"));
        window.operatorEdit->clear();
        QTest::keyClicks(window.operatorEdit, QStringLiteral("Anna Berg"));
        tray.pullEachKey();
        QTest::mouseClick(window.startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QCOMPARE(window.table->rowCount(), 2);
        QVERIFY2(window.panelText().contains("The station stopped after 2 keys, as it was asked to."),
                 qPrintable(window.panelText()));
        const keysim::KeyState now = tray.state.load(); // the third key still waits on the tray, never touched
        QVERIFY(now.tray && now.tray->waiting.size() == 1 && now.tray->waiting[0].serial == 8603u);
        const Run list =
            runProgram(QStringLiteral(KERAVON_PATH), {"--json", "records", "--records", tray.bench.record, "list"});
        const QJsonArray rows = QJsonDocument::fromJson(list.out.toUtf8()).object()["records"].toArray();
        QCOMPARE(rows.size(), 2);
        for (const QJsonValue& row : rows) {
            QCOMPARE(row["station"].toString(), QStringLiteral("bench 7"));
            QCOMPARE(row["operator"].toString(), QStringLiteral("Anna Berg"));
        }
    }

    // Summary… shows this station's figures since the window started, with the keys per hour as a chart; Export…
    // to a name ending in .html writes the shift's report, one page with its chart library inside.
    void theShiftsSummaryAndReport()
    {
        TrayWindow tray({"8701", "8702", "8703"});
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        window.settings.count = 3;
        tray.pullEachKey();
        QVERIFY(loadAndStart(window, tray.bench));
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QCOMPARE(window.table->rowCount(), 3);
        QTest::mouseClick(window.summaryButton, Qt::LeftButton);
        QVERIFY(window.summary && window.summary->isVisible());
        QVERIFY2(window.summary->figuresLabel->text().contains("issued 3 · failed 0"),
                 qPrintable(window.summary->figuresLabel->text()));
        qreal charted = 0;
        for (int i = 0; i < window.summary->issued->count(); ++i)
            charted += window.summary->issued->at(i);
        QCOMPARE(charted, 3.0);
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QVERIFY(window.summary->figuresLabel->text().contains("ausgegeben 3"));
        // Its times as German writes them (the module is told the window's language).
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(window.shiftFigures().firstMs).toLocalTime();
        QVERIFY2(window.summary->figuresLabel->text().contains(
                     QLocale(QLocale::German).toString(first, QLocale::ShortFormat)),
                 qPrintable(window.summary->figuresLabel->text()));
        const QString path = tray.state.dir() + "/shift.html";
        window.chooseExportFile = [&](const QString&) { return path; };
        QTest::mouseClick(window.exportButton, Qt::LeftButton);
        QFile page(path);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        QVERIFY(html.contains("<html lang=\"de\">"));
        QVERIFY(html.contains("id=\"per-period\""));
        QVERIFY(html.contains("Chart.js v"));
        QVERIFY(html.contains("data-figure=\"results.issued\">3<"));
    }

    // Without its module (a damaged installation), Summary… says so under the panel and the window goes on.
    void aSummaryWithoutItsModuleIsSaid()
    {
        TrayWindow tray({"8801"});
        station::StationWindow& window = tray.window;
        window.loadSummary = station::loadSummaryModule; // from this test program's folder: none there
        QTest::mouseClick(window.summaryButton, Qt::LeftButton);
        QVERIFY(!window.summary);
        QVERIFY2(window.reasonLabel->text().contains("the Summary's module is not installed beside this program"),
                 qPrintable(window.reasonLabel->text()));
    }

    // The summary lists the keys not issued by step and by what the station advised, in the language chosen.
    void theSummaryTalliesFailures_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("advice");
        QTest::newRow("English") << 0 << "Failures by step: verify memory: 2, write counters: 1"
                                 << "Failures by advice: set aside: 2, put back to program again: 1";
        QTest::newRow("German")
            << 1 << "Fehler nach Schritt: Speicher prüfen: 2, Zähler schreiben: 1"
            << "Fehler nach Empfehlung: beiseitelegen: 2, zum erneuten Programmieren wieder einstecken: 1";
    }

    void theSummaryTalliesFailures()
    {
        QFETCH(int, language);
        QFETCH(QString, steps);
        QFETCH(QString, advice);
        report::Figures f;
        f.failuresByStep = {{"verify memory", 2}, {"write counters", 1}};
        f.failuresByAdvice = {{"set aside", 2}, {"put back", 1}};
        // A key issued and later programmed again counts as issued (its row says reissued).
        f.byResult = {{"issued", 2}, {"reissued", 1}, {"failed", 3}};
        station::SummaryView view;
        QVERIFY(look::speak(look::languages().at(language))); // the program's language, as its window chose it
        const auto english = qScopeGuard([] { look::speak(QStringLiteral("en")); });
        view.showFigures(f, QLocale(look::language()));
        const QStringList lines = view.figuresLabel->text().split('\n');
        QVERIFY2(lines.contains(steps), qPrintable(view.figuresLabel->text()));
        QVERIFY2(lines.contains(advice), qPrintable(view.figuresLabel->text()));
        QVERIFY2(
            view.figuresLabel->text().contains(language ? "ausgegeben 3 · fehlgeschlagen 3" : "issued 3 · failed 3"),
            qPrintable(view.figuresLabel->text()));
        // Failures at many steps wrap within the window's width.
        for (int i = 0; i < 9; ++i)
            f.failuresByStep.emplace_back("verify key slot " + std::to_string(i), 1);
        view.showFigures(f, QLocale(look::language()));
        view.show();
        QVERIFY(view.figuresLabel->wordWrap());
        QVERIFY2(view.sizeHint().width() <= 800, qPrintable(QString::number(view.sizeHint().width())));
        view.showFigures(report::Figures{}, QLocale(look::language()));
        QVERIFY(!view.figuresLabel->text().contains(language ? "Fehler nach" : "Failures by"));
    }

    // The line's timing given on the command line is remembered for the next window, each value on its own,
    // and the preview says it, in both languages.
    void theLineTimingIsRememberedAndShown()
    {
        using station::StationWindow;
        QCOMPARE(StationWindow::lineTiming(std::nullopt, std::nullopt).settleMs, 500);
        QCOMPARE(StationWindow::lineTiming(700, std::nullopt).pollMs, 50);
        QCOMPARE(StationWindow::lineTiming(std::nullopt, 20).settleMs, 700);
        const provision::LineTiming timing = StationWindow::lineTiming(std::nullopt, std::nullopt);
        QCOMPARE(timing.settleMs, 700);
        QCOMPARE(timing.pollMs, 20);
        TempState state;
        Bench bench(state);
        StationWindow window(simulatedLibrary());
        window.settings.timing = timing;
        window.show();
        window.profileEdit->setText(bench.profile);
        window.recordEdit->setText(bench.record);
        QTest::mouseClick(window.loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 10000);
        QVERIFY2(window.previewLabel->text().contains("a new key waits 700 ms before it is touched; the place is "
                                                      "looked at every 20 ms"),
                 qPrintable(window.previewLabel->text()));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QVERIFY2(window.previewLabel->text().contains("wartet 700 ms"), qPrintable(window.previewLabel->text()));
        StationWindow::lineTiming(500, 50); // as it was, for the other tests
    }

    // The record fails for a key (here it was moved away) and the line stops; Start tries the same key again:
    // its failure is one key's, counted once.
    void aKeysRecordFailureIsCountedOnce()
    {
        TrayWindow tray({"8701", "8702"});
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        QObject::connect(window.table->model(), &QAbstractItemModel::rowsInserted, &window, [&] {
            if (window.table->rowCount() == 1) {
                QFile::rename(tray.bench.record, tray.bench.record + ".moved");
                runSim(tray.state, {"detach"});
            }
        });
        QVERIFY(loadAndStart(window, tray.bench));
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QCOMPARE(window.table->rowCount(), 2);
        QTest::mouseClick(window.startButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 3, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QCOMPARE(window.table->item(2, 1)->text(), QStringLiteral("8702"));
        QVERIFY2(window.countsLabel->text().startsWith("1 issued · 1 failed · 0 refused"),
                 qPrintable(window.countsLabel->text()));
    }

    // Load names the rows this station started and never completed, with what to do with their keys.
    void loadNamesTheStationsUnfinishedRows()
    {
        TempState state;
        const Bench bench(state);
        QVERIFY(bench.initialised);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "crash");
            db.setDatabaseName(bench.record);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256,"
                           " counters, check_values, drawn, station, started, result) VALUES (77, 4660, 'Product W',"
                           " '', '', '', '', '', 'bench 9', '2026-12-19T08:00:00Z', 'started')"));
        }
        QSqlDatabase::removeDatabase("crash");
        station::StationWindow window(simulatedLibrary());
        window.settings.stationName = QStringLiteral("bench 9");
        window.show();
        window.profileEdit->setText(bench.profile);
        window.recordEdit->setText(bench.record);
        QTest::mouseClick(window.loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 10000);
        QVERIFY2(window.previewLabel->text().contains("Unfinished: row 1, serial 77, started 2026-12-19T08:00:00Z: the "
                                                      "key may hold part of the profile and is not issued"),
                 qPrintable(window.previewLabel->text()));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QVERIFY(window.previewLabel->text().contains("Unvollendet: Zeile 1, Seriennummer 77"));
    }

    // A screen reader is told the window as a window and its combo boxes by their captions (the language box,
    // which has none beside it, by its name), in the language chosen; each still tells its value.
    // Every text of the window's own goes through the catalogues: in a language whose catalogue marks each text
    // of the German one ("[!! Load !!]"), built by Qt Linguist's lrelease as the build builds the others, no
    // caption, button, tip, screen reader's name or description, header or preview line is left unmarked, idle
    // and with a profile loaded. What the window shows of the profile and the record (names, paths, numbers) is
    // not a text of its own.
    void everyTextGoesThroughTheCatalogues()
    {
        TempState state;
        Bench bench(state);
        QVERIFY(bench.initialised);
        const QString qm = pseudoCatalogue(state.dir());
        QVERIFY(!qm.isEmpty());
        station::StationWindow window(simulatedLibrary());
        window.show();
        QVERIFY(look::speakFrom(qm));
        QStringList unmarked = unmarkedTexts(window, {window.languageBox});
        window.profileEdit->setText(bench.profile);
        window.recordEdit->setText(bench.record);
        QTest::mouseClick(window.loadButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return window.startButton->isEnabled(); }, 10000));
        unmarked << unmarkedTexts(window, {window.languageBox});
        // The shift's report as the window writes it: its words and the library's labels, as a reader reads the
        // page (its style and script are not read).
        const QString page = state.dir() + "/shift.html";
        QCOMPARE(window.exportRun(page), QString());
        QFile written(page);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QString html = QString::fromUtf8(written.readAll());
        static const QRegularExpression kUnread(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
                                                QRegularExpression::DotMatchesEverythingOption);
        html.remove(kUnread).replace(QStringLiteral("&#39;"), QStringLiteral("'"));
        QVERIFY(html.contains(QStringLiteral("[!! The record of issued keys !!]"))); // the page, in that language
        for (const QString& line : unmarkedIn(html.remove(QRegularExpression(QStringLiteral("<[^>]*>")))))
            unmarked << "report: " + line;
        // A key that fails with no answer of its own to show (its memory write dropped, found at read-back):
        // the library's reason under the panel is said through the catalogue too.
        QCOMPARE(runSim(state, {"fault", "add", "WriteData", "0", "--at", "0"}).exitCode, 0);
        QTest::mouseClick(window.startButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 1, 30000);
        QVERIFY(!window.reasonLabel->text().isEmpty());
        unmarked << unmarkedTexts(window, {window.languageBox});
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        look::speak(QStringLiteral("en"));
        unmarked.removeDuplicates();
        QVERIFY2(unmarked.isEmpty(), qPrintable("not through the catalogues:\n" + unmarked.join('\n')));
    }

    // The provisioning library's labels are said in the language spoken, the same by the windows' translator
    // and by the libraries' own reading of the catalogue (the command line's, the report's): a step with a
    // slot's number and one the key was removed during, put together from their words.
    void theLibrarysLabelsAreSaidInTheLanguageSpoken()
    {
        const std::string step = "removed during write key slot 3";
        QVERIFY(look::speak(QStringLiteral("de")));
        QCOMPARE(QString::fromStdString(provision::stepLabel(step, look::wordsOf("provision::Words"))),
                 QStringLiteral("entfernt beim Schritt Schlüsselplatz 3 schreiben"));
        QCOMPARE(QString::fromStdString(provision::stepLabel(step, provision::spokenLabels())),
                 QStringLiteral("entfernt beim Schritt Schlüsselplatz 3 schreiben"));
        QCOMPARE(QString::fromStdString(provision::adviceLabel("check profile", provision::spokenLabels())),
                 QStringLiteral("beiseitelegen, Profil prüfen"));
        look::speak(QStringLiteral("en"));
        QCOMPARE(QString::fromStdString(provision::stepLabel(step, provision::spokenLabels())),
                 QString::fromStdString(step));
    }

    void theWindowAndItsBoxesAreNamed()
    {
        station::StationWindow window(simulatedLibrary());
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
        const auto nameOf = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        const QString profileCaption = nameOf(window.profileBox);
        QVERIFY2(profileCaption.startsWith("Profile"), qPrintable(profileCaption));
        QVERIFY(nameOf(window.recordBox) != profileCaption && !nameOf(window.recordBox).isEmpty());
        QCOMPARE(nameOf(window.languageBox), QStringLiteral("Language"));
        QCOMPARE(QAccessible::queryAccessibleInterface(window.languageBox)->text(QAccessible::Value),
                 QStringLiteral("English"));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QCOMPARE(nameOf(window.languageBox), QStringLiteral("Sprache"));
        QVERIFY(nameOf(window.profileBox) != profileCaption);
    }

    // A key swapped for another while it is written: the reason under the panel is told in German in the German window,
    // with the step, as the English one is by the library's message.
    void aPulledKeysReasonIsToldInGerman()
    {
        TempState state;
        keysim::KeyState key = keysim::defaultKey();
        key.config.SerialNumber = 8801;
        key.latencyMs = 50;
        state.save(key);
        QCOMPARE(runSim(state, {"tray", "--serials", "8801,8802"}).exitCode, 0);
        const Bench bench(state);
        QVERIFY(bench.initialised);
        station::StationWindow window(simulatedLibrary());
        window.settings.timing = {20, 5};
        window.show();
        bool pulled = false;
        QObject::connect(window.progress, &QProgressBar::valueChanged, &window, [&](int value) {
            if (value >= 1 && !pulled) { // a write step has begun: the key is swapped for the next
                pulled = true;
                runSim(state, {"next"});
            }
        });
        QVERIFY(loadAndStart(window, bench));
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 1, 30000);
        QVERIFY2(window.reasonLabel->text().contains("the key was removed during"),
                 qPrintable(window.reasonLabel->text()));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QVERIFY2(window.reasonLabel->text().startsWith("Der Schlüssel wurde beim Schritt "),
                 qPrintable(window.reasonLabel->text()));
        QVERIFY(!window.reasonLabel->text().contains("removed"));
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
    }

    // The result command gets each key's result as JSON; one that fails is said under the panel, and stops the
    // line when it is required to succeed.
    void aResultCommandIsToldEachKey_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("told") << false;
        QTest::newRow("failing, required") << true;
    }

    void aResultCommandIsToldEachKey()
    {
        QFETCH(bool, failing);
        TrayWindow tray({"8901", "8902"});
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        const QString results = tray.state.dir() + "/results.jsonl";
        window.settings.onResult = "cat >> '" + results + "'" + (failing ? "; exit 4" : "");
        window.settings.resultRequired = true;
        window.settings.count = 2;
        tray.pullEachKey();
        QVERIFY(loadAndStart(window, tray.bench));
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QFile file(results);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> told = file.readAll().trimmed().split('\n');
        QCOMPARE(told.size(), failing ? 1 : 2);
        QCOMPARE(QJsonDocument::fromJson(told[0]).object()["serial"].toInt(), 8901);
        if (failing) {
            QVERIFY2(window.panelText().contains("The station stopped: the result command failed."),
                     qPrintable(window.panelText()));
            QVERIFY2(window.reasonLabel->text().contains("failed for the key with serial 8901: exit code 4"),
                     qPrintable(window.reasonLabel->text()));
        } else {
            QVERIFY(window.panelText().contains("The station stopped after 2 keys"));
        }
    }

    // A job runs as the line engineer set it: its profile, record, station, count and lot, with no way in the
    // window to change them. Every row records the lot and the job file's digest; the operator changes between
    // two keys by Operator… without a Stop, and each row names who was there; the result command hears the
    // station, the operator, the lot and the time with each key.
    void aJobRunsAsItWasSetAndEveryRowNamesIt()
    {
        TrayWindow tray({"9101", "9102", "9103"});
        QVERIFY(tray.ready());
        const QString jobPath = tray.state.dir() + "/shift.job";
        const QByteArray jobText = R"({"format": "keravon-job", "version": 1, "profile": "profile.json",
 "records": "records.sqlite", "station": "bench 9", "lot": "WO-5531", "count": 2})";
        writeFile(jobPath, jobText, 0644);
        const QString digest = QCryptographicHash::hash(jobText, QCryptographicHash::Sha256).toHex();
        provision::JobFile job;
        QCOMPARE(QString::fromStdString(provision::readJobFile(jobPath.toStdString(), job)), QString());
        station::StationWindow& window = tray.window;
        const QString results = tray.state.dir() + "/results.jsonl";
        window.settings.onResult = "cat >> '" + results + "'";
        window.operatorEdit->setText(QStringLiteral("Ann"));
        window.setJob(job);
        QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 10000);
        for (QWidget* locked : QList<QWidget*>{window.profileBox, window.recordBox, window.profileBrowse,
                                               window.recordBrowse, window.loadButton})
            QVERIFY(!locked->isEnabled());
        QCOMPARE(window.profileEdit->text(), tray.bench.profile);
        QVERIFY2(window.previewLabel->text().contains("Job: " + jobPath + ", lot WO-5531  (SHA-256 " + digest + ")"),
                 qPrintable(window.previewLabel->text()));
        // After the first key, Bea takes over without a Stop.
        window.askOperator = [](const QString& current) {
            return current == "Ann" ? QStringLiteral("Bea") : QString();
        };
        QObject::connect(window.table->model(), &QAbstractItemModel::rowsInserted, &window, [&] {
            if (window.table->rowCount() == 1) {
                QVERIFY(window.operatorButton->isEnabled());
                QTest::mouseClick(window.operatorButton, Qt::LeftButton);
            }
            runSim(tray.state, {"detach"});
        });
        QTest::mouseClick(window.startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        QVERIFY2(window.panelText().contains("The station stopped after 2 keys"), qPrintable(window.panelText()));
        QVERIFY(!window.loadButton->isEnabled()); // still the job's, after its stop
        const Run list =
            runProgram(QStringLiteral(KERAVON_PATH), {"--json", "records", "--records", tray.bench.record, "list"});
        const QJsonArray rows = QJsonDocument::fromJson(list.out.toUtf8()).object()["records"].toArray();
        QCOMPARE(rows.size(), 2);
        QStringList operators;
        for (const QJsonValue& row : rows) {
            QCOMPARE(row["result"].toString(), QStringLiteral("issued"));
            QCOMPARE(row["station"].toString(), QStringLiteral("bench 9"));
            QCOMPARE(row["lot"].toString(), QStringLiteral("WO-5531"));
            QCOMPARE(row["jobSha256"].toString(), digest);
            operators << row["operator"].toString();
        }
        QCOMPARE(operators, (QStringList{"Ann", "Bea"}));
        QFile file(results);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> told = file.readAll().trimmed().split('\n');
        QCOMPARE(told.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject o = QJsonDocument::fromJson(told[i]).object();
            QCOMPARE(o["station"].toString(), QStringLiteral("bench 9"));
            QCOMPARE(o["operator"].toString(), operators[i]);
            QCOMPARE(o["lot"].toString(), QStringLiteral("WO-5531"));
            QVERIFY(QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs).isValid());
        }
        // The export keeps the lot in its column.
        const QString csv = tray.state.dir() + "/run.csv";
        QCOMPARE(window.exportRun(csv), QString());
        QFile exported(csv);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = exported.readAll().split('\n');
        QVERIFY(lines[0].contains(",lot,jobSha256"));
        QVERIFY(lines[1].contains(",WO-5531," + digest.toLatin1()));
    }

    // A job that cannot be loaded (its record is not there) says why, and Load is offered again, for the same
    // job alone: the profile and the record stay locked.
    void aJobThatCannotBeLoadedCanBeLoadedAgain()
    {
        TrayWindow tray({"9301"});
        const QString jobPath = tray.state.dir() + "/shift.job";
        writeFile(jobPath,
                  R"({"format": "keravon-job", "version": 1, "profile": "profile.json", "records": "gone.sqlite"})",
                  0644);
        provision::JobFile job;
        QCOMPARE(QString::fromStdString(provision::readJobFile(jobPath.toStdString(), job)), QString());
        station::StationWindow& window = tray.window;
        window.setJob(job);
        QTRY_VERIFY_WITH_TIMEOUT(window.loadButton->isEnabled(), 10000);
        QVERIFY(!window.startButton->isEnabled());
        QVERIFY2(window.previewLabel->text().contains("gone.sqlite"), qPrintable(window.previewLabel->text()));
        QVERIFY(!window.profileBox->isEnabled() && !window.recordBox->isEnabled());
        QCOMPARE(window.recordEdit->text(), tray.state.dir() + "/gone.sqlite");
    }

    // Reprint label… runs the result command again for a key issued before, with its row and why, and the record
    // keeps that it did: a row of its own naming the key's row, the reason and what the command answered. A
    // serial never issued runs nothing and records nothing; a command that fails is said and recorded so.
    void aLabelIsPrintedAgainAndTheRecordKeepsIt()
    {
        TrayWindow tray({"9201", "9202"});
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        const QString results = tray.state.dir() + "/results.jsonl";
        const QString fails = tray.state.dir() + "/fails";
        window.settings.onResult = "cat >> '" + results + "'; test ! -e '" + fails + "'";
        window.settings.count = 2;
        window.operatorEdit->setText(QStringLiteral("Ann"));
        tray.pullEachKey();
        QVERIFY(!window.reprintButton->isEnabled());
        QVERIFY(loadAndStart(window, tray.bench));
        QVERIFY(!window.reprintButton->isEnabled()); // not while the line runs
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 30000);
        const auto rows = [&] {
            const Run list =
                runProgram(QStringLiteral(KERAVON_PATH), {"--json", "records", "--records", tray.bench.record, "list"});
            return QJsonDocument::fromJson(list.out.toUtf8()).object()["records"].toArray();
        };
        const auto told = [&] {
            QFile file(results);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split('\n') : QList<QByteArray>{};
        };
        const qint64 keyRow = rows()[0].toObject()["id"].toInteger();
        const auto reprint = [&](quint32 serial, const QString& why) {
            window.askReprint = [serial, why] { return std::optional<QPair<quint32, QString>>({serial, why}); };
            QTest::mouseClick(window.reprintButton, Qt::LeftButton);
            return QTest::qWaitFor([&] { return window.reprintButton->isEnabled(); }, 10000);
        };
        QVERIFY(reprint(9201, QStringLiteral("label torn")));
        QCOMPARE(told().size(), 3);
        const QJsonObject again = QJsonDocument::fromJson(told()[2]).object();
        QCOMPARE(again["serial"].toInteger(), 9201);
        QCOMPARE(again["id"].toInteger(), keyRow);
        QCOMPARE(again["result"].toString(), QStringLiteral("issued"));
        QCOMPARE(again["reprint"]["reason"].toString(), QStringLiteral("label torn"));
        QCOMPARE(again["reprint"]["operator"].toString(), QStringLiteral("Ann"));
        QVERIFY(!again["reprint"]["station"].toString().isEmpty());
        QVERIFY(QDateTime::fromString(again["reprint"]["time"].toString(), Qt::ISODateWithMs).isValid());
        QJsonObject kept = rows()[2].toObject();
        QCOMPARE(kept["result"].toString(), QStringLiteral("reprinted"));
        QCOMPARE(kept["serial"].toInteger(), 9201);
        QCOMPARE(kept["detail"].toObject()["of"].toInteger(), keyRow);
        QCOMPARE(kept["detail"].toObject()["reason"].toString(), QStringLiteral("label torn"));
        QCOMPARE(kept["detail"].toObject()["command"].toString(), QStringLiteral("ran"));
        QCOMPARE(window.reasonLabel->text(),
                 QStringLiteral("The label of serial 9201 was printed again (row %1); the record keeps it as row %2.")
                     .arg(keyRow)
                     .arg(kept["id"].toInteger()));
        // A serial this profile never issued: nothing runs, nothing is recorded.
        QVERIFY(reprint(9999, QStringLiteral("asked")));
        QCOMPARE(told().size(), 3);
        QCOMPARE(rows().size(), 3);
        QVERIFY2(window.reasonLabel->text().contains("the record holds no key with serial 9999 issued as Product W"),
                 qPrintable(window.reasonLabel->text()));
        // A command that fails: said, and recorded as failed.
        writeFile(fails, "");
        QVERIFY(reprint(9202, QStringLiteral("printer jam")));
        QCOMPARE(told().size(), 4);
        kept = rows()[3].toObject();
        QCOMPARE(kept["result"].toString(), QStringLiteral("reprinted"));
        QCOMPARE(kept["code"].toInt(), 17);
        QVERIFY(kept["detail"].toObject()["command"].toString().contains("exit code 1"));
        QVERIFY2(window.reasonLabel->text().startsWith("Reprint of serial 9202: the result command failed"),
                 qPrintable(window.reasonLabel->text()));
        // The report counts keys, not reprints.
        const Run report = runProgram(QStringLiteral(KERAVON_PATH), {"--json", "records", "--records",
                                                                     tray.bench.record, "report", "--format", "json"});
        QCOMPARE(QJsonDocument::fromJson(report.out.toUtf8()).object()["keys"].toInt(), 2);
    }

    // Every outcome a key can have is worded in both languages: the record's word in English, its own in German.
    void everyOutcomeIsWordedInBothLanguages()
    {
        using provision::Outcome;
        station::StationWindow window(simulatedLibrary());
        QStringList german;
        for (const Outcome o : {Outcome::Issued, Outcome::Failed, Outcome::Refused, Outcome::Interrupted})
            QCOMPARE(window.outcomeText(o), QString(provision::outcomeWord(o)));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        for (const Outcome o : {Outcome::Issued, Outcome::Failed, Outcome::Refused, Outcome::Interrupted}) {
            QVERIFY2(window.outcomeText(o) != QString(provision::outcomeWord(o)), provision::outcomeWord(o));
            german << window.outcomeText(o);
        }
        QCOMPARE(german, (QStringList{"ausgegeben", "fehlgeschlagen", "abgelehnt", "unterbrochen"}));
    }

    // What to do with a key is the library's advice in English, and German of its own, each a line that
    // begins with a capital.
    void everyAdviceIsWordedInBothLanguages()
    {
        using provision::Advice;
        station::StationWindow window(simulatedLibrary());
        const std::array advices = {Advice::PutBack, Advice::SetAside, Advice::CheckProfile, Advice::GoesOn};
        for (const Advice a : advices) {
            const QString english = window.adviceText(a);
            QCOMPARE(english.toLower(), QString::fromStdString(provision::adviceText(a)).toLower());
            QVERIFY(english[0].isUpper());
        }
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        for (const Advice a : advices) {
            const QString german = window.adviceText(a);
            QVERIFY2(!german.contains("key") && german[0].isUpper(), qPrintable(german));
        }
        QCOMPARE(window.adviceText(Advice::None), QString());
    }

    // Every step a key can stop at, a slot's and a removal's too, is worded in both languages: the record's
    // words in English, German ones of its own, the slot's number kept.
    void everyStepIsWordedInBothLanguages()
    {
        using provision::Step;
        using provision::StepKind;
        std::vector<Step> steps;
        for (int k = int(StepKind::Record); k <= int(StepKind::VerifyKeySlot); ++k) {
            const auto kind = static_cast<StepKind>(k);
            const bool slot = kind == StepKind::WriteKeySlot || kind == StepKind::VerifyKeySlot;
            steps.push_back(Step{kind, slot ? 3 : -1});
            steps.push_back(steps.back().removed());
        }
        station::StationWindow window(simulatedLibrary());
        for (const Step& s : steps)
            QCOMPARE(window.stepText(s), QString::fromStdString(provision::stepWord(s)));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        for (const Step& s : steps) {
            const QString german = window.stepText(s);
            QVERIFY2(german != QString::fromStdString(provision::stepWord(s)) && !german.contains("write") &&
                         !german.contains("verify") && !german.contains("removed"),
                     qPrintable(german));
            if (s.slot == 3)
                QVERIFY2(german.contains('3'), qPrintable(german));
        }
    }

    // The panel's first line can be read from two metres: at least 12 mm high at the window's first size, and
    // larger as the window grows.
    void thePanelsStateCanBeReadFromAfar()
    {
        station::StationWindow window(simulatedLibrary());
        window.resize(720, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto headPx = [&] {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("font-size:(\\d+)px")).match(window.resultPanel->text());
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        QVERIFY(window.resultPanel->text().contains(window.panelText().section('\n', 0, 0).toHtmlEscaped()));
        const int first = headPx();
        window.resize(1400, 1200);
        QTRY_VERIFY2(headPx() > first, qPrintable(QStringLiteral("%1 px at a panel of %2 px, %3 px at the default")
                                                      .arg(headPx())
                                                      .arg(window.resultPanel->height())
                                                      .arg(first)));
    }

    // Each state has a colour of its own, and white text on it is legible (contrast 4.5:1 or more).
    void everyStateHasAColourOfItsOwn()
    {
        using Panel = station::StationWindow::Panel;
        const auto luminance = [](const QColor& c) {
            const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
        };
        QList<QRgb> seen;
        for (const Panel panel : {Panel::Waiting, Panel::Programming, Panel::Ok, Panel::Failed, Panel::Refused,
                                  Panel::Interrupted, Panel::Stopped}) {
            const QColor colour = station::StationWindow::panelColour(panel, QPalette());
            QVERIFY2(!seen.contains(colour.rgb()), qPrintable(colour.name()));
            seen << colour.rgb();
            const double contrast = 1.05 / (luminance(colour) + 0.05);
            QVERIFY2(contrast >= 4.5, qPrintable(colour.name() + " " + QString::number(contrast)));
        }
    }

    // Keys per hour is over the time the line ran, every run since the window opened: a Start after a Stop
    // does not make the first keys' rate leap.
    void keysPerHourSurvivesAStop()
    {
        TrayWindow tray({"8501", "8502"});
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        window.settings.timing = {}; // the usual settle time: no key is handled in the moment after the second Start
        QVERIFY(loadAndStart(window, tray.bench));
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 1, 30000);
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
        const auto perHour = [&] { return window.countsLabel->text().section(" · ", 4).section(' ', 0, 0).toInt(); };
        const int stopped = perHour();
        QVERIFY2(stopped > 0, qPrintable(window.countsLabel->text()));
        QTest::qWait(300);
        QTest::mouseClick(window.startButton, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY2(perHour() <= stopped, qPrintable(window.countsLabel->text()));
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
    }

    // A key the profile does not fit is refused for that, not as one already issued, and the reason says why,
    // in the window's language; the run's export keeps the reason in English, as the record's export and the
    // log do.
    void aKeyTheProfileDoesNotFitIsRefusedForThat()
    {
        TempState state;
        QCOMPARE(runSim(state, {"create", "--serial", "8301", "--slots", "1", "--force"}).exitCode, 0);
        const Bench bench(state);
        QVERIFY(bench.initialised);
        const keysim::KeyState before = state.load();
        station::StationWindow window(simulatedLibrary());
        window.show();
        QVERIFY(loadAndStart(window, bench));
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 1, 30000);
        QCOMPARE(window.panelText(), QStringLiteral("⊘ REFUSED\nSerial 8301\nSet the key aside"));
        QVERIFY2(window.reasonLabel->text().contains("slot 1 is not a slot of the key (it has 1); nothing was written"),
                 qPrintable(window.reasonLabel->text()));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        const auto english = qScopeGuard([] { look::speak(QStringLiteral("en")); });
        QVERIFY2(window.reasonLabel->text().contains(
                     "Platz 1 ist kein Schlüsselplatz des Schlüssels (er hat 1); nichts wurde geschrieben"),
                 qPrintable(window.reasonLabel->text()));
        const QString csv = state.dir() + "/run.csv";
        QCOMPARE(window.exportRun(csv), QString());
        QFile exported(csv);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString kept = QString::fromUtf8(exported.readAll());
        QVERIFY2(kept.contains("slot 1 is not a slot of the key (it has 1); nothing was written"), qPrintable(kept));
        QVERIFY2(!kept.contains("Platz"), qPrintable(kept));
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
        QVERIFY(state.load() == before); // nothing was written
    }

    // The record keeps the line waiting (another program holds its write lock): the panel says how long, in
    // the window's language, and the key is issued once the record is free, the waiting line gone.
    void aRecordThatKeepsTheLineWaitingIsSaid()
    {
        TempState state;
        QCOMPARE(runSim(state, {"create", "--serial", "8303", "--force"}).exitCode, 0);
        const Bench bench(state);
        QVERIFY(bench.initialised);
        station::StationWindow window(simulatedLibrary());
        window.show();
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        window.profileEdit->setText(bench.profile);
        window.recordEdit->setText(bench.record);
        QTest::mouseClick(window.loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.startButton->isEnabled(), 10000);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
            other.setDatabaseName(bench.record);
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec("BEGIN IMMEDIATE"));
            QTest::mouseClick(window.startButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(
                window.panelText().contains("warte auf die Aufzeichnung (anderswo in Gebrauch, 2 s)"), 8000);
            QVERIFY(window.panelText().startsWith("⟳ PROGRAMMIERE\nSeriennummer 8303"));
            QVERIFY(lock.exec("COMMIT"));
        }
        QSqlDatabase::removeDatabase("holder");
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(window.panelText().startsWith("✔ OK"), 5000);
        QVERIFY2(!window.panelText().contains("warte"), qPrintable(window.panelText()));
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
        QCOMPARE(state.load().memory.at(0), 8303u); // the key holds what the row says
    }

    // The person at the bench hears each result from a real sound server (tests/with_pulse.sh): two rising
    // tones for a key issued, a low double buzz for one that failed, and nothing once Sounds is unticked.
    void theResultIsHeard()
    {
        if (!qEnvironmentVariableIsSet("KRV_TEST_SOUND"))
            QSKIP("run by tests/with_pulse.sh, with a sound server of its own");
        QVERIFY(qEnvironmentVariableIsSet("PULSE_SERVER"));
        // What the output plays, heard from its monitor, in a thread of its own.
        std::vector<int16_t> recorded;
        std::atomic<bool> listening{true};
        std::string failed;
        const pa_sample_spec spec = {PA_SAMPLE_S16NE, 22050, 1};
        int error = 0;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = 882; // 20 ms a piece
        pa_simple* monitor =
            pa_simple_new(nullptr, "test", PA_STREAM_RECORD, "bench.monitor", "heard", &spec, nullptr, &attr, &error);
        QVERIFY2(monitor, pa_strerror(error));
        std::thread listener([&] {
            std::array<int16_t, 441> piece{};
            while (listening) {
                int e = 0;
                if (pa_simple_read(monitor, piece.data(), sizeof(piece), &e) < 0) {
                    failed = pa_strerror(e);
                    return;
                }
                recorded.insert(recorded.end(), piece.begin(), piece.end());
            }
        });
        struct Done {
            std::atomic<bool>& listening;
            std::thread& listener;
            pa_simple* monitor;
            ~Done()
            {
                listening = false;
                if (listener.joinable())
                    listener.join();
                pa_simple_free(monitor);
            }
        } done{listening, listener, monitor};

        TrayWindow tray({"8801", "8802", "8803"});
        QVERIFY(tray.ready());
        QCOMPARE(runSim(tray.state, {"fault", "add", "WriteData", "8", "--at", "0", "--serial", "8802"}).exitCode, 0);
        station::StationWindow& window = tray.window;
        QVERIFY(window.soundBox->isChecked()); // on unless it was turned off
        QVERIFY(loadAndStart(window, tray.bench));
        for (int key = 1; key <= 3; ++key) {
            QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), key, 30000);
            QTest::qWait(900); // the sound plays out
            if (key == 2)
                QTest::mouseClick(window.soundBox, Qt::LeftButton);
            QCOMPARE(runSim(tray.state, {"detach"}).exitCode, 0);
        }
        listening = false;
        listener.join();
        QVERIFY2(failed.empty(), failed.c_str());
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
        QCOMPARE(QSettings().value("sounds").toBool(), false); // the next window stays quiet too

        const std::vector<Heard> heard = tonesIn(recorded, 22050);
        QString told = QString("%1 ms recorded:").arg(recorded.size() * 1000 / 22050);
        for (const Heard& h : heard)
            told += QString(" %1 Hz %2 ms").arg(qRound(h.hertz)).arg(h.ms);
        QVERIFY2(heard.size() == 4, qPrintable(told));
        const double expected[] = {880, 1320, 220, 220};
        for (size_t i = 0; i < 4; ++i)
            QVERIFY2(std::abs(heard[i].hertz - expected[i]) < expected[i] * 0.08, qPrintable(told));
        QVERIFY2(heard[2].ms >= 120 && heard[3].ms >= 120, qPrintable(told)); // a buzz is longer than a tone
    }

    // A key whose serial another station is issuing is refused for that, in both languages, and not touched.
    void aKeyAnotherStationIsIssuingIsLeftAlone()
    {
        TempState state;
        QCOMPARE(runSim(state, {"create", "--serial", "8302", "--force"}).exitCode, 0);
        const Bench bench(state);
        QVERIFY(bench.initialised);
        {
            text::Line error;
            const std::unique_ptr<provision::Records> record =
                records::open(bench.record.toStdString(), records::Open::Existing, error);
            QVERIFY2(record, error.english().c_str());
            provision::Row other;
            other.serial = 8302;
            other.profile = "Product W";
            other.station = "bench 2";
            provision::Claim claim;
            std::vector<uint32_t> drawn;
            QVERIFY2(record->start(other, {}, claim, drawn, error), error.english().c_str());
        }
        const keysim::KeyState before = state.load();
        station::StationWindow window(simulatedLibrary());
        window.show();
        QVERIFY(loadAndStart(window, bench));
        QTRY_COMPARE_WITH_TIMEOUT(window.table->rowCount(), 1, 30000);
        QCOMPARE(window.panelText(), QStringLiteral("⊘ REFUSED: OTHER STATION\nSerial 8302\nSet the key aside"));
        QVERIFY2(window.reasonLabel->text().contains("is being issued for Product W at station bench 2"),
                 qPrintable(window.reasonLabel->text()));
        // Keys per hour are of keys issued: a line that saw a key and issued none issues 0 an hour.
        QVERIFY2(window.countsLabel->text().endsWith(" · 0 issued per hour"), qPrintable(window.countsLabel->text()));
        window.languageBox->setFocus();
        QTest::keyClick(window.languageBox, Qt::Key_Down);
        QCOMPARE(window.panelText().section('\n', 0, 0), QStringLiteral("⊘ ABGELEHNT: ANDERE STATION"));
        QVERIFY2(window.reasonLabel->text().startsWith("Eine andere Station"), qPrintable(window.reasonLabel->text()));
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
        QVERIFY(state.load() == before); // nothing was written
    }

    // The window opens at 720 × 640 where there is room, and within the screen where there is not: at twice
    // the scale a 1600 × 1200 screen has 800 × 600 of the window's pixels (less its panel), and Start and Stop
    // stay on it.
    void theWindowOpensWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("opened");
        QTest::newRow("a large screen") << QSize(1920, 1040) << QSize(720, 640);
        QTest::newRow("1600 x 1200 at twice the scale") << QSize(800, 576) << QSize(720, 528);
        QTest::newRow("a small screen") << QSize(640, 480) << QSize(616, 432);
    }

    void theWindowOpensWithinTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, opened);
        QCOMPARE(station::StationWindow::openingSize(available), opened);
    }

    // A keyboard alone reaches every control, from the profile to Stop and the language, while the line runs:
    // Tab and Shift+Tab walk the whole chain round, and leave the run's table (the arrows move inside it).
    void theKeyboardReachesEveryControl()
    {
        TrayWindow tray({"8501", "8502"});
        QVERIFY(tray.ready());
        station::StationWindow& window = tray.window;
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(loadAndStart(window, tray.bench));
        QTRY_VERIFY_WITH_TIMEOUT(window.table->rowCount() >= 1, 20000);
        QVERIFY(window.stopButton->isEnabled());
        const auto walk = [&](Qt::KeyboardModifiers modifiers) {
            window.profileEdit->setFocus();
            QList<QWidget*> chain;
            for (int i = 0; i < 40; ++i) {
                QWidget* now = QApplication::focusWidget();
                if (!chain.isEmpty() && now == chain.first())
                    break;
                chain << now;
                QTest::keyClick(now, Qt::Key_Tab, modifiers);
            }
            return chain;
        };
        const QList<QWidget*> forward = walk(Qt::NoModifier);
        for (QWidget* control :
             QList<QWidget*>{window.profileBox, window.recordBox, window.profileBrowse, window.table, window.stopButton,
                             window.exportButton, window.summaryButton, window.soundBox, window.languageBox})
            QVERIFY2(forward.count(control) == 1,
                     qPrintable(QStringLiteral("%1 is %2 times in the chain of %3")
                                    .arg(QString::fromLatin1(control->metaObject()->className()))
                                    .arg(forward.count(control))
                                    .arg(forward.size())));
        QVERIFY2(forward.indexOf(window.stopButton) > forward.indexOf(window.table), "Stop comes after the table");
        QCOMPARE(QApplication::focusWidget(), forward.first()); // round, back at the start
        const QList<QWidget*> backward = walk(Qt::ShiftModifier);
        QCOMPARE(backward.size(), forward.size());
        // The arrows move inside the table and keep the focus there.
        window.table->setFocus();
        QTest::keyClick(window.table, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), window.table);
        QTest::mouseClick(window.stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.running(), 10000);
    }

    // The panel's first line can be read from two metres: its capital letters ("NOT READY") measure at least
    // 12 mm on the screen at the window's default size, counted in the pixels drawn.
    void thePanelsCapitalsAreTwelveMillimetres()
    {
        station::StationWindow window(simulatedLibrary());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.panelText().section('\n', 0, 0), QStringLiteral("NOT READY"));
        const QImage shot = window.resultPanel->grab().toImage();
        const QColor text = window.resultPanel->palette().color(QPalette::WindowText);
        // The rows of the first line holding text: from the first row with a pixel of the text's colour down
        // to the first row without one.
        int first = -1;
        int last = -1;
        for (int y = 0; y < shot.height() && (first < 0 || last == y - 1); ++y) {
            bool inked = false;
            for (int x = 0; x < shot.width() && !inked; ++x) {
                const QColor c = shot.pixelColor(x, y);
                inked = std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                            std::abs(c.blue() - text.blue()) <
                        60;
            }
            if (inked && first < 0)
                first = y;
            if (inked)
                last = y;
        }
        QVERIFY(first >= 0);
        const double millimetres = (last - first + 1) / shot.devicePixelRatio() / window.logicalDpiY() * 25.4;
        QVERIFY2(millimetres >= 12.0, qPrintable(QString::number(millimetres, 'f', 1) + " mm"));
        QVERIFY2(millimetres < 15.0, qPrintable(QString::number(millimetres, 'f', 1) + " mm")); // capitals, not more
    }

    // Two station windows on one PC, both left at the default name (the host's): the second one's Load is
    // refused while the first runs under the name, saying so, and loads once the first has closed. The key is
    // never programmed by the second.
    void twoWindowsOfOneNameAreNeverLoadedAtOnce()
    {
        TempState state;
        QCOMPARE(runSim(state, {"create", "--serial", "8304", "--force"}).exitCode, 0);
        const Bench bench(state);
        QVERIFY(bench.initialised);
        auto first = std::make_unique<station::StationWindow>(simulatedLibrary());
        first->show();
        first->profileEdit->setText(bench.profile);
        first->recordEdit->setText(bench.record);
        QTest::mouseClick(first->loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(first->startButton->isEnabled(), 10000);
        station::StationWindow second(simulatedLibrary());
        second.show();
        second.profileEdit->setText(bench.profile);
        second.recordEdit->setText(bench.record);
        QTest::mouseClick(second.loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(second.previewLabel->text().contains("is running on the record"), 10000);
        QVERIFY2(second.previewLabel->text().contains("a station named " + QSysInfo::machineHostName()),
                 qPrintable(second.previewLabel->text()));
        QVERIFY(!second.startButton->isEnabled());
        first.reset();
        QTest::mouseClick(second.loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(second.startButton->isEnabled(), 10000);
        QVERIFY(state.load().memory.at(0) == 0); // nothing was written by either
    }

    // A profile and a record that loaded are offered again by the next window, the last one first; one that
    // did not load is not. Browse… puts the chosen file in the line, and an earlier one is picked from the list.
    void offersTheLastProfilesAndRecords()
    {
        TempState state;
        writeFile(state.dir() + "/slot1.key", "0x11111111 2 3 4\n");
        const QString profile = state.dir() + "/profile.json";
        const QString other = state.dir() + "/other.json";
        writeFile(profile, kProfile, 0644);
        writeFile(other, QByteArray(kProfile).replace("Product W", "Product V"), 0644);
        const QString record = state.dir() + "/records.sqlite";
        QCOMPARE(runProgram(QStringLiteral(KERAVON_PATH), {"records", "--records", record, "init"}).exitCode, 0);
        const QString here = QDir::currentPath();
        {
            station::StationWindow window(simulatedLibrary());
            window.show();
            QDir::setCurrent(state.dir());
            window.recordEdit->setText("records.sqlite"); // remembered by its whole path
            for (const QString& chosen : {other, profile, state.dir() + "/missing.json"}) {
                window.chooseFile = [&](const QString&, const QString&) { return chosen; };
                QTest::mouseClick(window.profileBrowse, Qt::LeftButton);
                QCOMPARE(window.profileEdit->text(), chosen);
                QTest::mouseClick(window.loadButton, Qt::LeftButton);
                QTRY_VERIFY_WITH_TIMEOUT(window.loadButton->isEnabled(), 10000);
                QCOMPARE(window.startButton->isEnabled(), chosen != state.dir() + "/missing.json");
            }
            QVERIFY(window.previewLabel->text().contains("missing.json"));
        }
        QDir::setCurrent(here);
        station::StationWindow next(simulatedLibrary());
        next.show();
        QCOMPARE(next.profileEdit->text(), profile);
        QCOMPARE(next.recordEdit->text(), record);
        QCOMPARE(next.profileBox->itemText(1), other);
        QCOMPARE(next.profileBox->findText(state.dir() + "/missing.json"), -1);
        next.profileBox->setFocus();
        QTest::keyClick(next.profileBox, Qt::Key_Down);
        QCOMPARE(next.profileEdit->text(), other);
        QTest::mouseClick(next.loadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(next.startButton->isEnabled(), 10000);
        QVERIFY(next.previewLabel->text().startsWith("Product V"));
    }

    // Closing while a key is programmed asks first: "no" keeps the window and its run, and the key is issued
    // (the key itself holds it); "yes" on the next key lets its step finish and its row be recorded, then the
    // window closes.
    void closingWhileAKeyIsProgrammedAsks()
    {
        TempState state;
        keysim::KeyState key = keysim::defaultKey();
        key.latencyMs = 100;
        state.save(key);
        QCOMPARE(runSim(state, {"tray", "--serials", "8201,8202", "--auto-swap"}).exitCode, 0);
        const Bench bench(state);
        QVERIFY(bench.initialised);
        station::StationWindow window(simulatedLibrary());
        window.show();
        QVERIFY(loadAndStart(window, bench));
        QTRY_VERIFY_WITH_TIMEOUT(window.panelText().contains("PROGRAMMING"), 10000);
        int asked = 0;
        bool answer = false;
        window.askToClose = [&] {
            ++asked;
            return answer;
        };
        QVERIFY(!window.close());
        QCOMPARE(asked, 1);
        QVERIFY(window.isVisible() && window.running());

        // The run went on: the first key is issued, and holds what the profile gives it.
        QTRY_VERIFY_WITH_TIMEOUT(window.panelText().startsWith("✔ OK"), 30000);
        const keysim::KeyState issued = state.load();
        QCOMPARE(issued.config.SerialNumber, 8201u);
        QCOMPARE(issued.productId, 4660u);
        QCOMPARE(issued.memory[0], 8201u);
        QCOMPARE(issued.memory[1], 900u);
        QCOMPARE(issued.keySlots[1], (std::array<uint32_t, 4>{0x11111111, 2, 3, 4}));

        QCOMPARE(runSim(state, {"detach"}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(window.panelText().contains("Serial 8202"), 30000);
        QVERIFY(window.panelText().contains("PROGRAMMING"));
        answer = true;
        window.close();
        QCOMPARE(asked, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
        QVERIFY(!window.running());
        QCOMPARE(window.table->rowCount(), 2);
        // The record holds the keys' rows as the table tells them, read through the command line.
        const Run listed =
            runProgram(QStringLiteral(KERAVON_PATH), {"--json", "records", "--records", bench.record, "list"});
        QCOMPARE(listed.exitCode, 0);
        const QJsonArray rows = QJsonDocument::fromJson(listed.out.toUtf8()).object()["records"].toArray();
        QCOMPARE(rows.size(), 2);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(rows[r].toObject()["serial"].toInteger(), 8201 + r);
            QCOMPARE(rows[r].toObject()["result"].toString(), window.table->item(r, 2)->text());
        }
    }

    // Every control has a name a screen reader says, in the window's language.
    void everyControlHasAnAccessibleName_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }

    void everyControlHasAnAccessibleName()
    {
        QFETCH(int, language);
        station::StationWindow window(simulatedLibrary());
        window.show();
        window.setLanguage(language);
        const QList<QWidget*> controls{
            window.profileBox, window.profileEdit,  window.profileBrowse, window.recordBox,
            window.recordEdit, window.recordBrowse, window.loadButton,    window.startButton,
            window.stopButton, window.exportButton, window.languageBox,   window.resultPanel,
            window.table,      window.progress,     window.countsLabel,   window.previewLabel};
        for (QWidget* control : controls) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            QVERIFY(face);
            QVERIFY2(!face->text(QAccessible::Name).isEmpty(), control->metaObject()->className());
        }
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(window.resultPanel);
        QCOMPARE(panel->text(QAccessible::Name), language
                                                     ? QStringLiteral("Ergebnis des aktuellen Schlüssels: NICHT BEREIT")
                                                     : QStringLiteral("Result of the current key: NOT READY"));
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(TestStationWindow)
#include "tst_stationwindow.moc"
