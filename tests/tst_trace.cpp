// The trace for support: every device call one JSON line with its code, in a file of the user's alone, and
// never a word a key holds (slot keys, data words, counter values, cipher blocks) — in process on the fake
// device, and from keravon itself with --trace and with KRV_TRACE.
#include "engine/Engine.hpp"
#include "engine/Trace.hpp"
#include "support/FakeDevice.hpp"
#include "support/Run.hpp"
#include "support/TempState.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const engine::Key kKey = {0xA1B2C3D4, 0x0BADF00D, 0x600DCAFE, 0x13572468};
constexpr uint32_t kDataWord = 0x5EC2E7AA;
constexpr uint32_t kCounterValue = 987654321;
constexpr uint32_t kReadWord = 0x7A11C0DE;
constexpr uint32_t kReadCounter = 876543219;

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty. An empty text passes the word search, so the
    // tests also check that the expected calls are in it.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the text holds any of the words in any form a person or a script would print them.
QString wordIn(const QByteArray& text, std::initializer_list<uint32_t> words)
{
    for (const uint32_t w : words) {
        // The counter value, for example, is looked for as 987654321, 3ade68b1 and 3ADE68B1; the
        // last form pads to eight digits.
        for (const QString& form : {QString::number(w), QString::number(w, 16), QString::number(w, 16).toUpper(),
                                    QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'))}) {
            if (text.contains(form.toLatin1()))
                return form;
        }
    }
    // An empty result means that no word was found.
    return {};
}

QList<QJsonObject> lines(const QByteArray& text)
{
    QList<QJsonObject> objects;
    for (const QByteArray& line : text.split('\n')) {
        // The newline at the end of the file leaves an empty last piece, which is not a line. A
        // line that is not JSON stays in the list as an empty object and so upsets the comparison
        // of calls.
        if (!line.isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    }
    return objects;
}

} // namespace

class TestTrace : public QObject {
    Q_OBJECT

private slots:
    void everyCallAndNoWord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trace.jsonl");
        FakeDevice fake;
        std::string error;
        const std::unique_ptr<trace::TracedDevice> traced =
            trace::TracedDevice::open(fake, path.toStdString(), "test", error);
        QVERIFY2(traced, error.c_str());
        uint32_t productId = 0;
        QCOMPARE(engine::lookUp(*traced, productId), 0);
        QCOMPARE(engine::writeKey(*traced, productId, 3, kKey), 0);
        std::vector<uint32_t> words(16, kDataWord);
        engine::Blocks first;
        first.set(0);
        QVERIFY(engine::writeMemory(*traced, productId, words, first).ok());
        QVERIFY(engine::writeCounterList(*traced, productId, {{2, kCounterValue}}).ok());
        std::array<uint32_t, 2> block = {kDataWord, kCounterValue};
        QCOMPARE(engine::crypt(*traced, productId, 3, 0, block), 0);
        // What the key answers is kept out too: the words and counters read back.
        fake.memory.assign(fake.memory.size(), kReadWord);
        fake.counters.assign(fake.counters.size(), kReadCounter);
        std::vector<uint32_t> read(16, 0);
        QVERIFY(engine::readMemory(*traced, productId, 16, read.data()).ok());
        QCOMPARE(read[5], kReadWord);
        std::vector<uint32_t> counters(4, 0);
        QVERIFY(engine::readCounters(*traced, productId, 4, counters.data()).ok());
        QCOMPARE(counters[3], kReadCounter);
        fake.fail("KrvReadCounter", 3);
        uint32_t value = 0;
        QCOMPARE(traced->readCounter(productId, 2, &value), 3);

        const QByteArray text = contents(path);
        const QList<QJsonObject> objects = lines(text);
        QStringList calls;
        for (const QJsonObject& o : objects.mid(1))
            calls << o["call"].toString();
        QCOMPARE(calls.first(5),
                 (QStringList{"KrvReadProductId", "KrvWriteKey", "KrvWriteData", "KrvWriteCounter", "KrvCryptLock"}));
        QCOMPARE(calls.mid(5).count("KrvReadData"), 1);
        QCOMPARE(calls.mid(5).count("KrvReadCounter"), 5); // four read, and the one that failed
        QCOMPARE(calls.last(), QStringLiteral("KrvReadCounter"));
        QCOMPARE(objects.first()["program"].toString(), QStringLiteral("test"));
        QCOMPARE(objects.last()["code"].toInt(), 3);
        QCOMPARE(objects[2]["slot"].toInt(), 3);
        QCOMPARE(objects[3]["count"].toInt(), 16);
        QVERIFY(objects.last().contains("ms") && objects.last().contains("time"));
        const QString found = wordIn(text, {kKey[0], kKey[1], kKey[2], kKey[3], kDataWord, kCounterValue, block[0],
                                            block[1], kReadWord, kReadCounter});
        QVERIFY2(found.isEmpty(), qPrintable("the trace holds " + found));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    void aLinkIsRefused()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("elsewhere");
        const QString link = dir.filePath("trace.jsonl");
        // The link points to a file that does not exist. Opening through it would create that
        // file, which the last check rules out.
        QVERIFY(QFile::link(target, link));
        FakeDevice fake;
        std::string error;
        QVERIFY(!trace::TracedDevice::open(fake, link.toStdString(), "test", error));
        // The message must name the link, so that a failure for another reason does not pass as
        // this refusal.
        QVERIFY2(error.find("link") != std::string::npos, error.c_str());
        QVERIFY(!QFile::exists(target));
    }

    // keravon traces its calls with --trace, or with KRV_TRACE when not given; a slot written from a key
    // file leaves no key word in it.
    void keravonTracesItsCalls_data()
    {
        QTest::addColumn<bool>("byEnvironment");
        QTest::newRow("--trace") << false;
        QTest::newRow("KRV_TRACE") << true;
    }

    void keravonTracesItsCalls()
    {
        QFETCH(bool, byEnvironment);
        TempState state;
        const QString path = state.dir() + "/trace.jsonl";
        const QString keyFile = state.dir() + "/slot.key";
        writeFile(keyFile, QStringLiteral("0x%1 0x%2 0x%3 0x%4\n")
                               .arg(kKey[0], 0, 16)
                               .arg(kKey[1], 0, 16)
                               .arg(kKey[2], 0, 16)
                               .arg(kKey[3], 0, 16)
                               .toLatin1());
        QStringList args = {"--yes", "key", "write", "--slot", "1", "--key-file", keyFile};
        // The variable is set in the test's own process, and keravon inherits it when started.
        if (byEnvironment)
            qputenv("KRV_TRACE", QFile::encodeName(path));
        else
            args.prepend(QStringLiteral("--trace=") + path);
        const Run run = keravon(args);
        // Removed before the first check, since a failed check leaves the function at once and the
        // variable would carry over into later runs.
        qunsetenv("KRV_TRACE");
        QCOMPARE(run.exitCode, 0);
        const QByteArray text = contents(path);
        // Shows that the key write was traced, without which finding no key word would prove
        // nothing.
        QVERIFY(text.contains("\"call\":\"KrvWriteKey\""));
        QVERIFY(text.contains("keravon "));
        QVERIFY2(wordIn(text, {kKey[0], kKey[1], kKey[2], kKey[3]}).isEmpty(), text.constData());
    }
};

// No widgets are used, so the tests run without a display.
QTEST_GUILESS_MAIN(TestTrace)
#include "tst_trace.moc"
