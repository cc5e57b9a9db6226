// One contract for every record of issued keys: the in-memory one the station's tests use, an SQLite file
// and, when KRV_TEST_RECORD_URL names one (tests/postgres_contract.sh starts it), a PostgreSQL server. Each
// is opened twice, as two stations share it: numbers drawn once, used-up sequences refused by the record
// itself (also when two stations race for the last number), one issued row a key and profile, stray rows.
#include "records/Records.hpp"
#include "records/SqlRecords.hpp"
#include "support/MemoryRecord.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

#include <array>
#include <barrier>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

// Two handles on one record: for the in-memory record, the same object twice.
struct Pair {
    std::unique_ptr<provision::Records> first, second;
    provision::Records* a = nullptr;
    provision::Records* b = nullptr;
    std::string where; // the SQLite file or the server's address
};

std::optional<int64_t> start(provision::Records* r, provision::Row& row, const std::vector<provision::Draw>& draws,
                             std::vector<uint32_t>& drawn, text::Line& error,
                             provision::Claim::Purpose purpose = provision::Claim::Purpose::Issue)
{
    provision::Claim claim{purpose, {}};
    return r->start(row, draws, claim, drawn, error);
}

provision::Row row(uint32_t serial, const std::string& profile)
{
    provision::Row r;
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
        text::Line error;
        p.first = records::open(where, records::Open::CreateIfMissing, error);
        if (p.first)
            p.second = records::open(where, records::Open::Existing, error);
        p.where = where;
        if (!p.first || !p.second)
            qFatal("cannot open the record %s: %s", where.c_str(), error.english().c_str());
        p.a = p.first.get();
        p.b = p.second.get();
        return p;
    }

    // Runs statements on an SQL record behind the station's back, each with its values; false with a warning
    // when one fails.
    static bool sqlOn(const QString& kind, const std::string& where,
                      const std::vector<std::pair<QString, QVariantList>>& statements)
    {
        bool done = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(kind == "sqlite" ? "QSQLITE" : "QPSQL", "behind");
            if (kind == "sqlite") {
                db.setDatabaseName(QString::fromStdString(where));
            } else {
                const QUrl url(QString::fromStdString(where));
                db.setHostName(url.host());
                if (url.port() > 0)
                    db.setPort(url.port());
                db.setDatabaseName(url.path().mid(1));
                db.setUserName(url.userName());
            }
            done = db.open();
            for (const auto& [sql, values] : statements) {
                QSqlQuery q(db);
                if (!values.isEmpty())
                    q.prepare(sql); // a server prepares no statement that changes its tables
                for (const QVariant& v : values)
                    q.addBindValue(v);
                if (done && !(values.isEmpty() ? q.exec(sql) : q.exec())) {
                    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                    done = false;
                }
            }
        }
        QSqlDatabase::removeDatabase("behind");
        return done;
    }

    // Makes the row's start older than a claim lasts, as a station's that stopped long ago.
    static bool lapse(Pair& p, const QString& kind, int64_t id)
    {
        const QString long_ago = QDateTime::currentDateTimeUtc()
                                     .addSecs(-60 * (provision::kClaimLapses.count() + 1))
                                     .toString(Qt::ISODateWithMs);
        if (kind == "memory") {
            static_cast<MemoryRecord*>(p.a)->rows.at(static_cast<size_t>(id - 1)).started = long_ago.toStdString();
            return true;
        }
        return sqlOn(kind, p.where, {{"UPDATE issued_keys SET started = ? WHERE id = ?", {long_ago, qlonglong{id}}}});
    }

    // The SQL records a case runs on: an SQLite file, and the server when one is given.
    static void sqlKinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sqlite") << "sqlite";
        if (qEnvironmentVariableIsSet("KRV_TEST_RECORD_URL"))
            QTest::newRow("postgresql") << "postgresql";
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
        text::Line error;
        const std::string P = profile("P");
        const std::vector<provision::Draw> licence = {{"licence", 1000}};

        // Drawing: the numbers offered are the numbers drawn, each once, whichever handle draws.
        QCOMPARE(*p.a->nextNumbers(P, licence, error), std::vector<uint64_t>{1000});
        std::vector<uint32_t> drawn;
        provision::Row first = row(1, P);
        QVERIFY2(start(p.a, first, licence, drawn, error), error.english().c_str());
        QCOMPARE(drawn, std::vector<uint32_t>{1000});
        QCOMPARE(*p.b->nextNumbers(P, licence, error), std::vector<uint64_t>{1001});
        provision::Row second = row(2, P);
        QVERIFY2(start(p.b, second, licence, drawn, error), error.english().c_str());
        QCOMPARE(drawn, std::vector<uint32_t>{1001});
        QVERIFY(first.id != second.id);
        const std::vector<provision::Row> listed = p.a->list(1, error);
        QCOMPARE(listed.size(), size_t{1});
        QCOMPARE(listed[0].result, std::string("started"));
        QCOMPARE(listed[0].drawnNumbers, (std::vector<std::pair<std::string, uint32_t>>{{"licence", 1000}}));
        // Another profile's sequence of the same name is its own.
        QCOMPARE(*p.a->nextNumbers(profile("Q"), licence, error), std::vector<uint64_t>{1000});

        // One issued row for a key and a profile: issued again, the earlier row becomes reissued.
        first.result = "issued";
        first.checkValues = "1=AAAAAA";
        QVERIFY2(p.a->finish(first, error), error.english().c_str());
        QCOMPARE(*p.b->issued(P, 1, error), true);
        QCOMPARE(*p.b->issued(profile("Q"), 1, error), false);
        provision::Row again = row(1, P);
        QVERIFY2(start(p.b, again, {}, drawn, error, provision::Claim::Purpose::Reissue), error.english().c_str());
        again.result = "issued";
        again.checkValues = "1=BBBBBB";
        QVERIFY2(p.b->finish(again, error), error.english().c_str());
        QCOMPARE(p.a->lastCheckValues(P, error), std::string("1=BBBBBB"));
        // The same three answers for one key at once, a sequence not drawn from yet offering its first number.
        const std::optional<provision::Before> before = p.b->before(P, 1, {{"licence", 1000}, {"batch", 7}}, error);
        QVERIFY2(before, error.english().c_str());
        QCOMPARE(before->lastCheckValues, std::string("1=BBBBBB"));
        QVERIFY(before->issued);
        QCOMPARE(before->next, (std::vector<uint64_t>{1002, 7}));
        const std::optional<provision::Before> other = p.a->before(profile("R"), 2, {}, error);
        QVERIFY2(other, error.english().c_str());
        QVERIFY(!other->issued && other->lastCheckValues.empty() && other->next.empty());
        int issuedRows = 0;
        int reissuedRows = 0;
        for (const provision::Row& r : p.a->list(1, error)) {
            issuedRows += r.result == "issued";
            reissuedRows += r.result == "reissued";
        }
        QCOMPARE(issuedRows, 1);
        QCOMPARE(reissuedRows, 1);

        // A stray row: a key that may hold writes meant for another is listed as such, never as issued.
        provision::Row stray = row(3, P);
        QVERIFY2(start(p.a, stray, {}, drawn, error, provision::Claim::Purpose::Stray), error.english().c_str());
        stray.result = "stray";
        stray.step = "write memory";
        stray.advice = "set aside";
        QVERIFY2(p.a->finish(stray, error), error.english().c_str());
        const std::vector<provision::Row> strays = p.b->list(3, error);
        QCOMPARE(strays.size(), size_t{1});
        QCOMPARE(strays[0].result, std::string("stray"));
        QCOMPARE(strays[0].advice, std::string("set aside"));
        QCOMPARE(*p.b->issued(P, 3, error), false);

        // Unfinished rows: the station's started ones never completed (key 2's), not another station's.
        std::vector<int64_t> open;
        for (const provision::Row& r : p.a->unfinished("contract", error)) {
            if (r.profile == P)
                open.push_back(r.id);
        }
        QCOMPARE(open, std::vector<int64_t>{second.id});
        QVERIFY(p.b->unfinished("another station", error).empty());
    }

    // The texts of a start are the station's, however they are written: quotes, backslashes, a statement's
    // end, another language; each is kept exactly as given, in a sequence's name too, and nothing else runs.
    void startTextsStayText_data() { sqlKinds(); }

    void startTextsStayText()
    {
        QFETCH(QString, kind);
        Pair p = open(kind);
        const std::string P = profile("it's \\ '); DROP TABLE issued_keys; --");
        provision::Row r = row(4242, P);
        r.station = "O'Brien's \"bench\" \\ ünï";
        r.operatorName = "'; SELECT pg_sleep(5); --";
        r.lot = "$$ lot $$";
        const std::vector<provision::Draw> draws = {{"li'cence", 7}};
        std::vector<uint32_t> drawn;
        text::Line error;
        QVERIFY2(start(p.a, r, draws, drawn, error), error.english().c_str());
        QCOMPARE(drawn, std::vector<uint32_t>{7});
        const std::vector<provision::Row> listed = p.b->list(4242, error);
        QCOMPARE(listed.size(), size_t{1});
        QCOMPARE(listed[0].profile, P);
        QCOMPARE(listed[0].station, r.station);
        QCOMPARE(listed[0].operatorName, r.operatorName);
        QCOMPARE(listed[0].lot, r.lot);
        QCOMPARE(listed[0].drawnNumbers, (std::vector<std::pair<std::string, uint32_t>>{{"li'cence", 7}}));
        QCOMPARE(*p.b->nextNumbers(P, draws, error), std::vector<uint64_t>{8});
    }

    // Every row handed on one at a time, in order, each with its drawn numbers, as list() gives them: more
    // rows than a server sends in one fetch, and a stop asked after some rows ends the read there.
    void everyRowOneAtATime_data() { sqlKinds(); }

    void everyRowOneAtATime()
    {
        QFETCH(QString, kind);
        Pair p = open(kind);
        const QString P = QString::fromStdString(profile("each"));
        constexpr int kRows = 4500;
        QVERIFY(
            sqlOn(kind, p.where,
                  {{QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, "
                                   "memory_sha256, counters, check_values, drawn, station, started, ended, result)"
                                   " SELECT 70000 + i, 1, '%2', '', '', '', '', '', 'S', '2026-12-19T08:00:00.000Z',"
                                   " '2026-12-19T08:00:01.000Z', 'issued' FROM n")
                        .arg(kRows)
                        .arg(P),
                    {}},
                   {QStringLiteral("INSERT INTO drawn_numbers (profile, sequence, number, key_row) SELECT profile, "
                                   "'b', serial, id FROM issued_keys WHERE profile = '%1'")
                        .arg(P),
                    {}},
                   {QStringLiteral("INSERT INTO drawn_numbers (profile, sequence, number, key_row) SELECT profile, "
                                   "'a', serial + 1, id FROM issued_keys WHERE profile = '%1' AND serial % 2 = 0")
                        .arg(P),
                    {}}}));
        text::Line error;
        std::vector<provision::Row> handed;
        QVERIFY2(p.a->each(
                     std::nullopt,
                     [&](const provision::Row& r) {
                         if (r.profile == P.toStdString())
                             handed.push_back(r);
                         return true;
                     },
                     error),
                 error.english().c_str());
        QCOMPARE(handed.size(), size_t{kRows});
        for (size_t i = 0; i < handed.size(); ++i) {
            const provision::Row& r = handed[i];
            QVERIFY(i == 0 || r.id > handed[i - 1].id);
            std::vector<std::pair<std::string, uint32_t>> drawn;
            if (r.serial % 2 == 0)
                drawn.emplace_back("a", r.serial + 1);
            drawn.emplace_back("b", r.serial);
            QCOMPARE(r.drawnNumbers, drawn);
        }
        std::vector<provision::Row> listed;
        for (provision::Row& r : p.b->list(std::nullopt, error)) {
            if (r.profile == P.toStdString())
                listed.push_back(std::move(r));
        }
        QCOMPARE(listed.size(), handed.size());
        QCOMPARE(listed.back().drawnNumbers, handed.back().drawnNumbers);
        int taken = 0;
        QVERIFY(p.a->each(
            std::nullopt, [&taken](const provision::Row&) { return ++taken < 10; }, error));
        QCOMPARE(taken, 10);
        // The record goes on answering after a read stopped half-way (a server's cursor is gone with it).
        QVERIFY2(p.a->issued(P.toStdString(), 70001, error).value_or(false), error.english().c_str());
        const std::optional<std::vector<std::string>> names = p.a->sequences(70002, error);
        QVERIFY2(names, error.english().c_str());
        QCOMPARE(std::set<std::string>(names->begin(), names->end()), (std::set<std::string>{"a", "b"}));
    }

    // A key's serial is held by the row that started it: another station's start of the same key is refused
    // with a row that says so and nothing drawn, until the holder completes it or its row lapses; the
    // station's own started row (one it left) holds nothing against it, and an issued row only until the key
    // is programmed again on purpose.
    void aSerialIsHeldByTheRowThatStartedIt_data() { contract_data(); }

    void aSerialIsHeldByTheRowThatStartedIt()
    {
        QFETCH(QString, kind);
        Pair p = open(kind);
        text::Line error;
        const std::string P = profile("Claim");
        const std::vector<provision::Draw> licence = {{"licence", 1000}};
        std::vector<uint32_t> drawn;
        provision::Row atA = row(20, P);
        atA.station = "A";
        QVERIFY2(start(p.a, atA, licence, drawn, error), error.english().c_str());

        provision::Row atB = row(20, P);
        atB.station = "B";
        provision::Claim claim;
        error.clear();
        QVERIFY(!p.b->start(atB, licence, claim, drawn, error));
        QVERIFY(claim.heldBy);
        QCOMPARE(claim.heldBy->id, atA.id);
        QCOMPARE(claim.heldBy->station, std::string("A"));
        QVERIFY2(error.english().find("serial 20 is being issued for " + P + " at station A (record row " +
                                      std::to_string(atA.id)) != std::string::npos,
                 error.english().c_str());
        const std::vector<provision::Row> rows = p.a->list(20, error);
        QCOMPARE(rows.size(), size_t{2});
        QCOMPARE(rows[1].id, atB.id);
        QCOMPARE(rows[1].result, std::string("refused"));
        QCOMPARE(rows[1].step, std::string("claim"));
        QCOMPARE(rows[1].station, std::string("B"));
        QVERIFY(rows[1].drawnNumbers.empty());
        QCOMPARE(*p.b->nextNumbers(P, licence, error), std::vector<uint64_t>{1001}); // nothing drawn for B

        // The station's own started row is one it left: it starts the key again.
        provision::Row againAtA = row(20, P);
        againAtA.station = "A";
        QVERIFY2(start(p.a, againAtA, licence, drawn, error), error.english().c_str());
        againAtA.result = "issued";
        QVERIFY2(p.a->finish(againAtA, error), error.english().c_str());
        // A's first row is still started; B is refused now for the issued row, unless programming it again.
        provision::Row lateB = row(20, P);
        lateB.station = "B";
        QVERIFY(!p.b->start(lateB, {}, claim, drawn, error));
        QVERIFY(claim.heldBy);
        QCOMPARE(claim.heldBy->id, atA.id); // the oldest holder is named first
        QVERIFY(lapse(p, kind, atA.id));
        error.clear();
        QVERIFY(!p.b->start(lateB, {}, claim, drawn, error));
        QCOMPARE(claim.heldBy->id, againAtA.id);
        QVERIFY2(error.english().find("was issued for " + P + " at station A") != std::string::npos,
                 error.english().c_str());
        provision::Row reissue = row(20, P);
        reissue.station = "B";
        QVERIFY2(start(p.b, reissue, {}, drawn, error, provision::Claim::Purpose::Reissue), error.english().c_str());
        // And a stray row is recorded whoever holds the key.
        provision::Row stray = row(20, P);
        stray.station = "C";
        QVERIFY2(start(p.a, stray, {}, drawn, error, provision::Claim::Purpose::Stray), error.english().c_str());
    }

    // Two stations start the same serial at the same moment, round after round: exactly one starts it, the
    // other is refused for the claim, never as a record failure.
    void twoStationsOneSerial_data() { sqlKinds(); }

    void twoStationsOneSerial()
    {
        QFETCH(QString, kind);
        const std::string where = open(kind).where;
        const std::string P = profile("Race");
        constexpr int kRounds = 25;
        std::barrier meet(2);
        struct Tally {
            int started = 0, refused = 0;
            std::string failure;
        };
        std::array<Tally, 2> tally;
        const auto station = [&](int which) {
            text::Line error;
            std::unique_ptr<provision::Records> r = records::open(where, records::Open::Existing, error);
            Tally& t = tally[static_cast<size_t>(which)];
            for (int round = 0; round < kRounds; ++round) {
                meet.arrive_and_wait();
                if (!r) {
                    t.failure = error.english();
                    continue;
                }
                provision::Row key = row(static_cast<uint32_t>(100 + round), P);
                key.station = which ? "B" : "A";
                std::vector<uint32_t> drawn;
                provision::Claim claim;
                error.clear();
                const std::optional<bool> issued = r->issued(P, key.serial, error);
                if (issued && !*issued && r->start(key, {{"licence", 1}}, claim, drawn, error)) {
                    ++t.started;
                    key.result = "issued";
                    if (!r->finish(key, error))
                        t.failure = error.english();
                } else if (claim.heldBy || (issued && *issued)) {
                    ++t.refused;
                } else {
                    t.failure = error.english();
                }
            }
        };
        std::thread a(station, 0);
        std::thread b(station, 1);
        a.join();
        b.join();
        QVERIFY2(tally[0].failure.empty(), tally[0].failure.c_str());
        QVERIFY2(tally[1].failure.empty(), tally[1].failure.c_str());
        QCOMPARE(tally[0].started + tally[1].started, kRounds);
        QCOMPARE(tally[0].refused + tally[1].refused, kRounds);
        text::Line error;
        std::unique_ptr<provision::Records> r = records::open(where, records::Open::Existing, error);
        QVERIFY2(r, error.english().c_str());
        for (int round = 0; round < kRounds; ++round) {
            int issued = 0;
            for (const provision::Row& row : r->list(static_cast<uint32_t>(100 + round), error))
                issued += row.profile == P && (row.result == "issued" || row.result == "reissued");
            QCOMPARE(issued, 1);
        }
    }

    // Threads that take connection names at once never take the same one.
    void connectionNamesAreOwnInEveryThread()
    {
        constexpr int kThreads = 8;
        constexpr int kEach = 20000;
        std::array<std::vector<QString>, kThreads> taken;
        std::barrier meet(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                meet.arrive_and_wait();
                for (int n = 0; n < kEach; ++n)
                    taken[static_cast<size_t>(i)].push_back(records::newConnectionName());
            });
        for (std::thread& t : threads)
            t.join();
        std::set<QString> names;
        for (const std::vector<QString>& some : taken)
            names.insert(some.begin(), some.end());
        QCOMPARE(names.size(), static_cast<size_t>(kThreads * kEach));
    }

    // A record made before rows named their operator (or kept the station's advice) gets the columns when it is
    // opened: its rows keep everything with an empty operator, and new rows record theirs.
    void aRecordFromBeforeTheOperatorGetsItsColumn_data() { sqlKinds(); }

    void aRecordFromBeforeTheOperatorGetsItsColumn()
    {
        QFETCH(QString, kind);
        const std::string where = kind == "sqlite"
                                      ? m_dir.filePath(QString("old%1.sqlite").arg(++m_opened)).toStdString()
                                      : qEnvironmentVariable("KRV_TEST_RECORD_URL").toStdString();
        const QString id = kind == "sqlite" ? "id INTEGER PRIMARY KEY AUTOINCREMENT" : "id BIGSERIAL PRIMARY KEY";
        const QString old = QString::fromStdString(profile("Old"));
        QVERIFY(sqlOn(kind, where,
                      {{"DROP TABLE IF EXISTS issued_keys", {}},
                       {"DROP TABLE IF EXISTS sequences", {}},
                       {"DROP TABLE IF EXISTS drawn_numbers", {}},
                       {"CREATE TABLE issued_keys (" + id +
                            ", serial BIGINT NOT NULL, product_id INTEGER NOT NULL, profile TEXT NOT NULL,"
                            " profile_sha256 TEXT NOT NULL, memory_sha256 TEXT NOT NULL, counters TEXT NOT NULL,"
                            " check_values TEXT NOT NULL, drawn TEXT NOT NULL, station TEXT NOT NULL,"
                            " started TEXT NOT NULL, ended TEXT, result TEXT NOT NULL, step TEXT, code INTEGER)",
                        {}},
                       {"CREATE TABLE sequences (profile TEXT NOT NULL, name TEXT NOT NULL, next BIGINT NOT NULL,"
                        " PRIMARY KEY (profile, name))",
                        {}},
                       {"CREATE TABLE drawn_numbers (profile TEXT NOT NULL, sequence TEXT NOT NULL,"
                        " number BIGINT NOT NULL, key_row BIGINT NOT NULL, PRIMARY KEY (profile, sequence, number))",
                        {}},
                       {"INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256,"
                        " counters, check_values, drawn, station, started, ended, result) VALUES (31, 4660, ?, 'ab',"
                        " '', '', '', '', 'A', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:01.000Z', 'issued')",
                        {old}}}));
        text::Line error;
        const std::unique_ptr<provision::Records> r = records::open(where, records::Open::Existing, error);
        QVERIFY2(r, error.english().c_str());
        std::vector<provision::Row> rows = r->list(31, error);
        QCOMPARE(rows.size(), size_t{1});
        QCOMPARE(rows[0].station, std::string("A"));
        QCOMPARE(rows[0].result, std::string("issued"));
        QCOMPARE(rows[0].operatorName, std::string());
        provision::Row next = row(32, old.toStdString());
        next.operatorName = "Anna Berg";
        std::vector<uint32_t> drawn;
        QVERIFY2(start(r.get(), next, {}, drawn, error), error.english().c_str());
        next.result = "failed";
        next.step = "write memory";
        next.advice = "put back";
        QVERIFY2(r->finish(next, error), error.english().c_str());
        rows = r->list(32, error);
        QCOMPARE(rows.size(), size_t{1});
        QCOMPARE(rows[0].operatorName, std::string("Anna Berg"));
        QCOMPARE(rows[0].advice, std::string("put back"));
    }

    // A key drawing from two sequences: its row names both numbers, in its text and its drawn numbers. A sequence
    // moved back behind the record's back offers a number drawn before: the record refuses it, naming it, and
    // nothing is drawn from either sequence nor any row started.
    void twoSequencesAndANumberOfferedTwice_data() { sqlKinds(); }

    void twoSequencesAndANumberOfferedTwice()
    {
        QFETCH(QString, kind);
        Pair p = open(kind);
        text::Line error;
        const std::string P = profile("Two");
        const std::vector<provision::Draw> draws = {{"licence", 1000}, {"batch, lot=7", 5}};
        std::vector<uint32_t> drawn;
        provision::Row first = row(20, P);
        QVERIFY2(start(p.a, first, draws, drawn, error), error.english().c_str());
        QCOMPARE(drawn, (std::vector<uint32_t>{1000, 5}));
        QCOMPARE(first.drawn, std::string("licence=1000,batch, lot=7=5"));
        provision::Row second = row(21, P);
        QVERIFY2(start(p.b, second, draws, drawn, error), error.english().c_str());
        QCOMPARE(drawn, (std::vector<uint32_t>{1001, 6}));
        const std::vector<provision::Row> listed = p.a->list(21, error);
        QCOMPARE(listed.size(), size_t{1});
        QCOMPARE(listed[0].drawn, std::string("licence=1001,batch, lot=7=6"));
        QCOMPARE(listed[0].drawnNumbers,
                 (std::vector<std::pair<std::string, uint32_t>>{{"batch, lot=7", 6}, {"licence", 1001}}));

        QVERIFY(sqlOn(kind, p.where,
                      {{"UPDATE sequences SET next = next - 1 WHERE profile = ? AND name = ?",
                        {QString::fromStdString(P), QStringLiteral("batch, lot=7")}}}));
        provision::Row third = row(22, P);
        error.clear();
        QVERIFY(!start(p.b, third, draws, drawn, error));
        QVERIFY2(error.english().find("offers number 6 of the sequence batch, lot=7 a second time") !=
                     std::string::npos,
                 error.english().c_str());
        QVERIFY(p.a->list(22, error).empty());
        QCOMPARE(*p.a->nextNumbers(P, draws, error), (std::vector<uint64_t>{1002, 6}));
    }

    // A row names the station it was given, else the host it was written on.
    // Each run of a station joins the record under its name, and no two live runs share one. A started row
    // holds its serial for as long as the run that started it is alive, however old its start time looks (a
    // clock behind, or ahead on the other station), and is a leftover once the run is gone; an issued row is
    // made reissued only by a start that asked to program the key again.
    void aSerialIsHeldWhileItsRunIsAlive_data() { sqlKinds(); }

    void aSerialIsHeldWhileItsRunIsAlive()
    {
        QFETCH(QString, kind);
        const std::string where = open(kind).where;
        const std::string P = profile("Runs");
        const auto join = [&](const std::string& name, provision::Join expected) {
            text::Line error;
            provision::Join joined = provision::Join::Failed;
            std::unique_ptr<provision::Records> r =
                records::openForStation(where, records::Open::Existing, name, error, joined);
            if (joined != expected)
                qWarning("joining as %s: %s", name.c_str(), error.english().c_str());
            return std::make_pair(std::move(r), error);
        };
        auto [a, joinedA] = join("line 1", provision::Join::Joined);
        QVERIFY(a);
        // A second run of the name is refused, and told which run has it.
        auto [twin, refusal] = join("line 1", provision::Join::NameInUse);
        QVERIFY(!twin);
        QVERIFY2(refusal.english().find("a station named line 1 is running on the record") != std::string::npos &&
                     refusal.english().find("process " + std::to_string(::getpid())) != std::string::npos,
                 refusal.english().c_str());
        auto [b, joinedB] = join("line 2", provision::Join::Joined);
        QVERIFY(b);

        text::Line error;
        std::vector<uint32_t> drawn;
        provision::Row atA = row(30001, P);
        atA.station = "line 1";
        QVERIFY2(start(a.get(), atA, {}, drawn, error), error.english().c_str());
        Pair both{nullptr, nullptr, a.get(), b.get(), where};
        QVERIFY(lapse(both, kind, atA.id)); // A's start looks eleven minutes old: A is still at it
        provision::Row atB = row(30001, P);
        atB.station = "line 2";
        provision::Claim claim;
        QVERIFY(!b->start(atB, {}, claim, drawn, error));
        QVERIFY(claim.heldBy);
        QCOMPARE(claim.heldBy->id, atA.id);
        // Nor can a start that looks older or newer by any clock change that: the record has the run's lock.
        QVERIFY(sqlOn(kind, where,
                      {{"UPDATE issued_keys SET started = ? WHERE id = ?",
                        {QStringLiteral("2099-01-01T00:00:00.000Z"), qlonglong{atA.id}}}}));
        QVERIFY(!b->start(atB, {}, claim, drawn, error));
        QCOMPARE(claim.heldBy->id, atA.id);

        // A's run ends without completing its row: the row is a leftover, and B may issue the key.
        a.reset();
        provision::Row again = row(30001, P);
        again.station = "line 2";
        QVERIFY2(start(b.get(), again, {}, drawn, error), error.english().c_str());
        again.result = "issued";
        QVERIFY2(b->finish(again, error), error.english().c_str());
        // The name is free again; the new run is refused the issued key unless it programs it again.
        auto [a2, joinedA2] = join("line 1", provision::Join::Joined);
        QVERIFY(a2);
        provision::Row late = row(30001, P);
        late.station = "line 1";
        QVERIFY(!a2->start(late, {}, claim, drawn, error));
        QCOMPARE(claim.heldBy->id, again.id);

        // A key recorded as issued behind a claim's back (by hand) is not made reissued by a completion that did
        // not ask to program it again: the completion is refused and the other row stays issued.
        provision::Row claimed = row(30003, P);
        claimed.station = "line 1";
        QVERIFY2(start(a2.get(), claimed, {}, drawn, error), error.english().c_str());
        QVERIFY(sqlOn(kind, where,
                      {{"INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters,"
                        " check_values, drawn, station, started, ended, result) VALUES (30003, 4660, ?, '', '', '', '',"
                        " '', 'by hand', '2027-01-01T00:00:00.000Z', '2027-01-01T00:00:01.000Z', 'issued')",
                        {QString::fromStdString(P)}}}));
        claimed.result = "issued";
        error.clear();
        QVERIFY(!a2->finish(claimed, error));
        QVERIFY2(error.english().find("was not programmed again on purpose") != std::string::npos,
                 error.english().c_str());
        int issued = 0;
        for (const provision::Row& r : b->list(30003, error)) {
            QVERIFY2(r.result != "reissued", r.result.c_str());
            issued += r.result == "issued";
        }
        QCOMPARE(issued, 1);
        // Programmed again on purpose, it is.
        provision::Row reissue = row(30003, P);
        reissue.station = "line 1";
        QVERIFY2(start(a2.get(), reissue, {}, drawn, error, provision::Claim::Purpose::Reissue),
                 error.english().c_str());
        reissue.result = "issued";
        QVERIFY2(a2->finish(reissue, error), error.english().c_str());
        int reissued = 0;
        for (const provision::Row& r : b->list(30003, error))
            reissued += r.result == "reissued";
        QCOMPARE(reissued, 1);
    }

    void aStationIsNamedByItsHostUnlessGivenAName()
    {
        QCOMPARE(records::stationName("bench 7"), std::string("bench 7"));
        char host[256] = {};
        QCOMPARE(::gethostname(host, sizeof host - 1), 0);
        QCOMPARE(records::stationName(""), std::string(host));
    }

    // Two stations both see the last number of a sequence free and both start a key: the record itself draws
    // it for one and refuses the other as used up, with nothing started for it.
    void theLastNumberGoesToOneStation_data() { contract_data(); }

    void theLastNumberGoesToOneStation()
    {
        QFETCH(QString, kind);
        Pair p = open(kind);
        text::Line error;
        const std::string P = profile("Last");
        const std::vector<provision::Draw> draws = {{"licence", 0xFFFFFFFFu}};
        QCOMPARE(*p.a->nextNumbers(P, draws, error), std::vector<uint64_t>{0xFFFFFFFFull});
        QCOMPARE(*p.b->nextNumbers(P, draws, error), std::vector<uint64_t>{0xFFFFFFFFull});
        std::vector<uint32_t> drawn;
        provision::Row one = row(10, P);
        QVERIFY2(start(p.a, one, draws, drawn, error), error.english().c_str());
        QCOMPARE(drawn, std::vector<uint32_t>{0xFFFFFFFFu});
        provision::Row other = row(11, P);
        error.clear();
        QVERIFY(!start(p.b, other, draws, drawn, error));
        QVERIFY2(error.english().find("used up") != std::string::npos, error.english().c_str());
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
