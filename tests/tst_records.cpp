// One contract for every record of issued keys: the in-memory one the station's tests use, an SQLite file
// and, when KRV_TEST_RECORD_URL names one (tests/postgres_contract.sh starts it), a PostgreSQL server. Each
// is opened twice, as two stations share it: numbers drawn once, used-up sequences refused by the record
// itself (also when two stations race for the last number), one issued row a key and profile, stray rows.
#include "records/Records.hpp"
#include "support/MemoryRecord.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Two handles on one record: for the in-memory record, the same object twice.
struct Pair {
    std::unique_ptr<records::Records> first, second;
    records::Records* a = nullptr;
    records::Records* b = nullptr;
};

records::Row row(uint32_t serial, const std::string& profile)
{
    records::Row r;
    r.serial = serial;
    r.productId = 4660;
    r.profile = profile;
    r.profileSha256 = "ab";
    r.station = "contract";
    return r;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_opened = 0;

    Pair open(const QString& kind)
    {
        Pair p;
        if (kind == "memory") {
            p.first = std::make_unique<MemoryRecord>();
            p.a = p.b = p.first.get();
            return p;
        }
        std::string where = kind == "sqlite" ? m_dir.filePath(QString("r%1.sqlite").arg(++m_opened)).toStdString()
                                             : qEnvironmentVariable("KRV_TEST_RECORD_URL").toStdString();
        std::string error;
        p.first = records::open(where, records::Open::CreateIfMissing, error);
        if (p.first)
            p.second = records::open(where, records::Open::Existing, error);
        if (!p.first || !p.second)
            qFatal("cannot open the record %s: %s", where.c_str(), error.c_str());
        p.a = p.first.get();
        p.b = p.second.get();
        return p;
    }

    // A profile name of its own for every case, so that one server database serves them all.
    std::string profile(const char* name) { return std::string(name) + "-" + std::to_string(++m_opened); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void contract_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("memory") << "memory";
        QTest::newRow("sqlite") << "sqlite";
        if (qEnvironmentVariableIsSet("KRV_TEST_RECORD_URL"))
            QTest::newRow("postgresql") << "postgresql";
    }

    void contract()
    {
        QFETCH(QString, kind);
        Pair p = open(kind);
        std::string error;
        const std::string P = profile("P");
        const std::vector<records::Draw> licence = {{"licence", 1000}};

        // Drawing: the numbers offered are the numbers drawn, each once, whichever handle draws.
        QCOMPARE(*p.a->nextNumbers(P, licence, error), std::vector<uint64_t>{1000});
        std::vector<uint32_t> drawn;
        records::Row first = row(1, P);
        QVERIFY2(p.a->start(first, licence, drawn, error), error.c_str());
        QCOMPARE(drawn, std::vector<uint32_t>{1000});
        QCOMPARE(*p.b->nextNumbers(P, licence, error), std::vector<uint64_t>{1001});
        records::Row second = row(2, P);
        QVERIFY2(p.b->start(second, licence, drawn, error), error.c_str());
        QCOMPARE(drawn, std::vector<uint32_t>{1001});
        QVERIFY(first.id != second.id);
        const std::vector<records::Row> listed = p.a->list(1, error);
        QCOMPARE(listed.size(), size_t{1});
        QCOMPARE(listed[0].result, std::string("started"));
        QCOMPARE(listed[0].drawnNumbers, (std::vector<std::pair<std::string, uint32_t>>{{"licence", 1000}}));
        // Another profile's sequence of the same name is its own.
        QCOMPARE(*p.a->nextNumbers(profile("Q"), licence, error), std::vector<uint64_t>{1000});

        // One issued row for a key and a profile: issued again, the earlier row becomes reissued.
        first.result = "issued";
        first.checkValues = "1=AAAAAA";
        QVERIFY2(p.a->finish(first, error), error.c_str());
        QCOMPARE(*p.b->issued(P, 1, error), true);
        QCOMPARE(*p.b->issued(profile("Q"), 1, error), false);
        records::Row again = row(1, P);
        QVERIFY2(p.b->start(again, {}, drawn, error), error.c_str());
        again.result = "issued";
        again.checkValues = "1=BBBBBB";
        QVERIFY2(p.b->finish(again, error), error.c_str());
        QCOMPARE(p.a->lastCheckValues(P, error), std::string("1=BBBBBB"));
        int issuedRows = 0;
        int reissuedRows = 0;
        for (const records::Row& r : p.a->list(1, error)) {
            issuedRows += r.result == "issued";
            reissuedRows += r.result == "reissued";
        }
        QCOMPARE(issuedRows, 1);
        QCOMPARE(reissuedRows, 1);

        // A stray row: a key that may hold writes meant for another is listed as such, never as issued.
        records::Row stray = row(3, P);
        QVERIFY2(p.a->start(stray, {}, drawn, error), error.c_str());
        stray.result = "stray";
        stray.step = "write memory";
        QVERIFY2(p.a->finish(stray, error), error.c_str());
        const std::vector<records::Row> strays = p.b->list(3, error);
        QCOMPARE(strays.size(), size_t{1});
        QCOMPARE(strays[0].result, std::string("stray"));
        QCOMPARE(*p.b->issued(P, 3, error), false);

        // Unfinished rows: the station's started ones never completed (key 2's), not another station's.
        std::vector<int64_t> open;
        for (const records::Row& r : p.a->unfinished("contract", error)) {
            if (r.profile == P)
                open.push_back(r.id);
        }
        QCOMPARE(open, std::vector<int64_t>{second.id});
        QVERIFY(p.b->unfinished("another station", error).empty());
    }

    // Two stations both see the last number of a sequence free and both start a key: the record itself draws
    // it for one and refuses the other as used up, with nothing started for it.
    void theLastNumberGoesToOneStation_data() { contract_data(); }

    void theLastNumberGoesToOneStation()
    {
        QFETCH(QString, kind);
        Pair p = open(kind);
        std::string error;
        const std::string P = profile("Last");
        const std::vector<records::Draw> draws = {{"licence", 0xFFFFFFFFu}};
        QCOMPARE(*p.a->nextNumbers(P, draws, error), std::vector<uint64_t>{0xFFFFFFFFull});
        QCOMPARE(*p.b->nextNumbers(P, draws, error), std::vector<uint64_t>{0xFFFFFFFFull});
        std::vector<uint32_t> drawn;
        records::Row one = row(10, P);
        QVERIFY2(p.a->start(one, draws, drawn, error), error.c_str());
        QCOMPARE(drawn, std::vector<uint32_t>{0xFFFFFFFFu});
        records::Row other = row(11, P);
        error.clear();
        QVERIFY(!p.b->start(other, draws, drawn, error));
        QVERIFY2(error.find("used up") != std::string::npos, error.c_str());
        QVERIFY(p.a->list(11, error).empty());
        QVERIFY(p.b->nextNumbers(P, draws, error)->at(0) > 0xFFFFFFFFull);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt SQL finds its drivers through the application object
    TestRecords test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_records.moc"
