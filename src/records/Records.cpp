// The record of issued keys over Qt SQL (QSQLITE, QPSQL).
#include "records/Records.hpp"
#include "common/IsoTime.hpp"
#include "common/UserFolders.hpp"
#include "platform/Platform.hpp"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace records {

namespace {

// The calls of libpq the record makes on a server's connection itself, looked up in the libpq that Qt's
// PostgreSQL driver has loaded: a program that never opens a server's record never loads libpq. Besides the
// socket, the status and the notices: a message of several statements and its last answer (Qt's driver
// answers with the first), and a text written as the server's literal.
struct Libpq {
    int (*socket)(const PGconn*) = nullptr;
    ConnStatusType (*status)(const PGconn*) = nullptr;
    PQnoticeProcessor (*setNoticeProcessor)(PGconn*, PQnoticeProcessor, void*) = nullptr;
    PGresult* (*exec)(PGconn*, const char*) = nullptr;
    ExecStatusType (*resultStatus)(const PGresult*) = nullptr;
    int (*ntuples)(const PGresult*) = nullptr;
    int (*nfields)(const PGresult*) = nullptr;
    char* (*getvalue)(const PGresult*, int, int) = nullptr;
    int (*getisnull)(const PGresult*, int, int) = nullptr;
    char* (*resultErrorField)(const PGresult*, int) = nullptr;
    char* (*resultErrorMessage)(const PGresult*) = nullptr;
    void (*clear)(PGresult*) = nullptr;
    char* (*escapeLiteral)(PGconn*, const char*, size_t) = nullptr;
    void (*freemem)(void*) = nullptr;
    bool messages() const
    {
        return exec && resultStatus && ntuples && nfields && getvalue && getisnull && resultErrorField &&
               resultErrorMessage && clear && escapeLiteral && freemem;
    }
};

template <class F>
void look(F& f, const char* name)
{
    f = reinterpret_cast<F>(platform::loadedFunction("libpq.so.5", name));
}

const Libpq& libpq()
{
    static const Libpq kLoaded = [] {
        Libpq l;
        look(l.socket, "PQsocket");
        look(l.status, "PQstatus");
        look(l.setNoticeProcessor, "PQsetNoticeProcessor");
        look(l.exec, "PQexec");
        look(l.resultStatus, "PQresultStatus");
        look(l.ntuples, "PQntuples");
        look(l.nfields, "PQnfields");
        look(l.getvalue, "PQgetvalue");
        look(l.getisnull, "PQgetisnull");
        look(l.resultErrorField, "PQresultErrorField");
        look(l.resultErrorMessage, "PQresultErrorMessage");
        look(l.clear, "PQclear");
        look(l.escapeLiteral, "PQescapeLiteral");
        look(l.freemem, "PQfreemem");
        return l;
    }();
    return kLoaded;
}

// The last answer to a message sent on the connection: its first row's values (nullopt for NULL), or the
// server's error and its SQLSTATE.
struct Answer {
    bool ok = false;
    std::vector<std::optional<std::string>> row;
    std::string error, state;
};

Answer sendMessage(PGconn* conn, const std::string& sql)
{
    const Libpq& l = libpq();
    Answer a;
    PGresult* r = l.exec(conn, sql.c_str());
    if (r && l.resultStatus(r) == PGRES_TUPLES_OK && l.ntuples(r) > 0) {
        a.ok = true;
        for (int f = 0; f < l.nfields(r); ++f)
            a.row.push_back(l.getisnull(r, 0, f) ? std::nullopt : std::optional<std::string>(l.getvalue(r, 0, f)));
    } else if (r) {
        const char* state = l.resultErrorField(r, PG_DIAG_SQLSTATE);
        a.state = state ? state : "";
        a.error = QString::fromUtf8(l.resultErrorMessage(r)).simplified().toStdString();
        if (a.error.empty())
            a.error = "the server answered the start with no row";
    } else {
        a.error = "the server's connection is gone";
    }
    if (r)
        l.clear(r);
    return a;
}

// `text` as a literal of the server's (quoted and escaped for the connection's encoding); nullopt for a text
// that cannot be one (a NUL in it).
std::optional<std::string> literalOf(PGconn* conn, const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    char* quoted = libpq().escapeLiteral(conn, text.data(), text.size());
    if (!quoted)
        return std::nullopt;
    std::string out = quoted;
    libpq().freemem(quoted);
    return out;
}

// The server's connection under Qt's driver, or nullptr (SQLite). The driver names the type as libpq declares it.
PGconn* connectionOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn* const*>(handle.constData());
    return nullptr;
}

// The server's notices ("WARNING: terminating connection due to immediate shutdown command") are Qt warnings
// like the driver's own, for the program's message handler to say or keep out of a JSON error; libpq would print
// them on stderr itself.
void noticesAsWarnings(const QSqlDatabase& db)
{
    if (PGconn* conn = connectionOf(db); conn && libpq().setNoticeProcessor) {
        libpq().setNoticeProcessor(
            conn, [](void*, const char* message) { qWarning("%s", QByteArray(message).trimmed().constData()); },
            nullptr);
    }
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The statements a key runs, prepared once for the whole run rather than once a key.
enum Statement {
    DrawNumber,
    InsertRow,
    KeepNumber,
    Demote,
    Complete,
    CompleteAlone,
    ClaimLock,
    Holders,
    AppendRow,
    StatementCount
};

// The long statements are split over lines by adjacent literals, which is what the check flags.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
constexpr std::array<const char*, StatementCount> kStatements = {
    // A sequence's next number drawn, the sequence made at its first number when it is new.
    "INSERT INTO sequences (profile, name, next) VALUES (?, ?, CAST(? AS BIGINT) + 1) ON CONFLICT (profile, name)"
    " DO UPDATE SET next = sequences.next + 1 RETURNING next - 1",
    "INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters, check_values,"
    " drawn, station, started, result, operator_name, instance, lot, job_sha256, detail)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " RETURNING id",
    "INSERT INTO drawn_numbers (profile, sequence, number, key_row) VALUES (?, ?, ?, ?)",
    "UPDATE issued_keys SET result = 'reissued' WHERE profile = ? AND serial = ? AND result = 'issued' AND id <> ?",
    "UPDATE issued_keys SET ended = ?, result = ?, step = ?, code = ?, check_values = ?, product_id = ?,"
    " memory_sha256 = ?, advice = ? WHERE id = ?",
    // Completes an issued row on its own when no other row of the key and profile is issued (which would have
    // to become reissued in the same transaction).
    "UPDATE issued_keys SET ended = ?, result = ?, step = ?, code = ?, check_values = ?, product_id = ?,"
    " memory_sha256 = ?, advice = ? WHERE id = ? AND NOT EXISTS (SELECT 1 FROM issued_keys AS other WHERE "
    "other.profile = ?"
    " AND other.serial = ? AND other.result = 'issued' AND other.id <> ?)",
    "SELECT pg_advisory_xact_lock(?)",
    // On SQLite the runs' liveness comes from the file of their locks (holdersOf); on a server from the columns
    // of runOnServerColumns().
    "SELECT id, station, started, ended, result, instance, 0, '', 0, 0 FROM issued_keys WHERE profile = ? AND"
    " serial = ? AND result IN ('started', 'issued') ORDER BY id",
    "INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters, check_values,"
    " drawn, station, started, ended, result, step, code, operator_name, detail)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

// On a server, one statement draws a key's numbers from `draws` sequences, inserts its started row with them
// and keeps each number drawn: one round trip where a statement each takes 2 + 2 a sequence, and the rows of
// the sequences, which every station of the product draws from, stay locked only until the commit that follows.
// Its values: for each sequence the profile, its name and its first number; the row's as for InsertRow; then
// the profile once more for each sequence. It returns the row's ID and the numbers drawn.
QString drawAndStart(size_t draws)
{
    QString sql = QStringLiteral("WITH ");
    QString from, drawn, numbers;
    for (size_t i = 0; i < draws; ++i) {
        const QString d = QStringLiteral("d%1").arg(i);
        sql += d + " AS (INSERT INTO sequences (profile, name, next) VALUES (CAST(? AS TEXT), CAST(? AS TEXT),"
                   " CAST(? AS BIGINT) + 1) ON CONFLICT (profile, name) DO UPDATE SET next = sequences.next + 1"
                   " RETURNING name, next - 1 AS n), ";
        from += (i ? ", " : "") + d;
        drawn += (i ? " || ',' || " : "") + d + ".name || '=' || " + d + ".n";
        numbers += ", " + d + ".n";
    }
    sql += "r AS (INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters,"
           " check_values, drawn, station, started, result, operator_name, instance, lot, job_sha256, detail) SELECT"
           " CAST(? AS BIGINT), CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT),"
           " CAST(? AS TEXT), " +
           drawn +
           ", CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS BIGINT), CAST(? AS TEXT),"
           " CAST(? AS TEXT), CAST(? AS TEXT) FROM " +
           from + " RETURNING id)";
    for (size_t i = 0; i < draws; ++i) {
        const QString d = QStringLiteral("d%1").arg(i);
        sql += QStringLiteral(", k%1 AS (INSERT INTO drawn_numbers (profile, sequence, number, key_row) SELECT"
                              " CAST(? AS TEXT), %2.name, %2.n, r.id FROM %2, r)")
                   .arg(i)
                   .arg(d);
    }
    return sql + " SELECT r.id" + numbers + " FROM r, " + from;
}

// Why a sequence can draw no more.
std::string usedUp(const std::string& sequence, uint64_t next)
{
    return "sequence " + sequence + " is used up: the next number " + std::to_string(next) + " does not fit a word";
}

// "licence=1000,batch=7" → each sequence and number.
std::vector<std::pair<QString, qlonglong>> drawnItems(const QString& drawn)
{
    std::vector<std::pair<QString, qlonglong>> items;
    for (const QString& item : drawn.split(',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.lastIndexOf('=');
        bool ok = false;
        const qlonglong n = eq > 0 ? item.mid(eq + 1).toLongLong(&ok) : 0;
        if (ok)
            items.emplace_back(item.left(eq), n);
    }
    return items;
}

// Ends a wait on a server that takes too long, or that Ctrl+C asks to end: the connection's socket is shut
// down, and the call blocked on it returns at once with an error. A stop already asked for when a wait begins
// is the station's own business (it is completing a row), and cuts nothing.
class Watchdog {
public:
    enum class Cut { None, Timeout, Stop };

    explicit Watchdog(std::function<bool()> stopAsked)
        : m_stopAsked(std::move(stopAsked)), m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void arm(int fd, std::chrono::milliseconds limit)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_fd = fd;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_cut = Cut::None;
        m_stopSeen = m_stopSeen || stopAsked();
        m_wake.notify_all();
    }
    // Moves the deadline of the call under way to `limit` from now.
    void extend(std::chrono::milliseconds limit)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0)
            m_deadline = std::chrono::steady_clock::now() + limit;
    }
    Cut disarm()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_fd = -1;
        return std::exchange(m_cut, Cut::None);
    }

private:
    bool stopAsked() const { return m_stopAsked && m_stopAsked(); }
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_quit) {
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
            if (m_fd < 0)
                continue;
            const bool stop = !m_stopSeen && stopAsked();
            if (stop || std::chrono::steady_clock::now() >= m_deadline) {
                platform::shutdownSocket(m_fd);
                m_cut = stop ? Cut::Stop : Cut::Timeout;
                m_stopSeen = m_stopSeen || stop;
                m_fd = -1;
            }
        }
    }

    std::function<bool()> m_stopAsked;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_deadline;
    Cut m_cut = Cut::None;
    bool m_stopSeen = false;
    bool m_quit = false;
    std::thread m_thread; // last: it starts once everything it reads is there
};

// Makes rows out of the query's records, a row's drawn numbers following it in records of the same ID,
// and hands each on once it is whole.
class RowReader {
public:
    explicit RowReader(const std::function<bool(const Row&)>& take) : m_take(take) {}
    bool add(const QSqlQuery& q)
    {
        const int64_t id = q.value(0).toLongLong();
        if (!m_has || m_row.id != id) {
            if (m_has && !m_take(m_row))
                return false;
            read(q, id);
        }
        if (!q.isNull(20))
            m_row.drawnNumbers.emplace_back(q.value(20).toString().toStdString(),
                                            static_cast<uint32_t>(q.value(21).toLongLong()));
        return true;
    }
    void end()
    {
        if (m_has)
            m_take(m_row);
        m_has = false;
    }

private:
    void read(const QSqlQuery& q, int64_t id)
    {
        m_has = true;
        Row& r = m_row;
        r.drawnNumbers.clear();
        r.id = id;
        r.serial = static_cast<uint32_t>(q.value(1).toLongLong());
        r.productId = static_cast<uint32_t>(q.value(2).toLongLong());
        int column = 3;
        for (std::string* text : {&r.profile, &r.profileSha256, &r.memorySha256, &r.counters, &r.checkValues, &r.drawn,
                                  &r.station, &r.started, &r.ended, &r.result, &r.step})
            *text = q.value(column++).toString().toStdString();
        r.code = q.value(column++).toInt();
        for (std::string* text : {&r.operatorName, &r.detail, &r.advice, &r.lot, &r.jobSha256})
            *text = q.value(column++).toString().toStdString();
    }
    const std::function<bool(const Row&)>& m_take;
    Row m_row;
    bool m_has = false;
};

class SqlRecords final : public Records {
public:
    SqlRecords(QSqlDatabase db, bool postgres, std::string shown)
        : m_db(std::move(db)), m_postgres(postgres), m_shown(std::move(shown))
    {
        noticesAsWarnings(m_db);
    }
    // A server's waits are bounded: `limit` for each call, `backWithin` for a server gone away to answer again,
    // and Ctrl+C ends one at once.
    void guardWaits(std::chrono::milliseconds limit, std::chrono::seconds backWithin, std::function<bool()> stopAsked)
    {
        m_limit = limit;
        m_backWithin = backWithin;
        m_stopAsked = stopAsked;
        m_watchdog = std::make_unique<Watchdog>(std::move(stopAsked));
    }
    ~SqlRecords() override
    {
        leaveAsStation();
        for (auto& q : m_prepared)
            q.reset();
        m_built.clear();
        const QString name = m_db.connectionName();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        platform::closeLockFile(m_stations); // after the record: the run is alive until its handle is gone
    }

    std::string where() const override { return m_shown; }

    Join joinAsStation(const std::string& name, std::string& error) override
    {
        Join joined = Join::Failed;
        guarded(error, [&] {
            joined = joinNow(name, error);
            return joined == Join::Joined;
        });
        return joined;
    }

    bool hasRecord() const { return m_db.tables().contains(QStringLiteral("issued_keys")); }
    bool hasColumn(const char* name) const
    {
        return m_db.record(QStringLiteral("issued_keys")).contains(QLatin1String(name));
    }

    // Creates what is missing of the tables and indexes; a record made before drawn numbers had a table of
    // their own gets it, filled from its rows, and the indexes (run once by the record's owner).
    bool createSchema(std::string& error)
    {
        const QString id = m_postgres ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY AUTOINCREMENT";
        // NOLINTBEGIN(bugprone-suspicious-missing-comma): long statements split over lines
        const QStringList statements = {
            "CREATE TABLE IF NOT EXISTS issued_keys (" + id +
                ", serial BIGINT NOT NULL, product_id INTEGER NOT NULL, profile TEXT NOT NULL,"
                " profile_sha256 TEXT NOT NULL, memory_sha256 TEXT NOT NULL, counters TEXT NOT NULL,"
                " check_values TEXT NOT NULL, drawn TEXT NOT NULL, station TEXT NOT NULL, started TEXT NOT NULL,"
                " ended TEXT, result TEXT NOT NULL, step TEXT, code INTEGER, operator_name TEXT NOT NULL DEFAULT '',"
                " detail TEXT NOT NULL DEFAULT '', advice TEXT NOT NULL DEFAULT '', instance BIGINT NOT NULL DEFAULT "
                "0, lot TEXT NOT NULL DEFAULT '', job_sha256 TEXT NOT NULL DEFAULT '')",
            // Each run of a station: its name, where it runs and since when; ended once it is known to be gone.
            // On a server, `joined` is the server's time of the run's last session, to tell a run whose session a
            // restart of the server ended (and that may not be back yet) from one that ended itself.
            "CREATE TABLE IF NOT EXISTS stations (" + id +
                ", name TEXT NOT NULL, host TEXT NOT NULL, process BIGINT NOT NULL, started TEXT NOT NULL, ended TEXT,"
                " joined " +
                (m_postgres ? "TIMESTAMPTZ NOT NULL DEFAULT now()" : "TEXT") + ")",
            // One issued row for a key and a profile, whichever station asks.
            "CREATE UNIQUE INDEX IF NOT EXISTS issued_once ON issued_keys (profile, serial) WHERE result = 'issued'",
            // Every query a key makes finds its rows by index, however many rows other products have.
            "CREATE INDEX IF NOT EXISTS issued_by_profile ON issued_keys (profile, id)",
            "CREATE INDEX IF NOT EXISTS issued_by_serial ON issued_keys (serial, id)",
            "CREATE TABLE IF NOT EXISTS sequences (profile TEXT NOT NULL, name TEXT NOT NULL, next BIGINT NOT NULL,"
            " PRIMARY KEY (profile, name))",
            // A number drawn once can never be drawn again, whatever a client does to its sequence.
            "CREATE TABLE IF NOT EXISTS drawn_numbers (profile TEXT NOT NULL, sequence TEXT NOT NULL,"
            " number BIGINT NOT NULL, key_row BIGINT NOT NULL, PRIMARY KEY (profile, sequence, number))",
        };
        // NOLINTEND(bugprone-suspicious-missing-comma)
        // An SQLite record keeps a write-ahead log, flushed at every commit: as durable as the default journal,
        // with one flush a transaction instead of two or three, and readers never wait for the station.
        if (!m_postgres && !execAll({"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}, error))
            return false;
        // A record that has every table needs no change, and a station that may only read and write rows
        // (not own the tables) can use it.
        const QStringList present = m_db.tables();
        if (present.contains("issued_keys") && present.contains("sequences") && present.contains("drawn_numbers") &&
            present.contains("stations") && hasColumn("operator_name") && hasColumn("detail") && hasColumn("advice") &&
            hasColumn("instance") && hasColumn("lot") && hasColumn("job_sha256"))
            return true;
        // Stations that start at once must not create the tables at once: PostgreSQL's IF NOT EXISTS is not
        // safe against that, so the creation is serialised by a lock that ends with the transaction.
        if (!m_db.transaction())
            return failDb(error);
        if (m_postgres &&
            !execAll({"SET LOCAL client_min_messages TO WARNING", "SELECT pg_advisory_xact_lock(728374)"}, error))
            return rollbackOnly();
        const QStringList tables = m_db.tables();
        const bool backfill = tables.contains("issued_keys") && !tables.contains("drawn_numbers");
        // A record made before rows named the operator, held field updates, kept the advice, their run or their lot
        // and job gets the columns, empty for the rows it holds.
        QStringList changes = statements;
        for (const char* column : {"operator_name", "detail", "advice", "instance", "lot", "job_sha256"}) {
            if (tables.contains("issued_keys") && !hasColumn(column))
                changes << QStringLiteral("ALTER TABLE issued_keys ADD COLUMN %1 %2")
                               .arg(QLatin1String(column), qstrcmp(column, "instance") == 0
                                                               ? QStringLiteral("BIGINT NOT NULL DEFAULT 0")
                                                               : QStringLiteral("TEXT NOT NULL DEFAULT ''"));
        }
        if (!execAll(changes, error) || (backfill && !backfillDrawnNumbers(error)))
            return rollbackOnly();
        return commit(error);
    }

    // Runs each statement in turn; false with the first one's error.
    bool execAll(const QStringList& statements, std::string& error)
    {
        for (const QString& sql : statements) {
            QSqlQuery q(m_db);
            if (!q.exec(sql))
                return fail(q, error);
        }
        return true;
    }
    bool rollbackOnly()
    {
        m_db.rollback();
        return false;
    }

    // A record made before drawn numbers had a table of their own: the table gets every row's numbers.
    bool backfillDrawnNumbers(std::string& error)
    {
        QSqlQuery rows(m_db);
        if (!rows.exec("SELECT id, profile, drawn FROM issued_keys WHERE drawn <> ''"))
            return fail(rows, error);
        while (rows.next()) {
            for (const auto& [sequence, number] : drawnItems(rows.value(2).toString())) {
                QSqlQuery keep(m_db);
                keep.prepare("INSERT INTO drawn_numbers (profile, sequence, number, key_row) VALUES (?, ?, ?, ?)"
                             " ON CONFLICT DO NOTHING");
                for (const QVariant& v : {rows.value(1), QVariant(sequence), QVariant(number), rows.value(0)})
                    keep.addBindValue(v);
                if (!keep.exec())
                    return fail(keep, error);
            }
        }
        return true;
    }

    std::optional<bool> issued(const std::string& profile, uint32_t serial, std::string& error) override
    {
        return guarded(
            error,
            [&]() -> std::optional<bool> {
                const std::optional<Before> b = beforeNow(profile, serial, {}, error);
                return b ? std::optional<bool>(b->issued) : std::nullopt;
            },
            Call::Reads);
    }
    std::optional<std::vector<uint64_t>> nextNumbers(const std::string& profile, const std::vector<Draw>& draws,
                                                     std::string& error) override
    {
        return guarded(
            error, [&] { return nextNumbersNow(profile, draws, error); }, Call::Reads);
    }
    std::optional<int64_t> start(Row& row, const std::vector<Draw>& draws, Claim& claim, std::vector<uint32_t>& drawn,
                                 std::string& error) override
    {
        return guarded(error, [&] { return startNow(row, draws, claim, drawn, error); });
    }
    using Records::append;
    std::optional<int64_t> append(Row& row, const std::optional<Kept>& keep, bool& taken, std::string& error) override
    {
        taken = false;
        return guarded(error, [&] { return appendNow(row, keep, taken, error); });
    }
    bool finish(const Row& row, std::string& error) override
    {
        return guarded(
            error, [&] { return finishNow(row, error); }, Call::Repeats);
    }
    std::string lastCheckValues(const std::string& profile, std::string& error) override
    {
        return guarded(
            error,
            [&] {
                const std::optional<Before> b = beforeNow(profile, 0, {}, error);
                return b ? b->lastCheckValues : std::string();
            },
            Call::Reads);
    }
    std::optional<Before> before(const std::string& profile, uint32_t serial, const std::vector<Draw>& draws,
                                 std::string& error) override
    {
        return guarded(
            error, [&] { return beforeNow(profile, serial, draws, error); }, Call::Reads);
    }
    bool each(std::optional<uint32_t> serial, const std::function<bool(const Row&)>& take, std::string& error,
              Parts parts) override
    {
        // Once a row is handed on, a lost connection ends the read with an error: read again, it would hand
        // that row twice.
        const auto counted = [&](const Row& r) {
            m_committing = true;
            return take(r);
        };
        return guarded(
            error,
            [&] {
                return serial ? eachWhere("k.serial = ?", {qlonglong{*serial}}, counted, error, parts)
                              : eachWhere({}, {}, counted, error, parts);
            },
            Call::Writes);
    }
    std::optional<std::vector<std::string>> sequences(std::optional<uint32_t> serial, std::string& error) override
    {
        return guarded(
            error,
            [&]() -> std::optional<std::vector<std::string>> {
                QSqlQuery q(m_db);
                q.setForwardOnly(true);
                q.prepare(QStringLiteral("SELECT DISTINCT d.sequence FROM drawn_numbers AS d JOIN issued_keys AS k"
                                         " ON k.id = d.key_row") +
                          (serial ? " WHERE k.serial = ?" : ""));
                if (serial)
                    q.addBindValue(qlonglong{*serial});
                std::vector<std::string> names;
                if (!q.exec())
                    return fail(q, error), std::nullopt;
                while (q.next())
                    names.push_back(q.value(0).toString().toStdString());
                if (q.lastError().isValid())
                    return fail(q, error), std::nullopt;
                return names;
            },
            Call::Reads);
    }
    std::vector<Row> list(std::optional<uint32_t> serial, std::string& error) override
    {
        return guarded(
            error, [&] { return listNow(serial, error); }, Call::Reads);
    }

    std::optional<std::vector<std::string>> damage(bool thorough, std::string& error) override
    {
        return guarded(
            error, [&] { return damageNow(thorough, error); }, Call::Reads);
    }

    std::vector<Row> unfinished(const std::string& station, std::string& error) override
    {
        return guarded(
            error, [&] { return rowsWhere("k.result = 'started' AND k.station = ?", {qs(station)}, error); },
            Call::Reads);
    }

private:
    // The lock a run's session holds on a server, with the run's ID as its second key; on SQLite, the run's
    // process holds byte ID of the file beside the record.
    static constexpr qlonglong kRunLocks = 728376;
    static constexpr qlonglong kJoinLock = 728377;

    Join joinNow(const std::string& name, std::string& error)
    {
        if (!m_postgres && !stationsFile(error)) {
            error = "the record " + m_shown + ": cannot open the file of its stations' locks, " + error;
            return Join::Failed;
        }
        // One run joins at a time, so that two of one name cannot both find the name free.
        if (!beginWriting(kJoinLock, error))
            return Join::Failed;
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT id, host, process, started FROM stations WHERE name = ? AND ended IS NULL"
                                 " ORDER BY id"));
        q.addBindValue(qs(name));
        if (!q.exec())
            return failedJoin(q, error);
        std::vector<int64_t> gone;
        while (q.next()) {
            const int64_t id = q.value(0).toLongLong();
            std::optional<bool> alive = runAlive(id, error);
            if (!alive)
                return failedJoin(error);
            if (!*alive) {
                gone.push_back(id);
                continue;
            }
            error = "a station named " + name + " is running on the record " + m_shown + " already (on " +
                    q.value(1).toString().toStdString() + ", process " + q.value(2).toString().toStdString() +
                    ", since " + q.value(3).toString().toStdString() +
                    "): two stations of one name could both take a key as their own; give this one a name of its "
                    "own (--station NAME, or Station in the window)";
            q.finish();
            m_db.rollback();
            return Join::NameInUse;
        }
        q.finish();
        for (int64_t id : gone) {
            if (!endRun(id, error))
                return failedJoin(error);
        }
        QSqlQuery add(m_db);
        add.prepare(
            QStringLiteral("INSERT INTO stations (name, host, process, started) VALUES (?, ?, ?, ?) RETURNING id"));
        for (const QVariant& v : {QVariant(qs(name)), QVariant(QSysInfo::machineHostName()),
                                  QVariant(qlonglong{::getpid()}), QVariant(now())})
            add.addBindValue(v);
        if (!add.exec() || !add.next())
            return failedJoin(add, error);
        const int64_t id = add.value(0).toLongLong();
        add.finish();
        if (!holdRun(id, error))
            return failedJoin(error);
        if (!commit(error))
            return Join::Failed;
        m_instance = id;
        return Join::Joined;
    }
    // SQLite: the file beside the record whose bytes say which runs are alive, opened once.
    bool stationsFile(std::string& error)
    {
        if (m_stations < 0 && !m_path.empty())
            m_stations = platform::openLockFile(m_path + "-stations", error);
        return m_stations >= 0;
    }
    Join failedJoin(const QSqlQuery& q, std::string& error)
    {
        fail(q, error);
        return failedJoin(error);
    }
    Join failedJoin(std::string&)
    {
        m_db.rollback();
        return Join::Failed;
    }
    // Whether the run `id` is alive; nullopt with `error` when that cannot be asked.
    std::optional<bool> runAlive(int64_t id, std::string& error)
    {
        if (!m_postgres) {
            const bool held = platform::byteHeld(m_stations, id, error);
            if (!error.empty()) {
                error = "the record " + m_shown + ": cannot see whether station run " + std::to_string(id) +
                        " is alive: " + error;
                return std::nullopt;
            }
            return held;
        }
        QSqlQuery q(m_db);
        q.prepare("SELECT " + runOnServerColumns("s.id") + " FROM stations AS s WHERE s.id = ?");
        q.addBindValue(qlonglong{id});
        if (!q.exec()) {
            fail(q, error);
            return std::nullopt;
        }
        const bool alive = q.next() && runOnServer(q.value(0).toBool(), q.value(3).toBool(), q.value(1).toString(),
                                                   q.value(2).toLongLong());
        q.finish();
        return alive;
    }
    // On a server, what tells whether the run whose ID is the column `run` is alive, from its stations row `s`:
    // whether its session holds the run's lock (kRunLocks), its host and process, and whether the server started
    // less than a minute ago, after the run's last session (which the restart then ended); as runOnServer reads
    // them, in that order.
    static QString runOnServerColumns(const char* run)
    {
        return runLockHeld(run) + ", s.host, s.process, " + sinceRestart();
    }
    static QString runLockHeld(const char* run)
    {
        return QStringLiteral("EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND classid = %1 AND"
                              " objid::bigint = %2 AND objsubid = 2 AND granted)")
            .arg(kRunLocks)
            .arg(QLatin1String(run));
    }
    static QString sinceRestart()
    {
        return QStringLiteral("s.ended IS NULL AND s.joined < pg_postmaster_start_time() AND now() <"
                              " pg_postmaster_start_time() + interval '60 seconds'");
    }
    // Whether a run on a server is alive: its session holds its lock; or the server restarted less than a minute
    // ago, ending the run's session, and the run may not be back yet, unless it ran on this host and its process
    // is gone.
    static bool runOnServer(bool lockHeld, bool sinceRestart, const QString& host, qlonglong process)
    {
        if (lockHeld)
            return true;
        if (!sinceRestart)
            return false;
        return host != QSysInfo::machineHostName() || platform::processExists(process);
    }
    // Takes the lock that says the run `id` is alive, for as long as this handle's process (SQLite) or its
    // server session lasts. On a new session after a lost one, the old session may still hold it: a try.
    bool holdRun(int64_t id, std::string& error)
    {
        if (!m_postgres) {
            if (platform::holdByte(m_stations, id, error))
                return true;
            error = "the record " + m_shown + ": cannot take the lock of station run " + std::to_string(id) +
                    (error.empty() ? std::string(": another process holds it") : ": " + error);
            return false;
        }
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT pg_try_advisory_lock(?, CAST(? AS INTEGER))"));
        q.addBindValue(kRunLocks);
        q.addBindValue(qlonglong{id});
        if (!q.exec())
            return fail(q, error);
        q.finish();
        QSqlQuery joined(m_db);
        joined.prepare(QStringLiteral("UPDATE stations SET joined = now() WHERE id = ?"));
        joined.addBindValue(qlonglong{id});
        return joined.exec() || fail(joined, error);
    }
    // The run `id` has ended, now.
    bool endRun(int64_t id, std::string& error)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE stations SET ended = ? WHERE id = ?"));
        q.addBindValue(now());
        q.addBindValue(qlonglong{id});
        return q.exec() || fail(q, error);
    }
    // A run that ends cleanly says so; one that does not is found gone by its lock.
    void leaveAsStation()
    {
        if (m_instance == 0 || !m_db.isOpen() || m_broken)
            return;
        std::string ignored;
        const auto end = [&] { return endRun(m_instance, ignored); };
        if (m_watchdog)
            watched(ignored, end); // a server that does not answer keeps no station from ending
        else
            end();
    }

    // SQLite's own check of every page (or, not thorough, of the pages without the indexes' contents), then
    // the record's rules that a hand-made change could break: each number drawn belongs to a row, no key is
    // issued twice for a profile.
    std::optional<std::vector<std::string>> damageNow(bool thorough, std::string& error)
    {
        std::vector<std::string> found;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!m_postgres) {
            if (!q.exec(thorough ? "PRAGMA integrity_check" : "PRAGMA quick_check"))
                return failedCheck(q, error);
            while (q.next()) {
                if (const std::string line = q.value(0).toString().toStdString(); line != "ok")
                    found.push_back(line);
            }
            if (q.lastError().isValid())
                return failedCheck(q, error);
            q.finish();
            if (!found.empty())
                return found;
        }
        const std::array<std::pair<const char*, const char*>, 2> rules = {{
            {"SELECT COUNT(*) FROM drawn_numbers AS d WHERE NOT EXISTS (SELECT 1 FROM issued_keys AS k WHERE"
             " k.id = d.key_row)",
             " drawn numbers name a row the record does not hold"},
            {"SELECT COUNT(*) FROM (SELECT profile, serial FROM issued_keys WHERE result = 'issued' GROUP BY profile,"
             " serial HAVING COUNT(*) > 1) AS twice",
             " keys are recorded as issued twice for one profile"},
        }};
        for (const auto& [sql, what] : rules) {
            if (!q.exec(QLatin1String(sql)) || !q.next())
                return failedCheck(q, error);
            if (const qlonglong n = q.value(0).toLongLong(); n > 0)
                found.push_back(std::to_string(n) + what);
            q.finish();
        }
        return found;
    }
    std::optional<std::vector<std::string>> failedCheck(const QSqlQuery& q, std::string& error)
    {
        // A file SQLite cannot even check is damaged all the same: what it said is the finding.
        if (!m_postgres && damaged(q.lastError()))
            return std::vector<std::string>{q.lastError().text().simplified().toStdString()};
        fail(q, error);
        return std::nullopt;
    }

    std::optional<std::vector<uint64_t>> nextNumbersNow(const std::string& profile, const std::vector<Draw>& draws,
                                                        std::string& error)
    {
        std::optional<Before> b = beforeNow(profile, 0, draws, error);
        return b ? std::optional<std::vector<uint64_t>>(std::move(b->next)) : std::nullopt;
    }

    // The last check values, whether the serial is issued and the next numbers, by one query.
    std::optional<Before> beforeNow(const std::string& profile, uint32_t serial, const std::vector<Draw>& draws,
                                    std::string& error)
    {
        QString sql = QStringLiteral("SELECT (SELECT check_values FROM issued_keys WHERE profile = ? AND result IN"
                                     " ('issued', 'reissued') ORDER BY id DESC LIMIT 1), (SELECT COUNT(*) FROM"
                                     " issued_keys WHERE profile = ? AND serial = ? AND result = 'issued')");
        QVariantList values{qs(profile), qs(profile), qlonglong{serial}};
        for (const Draw& d : draws) {
            sql += QStringLiteral(", (SELECT next FROM sequences WHERE profile = ? AND name = ?)");
            values << qs(profile) << qs(d.sequence);
        }
        QSqlQuery& q = runText(m_built[sql], sql, values);
        if (q.lastError().isValid() || !q.next()) {
            fail(q, error);
            return std::nullopt;
        }
        Before b;
        b.lastCheckValues = q.value(0).toString().toStdString();
        b.issued = q.value(1).toLongLong() > 0;
        for (size_t i = 0; i < draws.size(); ++i) {
            const QVariant next = q.value(static_cast<int>(i) + 2);
            b.next.push_back(next.isNull() ? draws[i].first
                                           : static_cast<uint64_t>(std::max<qlonglong>(0, next.toLongLong())));
        }
        q.finish();
        return b;
    }

    std::optional<int64_t> startNow(Row& row, const std::vector<Draw>& draws, Claim& claim,
                                    std::vector<uint32_t>& drawn, std::string& error)
    {
        drawn.clear();
        claim.heldBy.reset();
        row.instance = m_instance;
        if (m_postgres) {
            switch (startAtOnce(row, draws, claim.purpose, drawn, error)) {
            case AtOnce::Started:
                if (claim.purpose == Claim::Purpose::Reissue)
                    m_reissues.insert(row.id);
                return row.id;
            case AtOnce::Failed:
                return std::nullopt;
            case AtOnce::NotClear:
                break; // some row may hold the serial: the claim is decided row by row
            }
        }
        if (!beginClaim(row.serial, error))
            return std::nullopt;
        std::vector<int64_t> alive;
        std::optional<std::vector<Row>> holders = holdersOf(row, alive, error);
        if (!holders)
            return std::nullopt;
        const auto isAlive = [&](const Row& r) {
            if (m_postgres)
                return std::find(alive.begin(), alive.end(), r.id) != alive.end();
            std::string ignored; // a lock that cannot be asked about counts as held: the serial stays held
            return !stationsFile(ignored) || platform::byteHeld(m_stations, r.instance, ignored) || !ignored.empty();
        };
        if (std::optional<Row> holder =
                holderOf(*holders, row, claim.purpose, std::chrono::system_clock::now(), isAlive, startedAt)) {
            claim.heldBy = std::move(holder);
            return refuseClaim(row, *claim.heldBy, error);
        }
        row.result = "started";
        const bool inserted = m_postgres && !draws.empty() ? drawAndStartOnServer(row, draws, drawn, error)
                                                           : drawAndStartByStatements(row, draws, drawn, error);
        if (!inserted)
            return std::nullopt;
        if (!commit(error))
            return std::nullopt;
        if (claim.purpose == Claim::Purpose::Reissue)
            m_reissues.insert(row.id);
        return row.id;
    }

    // On a server, a start in one message while no row can hold the serial: the claim's lock, then one statement
    // that draws the numbers, inserts the started row and keeps the numbers, only if no row of the key is issued
    // (unless it is programmed again on purpose), started by another run that holds its lock or may be back
    // after a restart of the server, or started by another station before runs were recorded. The server runs
    // the two as one transaction, the second seeing what every start before it committed (its snapshot is taken
    // once the lock is held). Where some row may hold the serial, nothing is written and the claim is decided
    // row by row (NotClear). The values are the driver's own literals: a message of several statements takes no
    // parameters.
    enum class AtOnce { Started, NotClear, Failed };
    AtOnce startAtOnce(Row& row, const std::vector<Draw>& draws, Claim::Purpose purpose, std::vector<uint32_t>& drawn,
                       std::string& error)
    {
        PGconn* conn = connectionOf(m_db);
        if (!conn || !libpq().messages())
            return AtOnce::NotClear;
        row.started = now().toStdString();
        row.result = "started";
        bool written = true; // every text could be written as a literal
        const auto text = [&](const std::string& v) {
            const std::optional<std::string> l = literalOf(conn, v);
            written = written && l;
            return l.value_or("NULL");
        };
        const auto number = [](int64_t v) { return std::to_string(v); };
        std::string sql = "SELECT pg_advisory_xact_lock(" + number(serialLock(row.serial)) + "); WITH ";
        if (purpose == Claim::Purpose::Stray) {
            sql += "free AS (SELECT true AS ok)";
        } else {
            sql += "free AS (SELECT NOT EXISTS (SELECT 1 FROM issued_keys AS k LEFT JOIN stations AS s ON s.id ="
                   " k.instance WHERE k.profile = " +
                   text(row.profile) + " AND k.serial = " + number(row.serial) + " AND (" +
                   (purpose == Claim::Purpose::Reissue ? "" : "k.result = 'issued' OR ") +
                   "(k.result = 'started' AND ((k.instance <> 0 AND k.instance <> " + number(row.instance) + " AND (" +
                   runLockHeld("k.instance").toStdString() + " OR (" + sinceRestart().toStdString() +
                   "))) OR (k.instance = 0 AND k.station <> " + text(row.station) + "))))) AS ok)";
        }
        std::string drawnSql = "''", froms, numbers, fits = "true";
        for (size_t i = 0; i < draws.size(); ++i) {
            const std::string d = "d" + std::to_string(i);
            sql += ", " + d + " AS (INSERT INTO sequences (profile, name, next) SELECT " + text(row.profile) + ", " +
                   text(draws[i].sequence) + ", " + number(draws[i].first) +
                   " + 1 WHERE (SELECT ok FROM free) ON CONFLICT (profile, name) DO UPDATE SET next = sequences.next +"
                   " 1 RETURNING name, next - 1 AS n)";
            drawnSql = (i ? drawnSql + " || ',' || " : std::string()) + d + ".name || '=' || " + d + ".n";
            froms += ", " + d;
            numbers += ", (SELECT n FROM " + d + ")";
            fits += " AND " + d + ".n <= 4294967295";
        }
        sql += ", r AS (INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters,"
               " check_values, drawn, station, started, result, operator_name, instance, lot, job_sha256, detail)"
               " SELECT " +
               number(row.serial) + ", " + number(row.productId) + ", " + text(row.profile) + ", " +
               text(row.profileSha256) + ", " + text(row.memorySha256) + ", " + text(row.counters) + ", " +
               text(row.checkValues) + ", " + drawnSql + ", " + text(row.station) + ", " + text(row.started) + ", " +
               text(row.result) + ", " + text(row.operatorName) + ", " + number(row.instance) + ", " + text(row.lot) +
               ", " + text(row.jobSha256) + ", " + text(row.detail) + " FROM free" + froms + " WHERE free.ok AND " +
               fits + " RETURNING id)";
        for (size_t i = 0; i < draws.size(); ++i) {
            const std::string d = "d" + std::to_string(i);
            sql += ", k" + std::to_string(i) +
                   " AS (INSERT INTO drawn_numbers (profile, sequence, number, key_row)"
                   " SELECT " +
                   text(row.profile) + ", " + d + ".name, " + d + ".n, r.id FROM " + d + ", r)";
        }
        sql += " SELECT (SELECT ok FROM free), (SELECT id FROM r)" + numbers;
        if (!written)
            return AtOnce::NotClear; // a text no literal can hold goes by the statements and their parameters
        m_committing = true;         // one message that commits as it ends: not sent again on a new connection
        const Answer a = sendMessage(conn, sql);
        if (!a.ok) {
            error = "the record " + m_shown + ": " + a.error;
            if (a.state == "23505") // a unique key's
                error = drawnAgainOnServer(row.profile, draws, a.error);
            return AtOnce::Failed;
        }
        if (a.row.empty() || a.row[0].value_or("f") != "t") {
            m_committing = false; // it wrote nothing: the claim decided row by row may be made again
            return AtOnce::NotClear;
        }
        for (size_t i = 0; i < draws.size(); ++i) {
            const qlonglong value = std::stoll(a.row.at(i + 2).value_or("0"));
            if (value < 0 || value > 0xFFFFFFFFll) { // the message has ended its transaction: nothing to roll back
                error = usedUp(draws[i].sequence, static_cast<uint64_t>(value));
                return AtOnce::Failed;
            }
            drawn.push_back(static_cast<uint32_t>(value));
        }
        if (!a.row[1]) {
            error = "the record " + m_shown + ": the server wrote no row for the start";
            return AtOnce::Failed;
        }
        row.id = std::stoll(*a.row[1]);
        row.drawn = drawnText(draws, drawn);
        return AtOnce::Started;
    }

    // Draws the numbers, inserts the started row with them and keeps each number drawn, within the transaction,
    // a statement at a time; a failure rolls the transaction back.
    bool drawAndStartByStatements(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                                  std::string& error)
    {
        for (const Draw& d : draws) {
            QSqlQuery& take = run(DrawNumber, {qs(row.profile), qs(d.sequence), qlonglong{d.first}});
            if (take.lastError().isValid() || !take.next())
                return rollback(take, error);
            const qlonglong value = take.value(0).toLongLong();
            take.finish(); // SQLite commits only once no statement is still running
            if (!fitsAWord(d.sequence, value, error))
                return false;
            drawn.push_back(static_cast<uint32_t>(value));
        }
        row.drawn = drawnText(draws, drawn);
        if (!insertRow(row, error))
            return false;
        for (size_t i = 0; i < drawn.size(); ++i) {
            QSqlQuery& keep =
                run(KeepNumber, {qs(row.profile), qs(draws[i].sequence), qlonglong{drawn[i]}, qlonglong{row.id}});
            if (keep.lastError().isValid()) {
                const std::string reason = keep.lastError().text().simplified().toStdString();
                m_db.rollback();
                error = drawnAgain(draws[i].sequence, drawn[i], reason);
                return false;
            }
        }
        return true;
    }

    // The same on a server, by one statement.
    bool drawAndStartOnServer(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                              std::string& error)
    {
        const QString sql = drawAndStart(draws.size());
        QVariantList values;
        for (const Draw& d : draws)
            values << qs(row.profile) << qs(d.sequence) << qlonglong{d.first};
        row.started = now().toStdString();
        values << qlonglong{row.serial} << qlonglong{row.productId} << qs(row.profile) << qs(row.profileSha256)
               << qs(row.memorySha256) << qs(row.counters) << qs(row.checkValues) << qs(row.station) << qs(row.started)
               << qs(row.result) << qs(row.operatorName) << qlonglong{row.instance} << qs(row.lot) << qs(row.jobSha256)
               << qs(row.detail);
        for (size_t i = 0; i < draws.size(); ++i)
            values << qs(row.profile);
        QSqlQuery& q = runText(m_built[sql], sql, values);
        if (q.lastError().isValid() || !q.next()) {
            const bool again = q.lastError().nativeErrorCode() == QLatin1String("23505"); // a unique key's
            const std::string reason = q.lastError().text().simplified().toStdString();
            rollback(q, error);
            if (again)
                error = drawnAgainOnServer(row.profile, draws, reason);
            return false;
        }
        row.id = q.value(0).toLongLong();
        for (size_t i = 0; i < draws.size(); ++i) {
            const qlonglong value = q.value(static_cast<int>(i) + 1).toLongLong();
            if (!fitsAWord(draws[i].sequence, value, error)) {
                q.finish();
                return false;
            }
            drawn.push_back(static_cast<uint32_t>(value));
        }
        q.finish();
        row.drawn = drawnText(draws, drawn);
        return true;
    }

    // "licence=1000,batch=7": each sequence with the number drawn from it, as a row holds them.
    static std::string drawnText(const std::vector<Draw>& draws, const std::vector<uint32_t>& drawn)
    {
        std::string text;
        for (size_t i = 0; i < drawn.size(); ++i)
            text += (i ? "," : "") + draws[i].sequence + "=" + std::to_string(drawn[i]);
        return text;
    }

    // Whether a number drawn fits a word; when not, the transaction is rolled back and `error` says so.
    bool fitsAWord(const std::string& sequence, qlonglong value, std::string& error)
    {
        if (value >= 0 && value <= 0xFFFFFFFFll)
            return true;
        m_db.rollback();
        error = usedUp(sequence, static_cast<uint64_t>(value));
        return false;
    }

    static std::string drawnAgain(const std::string& sequence, uint64_t number, const std::string& reason)
    {
        return "the record offers number " + std::to_string(number) + " of the sequence " + sequence +
               " a second time (was the sequence moved back?); nothing was drawn: " + reason;
    }

    // Which number the server's statement offered a second time, found once it was rolled back: the first next
    // number that is kept as drawn already.
    std::string drawnAgainOnServer(const std::string& profile, const std::vector<Draw>& draws,
                                   const std::string& reason)
    {
        std::string ignored;
        const std::optional<std::vector<uint64_t>> next = nextNumbersNow(profile, draws, ignored);
        for (size_t i = 0; next && i < draws.size(); ++i) {
            QSqlQuery q(m_db);
            q.prepare(QStringLiteral("SELECT 1 FROM drawn_numbers WHERE profile = ? AND sequence = ? AND number = ?"));
            for (const QVariant& v : {QVariant(qs(profile)), QVariant(qs(draws[i].sequence)),
                                      QVariant(qlonglong(std::min<uint64_t>((*next)[i], INT64_MAX)))})
                q.addBindValue(v);
            if (q.exec() && q.next())
                return drawnAgain(draws[i].sequence, (*next)[i], reason);
        }
        return "the record " + m_shown + ": " + reason;
    }

    // Begins the transaction that claims a serial: on a server, with a lock of the serial's own that ends with
    // it; an SQLite file is written by one transaction at a time, taken from its beginning.
    bool beginClaim(uint32_t serial, std::string& error) { return beginWriting(serialLock(serial), error); }
    // The server's lock of a serial's claim: one key of its own for each serial.
    static qlonglong serialLock(uint32_t serial) { return (qlonglong{728375} << 32) + qlonglong{serial}; }
    // Begins a transaction that writes: an SQLite file's write lock is taken from its beginning (no other writer
    // comes between what it reads and what it writes); on a server with `serverLock`, a lock that ends with the
    // transaction, when given.
    bool beginWriting(std::optional<qlonglong> serverLock, std::string& error)
    {
        if (!m_postgres) {
            QSqlQuery q(m_db);
            return q.exec(QStringLiteral("BEGIN IMMEDIATE")) || fail(q, error);
        }
        if (!m_db.transaction())
            return failDb(error);
        if (!serverLock)
            return true;
        QSqlQuery& lock = run(ClaimLock, {*serverLock});
        if (lock.lastError().isValid())
            return rollback(lock, error);
        lock.finish();
        return true;
    }

    // The rows that may hold the row's serial; `alive` gets the IDs of those whose run the server says is alive.
    std::optional<std::vector<Row>> holdersOf(const Row& row, std::vector<int64_t>& alive, std::string& error)
    {
        static const QString kOnServer =
            "SELECT k.id, k.station, k.started, k.ended, k.result, k.instance, " + runOnServerColumns("k.instance") +
            " FROM issued_keys AS k LEFT JOIN stations AS s ON s.id = k.instance WHERE k.profile = ? AND k.serial = ?"
            " AND k.result IN ('started', 'issued') ORDER BY k.id";
        const QVariantList values{qs(row.profile), qlonglong{row.serial}};
        QSqlQuery& q = m_postgres ? runText(m_built[kOnServer], kOnServer, values)
                                  : run(Holders, {qs(row.profile), qlonglong{row.serial}});
        if (q.lastError().isValid()) {
            rollback(q, error);
            return std::nullopt;
        }
        std::vector<Row> rows;
        while (q.next()) {
            Row r;
            r.id = q.value(0).toLongLong();
            r.serial = row.serial;
            r.profile = row.profile;
            r.station = q.value(1).toString().toStdString();
            r.started = q.value(2).toString().toStdString();
            r.ended = q.value(3).toString().toStdString();
            r.result = q.value(4).toString().toStdString();
            r.instance = q.value(5).toLongLong();
            if (r.instance != 0 &&
                runOnServer(q.value(6).toBool(), q.value(9).toBool(), q.value(7).toString(), q.value(8).toLongLong()))
                alive.push_back(r.id);
            rows.push_back(std::move(r));
        }
        q.finish();
        return rows;
    }

    static bool startedAt(const std::string& text, std::chrono::system_clock::time_point& at)
    {
        const std::optional<int64_t> ms = isotime::millisOf(text);
        if (!ms)
            return false;
        at = std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms));
        return true;
    }

    // Inserts the row as it is, started now with its result, within the transaction; its ID into the row. A
    // failure rolls the transaction back.
    bool insertRow(Row& row, std::string& error)
    {
        row.started = now().toStdString();
        QSqlQuery& insert =
            run(InsertRow, {qlonglong{row.serial}, qlonglong{row.productId}, qs(row.profile), qs(row.profileSha256),
                            qs(row.memorySha256), qs(row.counters), qs(row.checkValues), qs(row.drawn), qs(row.station),
                            qs(row.started), qs(row.result), qs(row.operatorName), qlonglong{row.instance}, qs(row.lot),
                            qs(row.jobSha256), qs(row.detail)});
        if (insert.lastError().isValid() || !insert.next())
            return rollback(insert, error);
        row.id = insert.value(0).toLongLong();
        insert.finish();
        return true;
    }

    // The row of a start that another row's claim refused: nothing drawn, and why.
    std::optional<int64_t> refuseClaim(Row& row, const Row& holder, std::string& error)
    {
        row.drawn.clear();
        row.result = "refused";
        if (!insertRow(row, error))
            return std::nullopt;
        row.step = kClaimStep;
        row.code = 0;
        QSqlQuery& q = complete(row);
        if (q.lastError().isValid() || q.numRowsAffected() != 1)
            return rollbackId(q, error);
        if (!commit(error))
            return std::nullopt;
        error = claimRefusal(row, holder);
        return std::nullopt;
    }

    std::optional<int64_t> appendNow(Row& row, const std::optional<Kept>& keep, bool& taken, std::string& error)
    {
        if (keep) {
            // The row and the number it takes, in one transaction.
            if (!beginWriting(std::nullopt, error))
                return std::nullopt;
            if (!appendRow(row, error)) {
                m_db.rollback();
                return std::nullopt;
            }
            QSqlQuery& kept =
                run(KeepNumber, {qs(row.profile), qs(keep->sequence), qlonglong{keep->number}, qlonglong{row.id}});
            if (kept.lastError().isValid()) {
                taken = kept.lastError().nativeErrorCode() == QLatin1String("23505") ||
                        kept.lastError().nativeErrorCode() == QLatin1String("1555") ||
                        kept.lastError().nativeErrorCode() == QLatin1String("2067") ||
                        kept.lastError().nativeErrorCode() == QLatin1String("19");
                const std::string reason = kept.lastError().text().simplified().toStdString();
                m_db.rollback();
                error = "the record " + m_shown + ": number " + std::to_string(keep->number) + " of " + keep->sequence +
                        " was taken (" + reason + ")";
                return std::nullopt;
            }
            if (!commit(error))
                return std::nullopt;
            return row.id;
        }
        if (!appendRow(row, error))
            return std::nullopt;
        return row.id;
    }
    bool appendRow(Row& row, std::string& error)
    {
        row.started = now().toStdString();
        row.ended = row.started;
        QSqlQuery& insert =
            run(AppendRow,
                {qlonglong{row.serial}, qlonglong{row.productId}, qs(row.profile), qs(row.profileSha256),
                 qs(row.memorySha256), qs(row.counters), qs(row.checkValues), qs(row.drawn), qs(row.station),
                 qs(row.started), qs(row.ended), qs(row.result), row.step.empty() ? QVariant() : QVariant(qs(row.step)),
                 QVariant(row.code), qs(row.operatorName), qs(row.detail)});
        if (insert.lastError().isValid() || !insert.next())
            return fail(insert, error);
        row.id = insert.value(0).toLongLong();
        insert.finish();
        return true;
    }

    bool finishNow(const Row& row, std::string& error)
    {
        // A row completed as anything but issued changes no other, and an issued one changes no other unless
        // the key was issued before: one statement then, committed on its own.
        if (row.result != "issued") {
            QSqlQuery& q = complete(row);
            if (q.lastError().isValid() || q.numRowsAffected() != 1)
                return fail(q, error);
            return true;
        }
        if (QSqlQuery& q = complete(row, CompleteAlone); !q.lastError().isValid() && q.numRowsAffected() == 1) {
            m_reissues.erase(row.id);
            return true;
        }
        // Another row of the key is issued: it becomes reissued only when this row was started to program the
        // key again. Otherwise the key was issued elsewhere since this row claimed it, and nothing is changed.
        if (!m_reissues.count(row.id)) {
            error = "the record " + m_shown + ": the key with serial " + std::to_string(row.serial) +
                    " is recorded as issued for " + row.profile +
                    " by another row, and this key was not programmed"
                    " again on purpose (--reissue): its row " +
                    std::to_string(row.id) + " is not completed as issued";
            return false;
        }
        m_reissues.erase(row.id);
        if (!m_db.transaction())
            return failDb(error);
        QSqlQuery& demote = run(Demote, {qs(row.profile), qlonglong{row.serial}, qlonglong{row.id}});
        if (demote.lastError().isValid())
            return rollback(demote, error);
        QSqlQuery& q = complete(row);
        if (q.lastError().isValid() || q.numRowsAffected() != 1)
            return rollback(q, error);
        return commit(error);
    }

    std::vector<Row> listNow(std::optional<uint32_t> serial, std::string& error)
    {
        return serial ? rowsWhere("k.serial = ?", {qlonglong{*serial}}, error) : rowsWhere({}, {}, error);
    }

    // The rows that `where` (a condition on issued_keys AS k, with `binds` for its places) selects, in order.
    std::vector<Row> rowsWhere(const QString& where, const QVariantList& binds, std::string& error)
    {
        std::vector<Row> rows;
        if (!eachWhere(
                where, binds, [&rows](const Row& r) { return rows.push_back(r), true; }, error))
            return {};
        return rows;
    }

    // Hands on the rows that `where` selects, in order, each with its drawn numbers (exactly as drawn: a
    // sequence's name may hold any character), one at a time as the database steps through them. A server
    // sends the whole record through a cursor, some thousand rows a fetch, so that neither side holds it.
    bool eachWhere(const QString& where, const QVariantList& binds, const std::function<bool(const Row&)>& take,
                   std::string& error, Parts parts = Parts::Whole)
    {
        // What no figure needs is read as NULL: no text to convert, row after row.
        const bool whole = parts == Parts::Whole;
        const QString sql =
            QStringLiteral("SELECT k.id, k.serial, k.product_id, k.profile, ") +
            (whole ? "k.profile_sha256, k.memory_sha256, k.counters, k.check_values, k.drawn,"
                   : "NULL, NULL, NULL, NULL, NULL,") +
            " k.station, k.started, k.ended, k.result, k.step, k.code, k.operator_name, k.detail, k.advice, k.lot," +
            (whole ? " k.job_sha256," : " NULL,") +
            " d.sequence, d.number FROM issued_keys AS k LEFT JOIN drawn_numbers AS d ON d.key_row = k.id" +
            (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY k.id, d.sequence";
        RowReader reader(take);
        if (m_postgres && binds.isEmpty())
            return eachThroughCursor(sql, reader, error);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        if (!q.exec())
            return fail(q, error);
        while (q.next()) {
            if (!reader.add(q))
                return true;
        }
        // A read that stopped on an error (a damaged page, an I/O error) is an error, never a shorter answer.
        if (q.lastError().isValid())
            return fail(q, error);
        reader.end();
        return true;
    }
    bool eachThroughCursor(const QString& sql, RowReader& reader, std::string& error)
    {
        if (!m_db.transaction())
            return failDb(error);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec("DECLARE krv_rows NO SCROLL CURSOR FOR " + sql))
            return rollback(q, error);
        for (bool more = true; more;) {
            if (!q.exec(QStringLiteral("FETCH FORWARD 4096 FROM krv_rows")))
                return rollback(q, error);
            more = false;
            while (q.next()) {
                more = true;
                if (!reader.add(q)) {
                    m_db.rollback();
                    return true;
                }
            }
            if (q.lastError().isValid())
                return rollback(q, error);
            // Each fetch is a call of its own to the server: the time limit is for each, not for the whole.
            if (m_watchdog)
                m_watchdog->extend(m_limit);
        }
        m_db.rollback(); // it only read
        reader.end();
        return true;
    }
    static QString now() { return qs(isotime::now()); }

    // Completes the row, ended now, by Complete (or CompleteAlone, which also names the key to look for another
    // issued row of); its error, if any, is the query's.
    QSqlQuery& complete(const Row& row, Statement s = Complete)
    {
        QVariantList values{now(),
                            qs(row.result),
                            row.step.empty() ? QVariant() : QVariant(qs(row.step)),
                            row.result == "issued" ? QVariant() : QVariant(row.code),
                            qs(row.checkValues),
                            qlonglong{row.productId},
                            qs(row.memorySha256),
                            qs(row.advice),
                            qlonglong{row.id}};
        if (s == CompleteAlone)
            values << qs(row.profile) << qlonglong{row.serial} << qlonglong{row.id};
        return runText(m_prepared[s], QString::fromLatin1(kStatements[s]), values);
    }

    // Runs a kept statement with these values; its error, if any, is the query's.
    QSqlQuery& run(Statement s, std::initializer_list<QVariant> values)
    {
        return runText(m_prepared[s], QString::fromLatin1(kStatements[s]), values);
    }
    // Runs the statement kept in `q`, prepared from `sql` the first time, with these values.
    template <class Values>
    QSqlQuery& runText(std::unique_ptr<QSqlQuery>& q, const QString& sql, const Values& values)
    {
        if (!q) {
            q = std::make_unique<QSqlQuery>(m_db);
            if (!q->prepare(sql)) {
                std::unique_ptr<QSqlQuery> failed = std::move(q);
                m_failedPrepare = std::move(failed);
                return *m_failedPrepare;
            }
        }
        int i = 0;
        for (const QVariant& v : values)
            q->bindValue(i++, v);
        q->exec();
        return *q;
    }

    // A driver may fail without a text (a statement that changed no row, a connection gone at once); the
    // message then says what is known rather than ending short.
    bool failWith(const QSqlError& e, std::string& error) const
    {
        const QString text = e.text().simplified();
        if (!m_postgres && damaged(e)) {
            error = "the record " + m_shown + " is damaged (" + text.toStdString() +
                    "): nothing is answered from it; keravon records check --integrity --records " + m_shown +
                    " says what SQLite finds";
            return false;
        }
        error = "the record " + m_shown + ": " +
                (text.isEmpty() ? std::string("the database did not do what was asked, and gave no reason")
                                : text.toStdString());
        return false;
    }
    bool fail(const QSqlQuery& q, std::string& error) const { return failWith(q.lastError(), error); }
    // SQLite's codes for a file that is not what it wrote: SQLITE_IOERR, SQLITE_CORRUPT, SQLITE_NOTADB (and
    // their extended forms).
    static bool damaged(const QSqlError& e)
    {
        bool ok = false;
        const int code = e.nativeErrorCode().toInt(&ok) & 0xFF;
        return ok && (code == 10 || code == 11 || code == 26);
    }
    bool failDb(std::string& error) const { return failWith(m_db.lastError(), error); }
    // Commits the transaction; when the database refuses, rolls it back and says why.
    bool commit(std::string& error)
    {
        m_committing = true;
        if (m_db.commit())
            return true;
        failDb(error);
        m_db.rollback();
        return false;
    }
    bool rollback(const QSqlQuery& q, std::string& error)
    {
        fail(q, error);
        m_db.rollback();
        return false;
    }
    std::optional<int64_t> rollbackId(const QSqlQuery& q, std::string& error)
    {
        rollback(q, error);
        return std::nullopt;
    }

    // Runs one call of the record; on a server, within the time limit and ended by Ctrl+C (or Stop), and on a
    // new connection when the last one was lost (a server restarted, a network cut): the call waits for the
    // server to answer again, trying anew with growing pauses for up to m_backWithin, and is then made (again).
    // A call that only reads, or whose change is the same made twice (completing a row), is made again after
    // its connection was lost during it; one that writes, only when it had not reached its commit (else it may
    // have been done, and its error says so). A call that the time limit cut is not made again: that server
    // does not answer, it did not go away.
    enum class Call { Reads, Repeats, Writes };
    template <class F>
    auto guarded(std::string& error, F&& f, Call call = Call::Writes) -> decltype(f())
    {
        if (!m_postgres && !stillAtItsPlace(error))
            return decltype(f()){};
        if (!m_watchdog)
            return f();
        const auto deadline = std::chrono::steady_clock::now() + m_backWithin;
        if (m_broken && !reconnectBy(deadline, error))
            return decltype(f()){};
        for (;;) {
            m_committing = false;
            error.clear();
            auto result = watched(error, f);
            if (m_lastCut != Watchdog::Cut::None || !connectionLost())
                return result;
            m_broken = true;
            if ((call == Call::Writes && m_committing) || stopAsked())
                return result;
            if (std::string why; !reconnectBy(deadline, why)) {
                error = why;
                return result;
            }
        }
    }
    // Makes a new connection, trying again after pauses of 0.25 s, 0.5 s, ... up to 4 s while the server does
    // not answer, until `deadline`; a stop asked ends the wait at once (after one try: a station completing a
    // row after Stop tries once).
    bool reconnectBy(std::chrono::steady_clock::time_point deadline, std::string& error)
    {
        auto pause = std::chrono::milliseconds(250);
        for (;;) {
            if (reconnect(error))
                return true;
            const auto now = std::chrono::steady_clock::now();
            if (stopAsked()) {
                error = "the wait for the record " + m_shown + " was ended by a stop (" + error + ")";
                return false;
            }
            if (now + pause > deadline) {
                const std::string said = "the record " + m_shown + " does not answer: ";
                error = "the record " + m_shown + " did not come back within " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_backWithin).count()) +
                        " s (" + (error.starts_with(said) ? error.substr(said.size()) : error) + ")";
                return false;
            }
            for (auto until = now + pause; std::chrono::steady_clock::now() < until && !stopAsked();)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pause = std::min(pause * 2, std::chrono::milliseconds(4000));
        }
    }
    template <class F>
    auto watched(std::string& error, F&& f) -> decltype(f())
    {
        m_watchdog->arm(socket(), m_limit);
        auto result = f();
        m_lastCut = m_watchdog->disarm();
        if (m_lastCut != Watchdog::Cut::None) {
            m_broken = true;
            if (!error.empty()) {
                error = m_lastCut == Watchdog::Cut::Stop ? "the wait for the record " + m_shown + " was ended by a stop"
                                                         : "the record " + m_shown + " did not answer within " +
                                                               std::to_string(m_limit.count() / 1000) + " s";
            }
        }
        return result;
    }
    bool stopAsked() const { return m_stopAsked && m_stopAsked(); }
    std::function<bool()> m_stopAsked;
    // Whether the server's connection is gone (a server restarted, a network cut): the next call makes a new one.
    bool connectionLost() const
    {
        PGconn* conn = connectionOf(m_db);
        return conn && libpq().status && libpq().status(conn) == CONNECTION_BAD;
    }

public:
    // An SQLite record is the file (and its write-ahead log) that was opened, found by its path: what it is
    // now is remembered, to be compared before every call.
    void rememberPlace(const QString& path)
    {
        m_path = QFile::encodeName(path).toStdString();
        m_file = identity(m_path);
        m_wal = identity(m_path + "-wal");
    }

private:
    using Identity = platform::FileIdentity;
    static Identity identity(const std::string& path) { return platform::fileIdentity(path); }
    // A record moved away or replaced while a station runs would take rows that nobody finds again (the
    // write-ahead log stays at the old name): every call first looks that the path still names the file opened.
    bool stillAtItsPlace(std::string& error)
    {
        if (m_path.empty())
            return true;
        const Identity file = identity(m_path);
        const Identity wal = identity(m_path + "-wal");
        if (!m_wal.exists && wal.exists && file == m_file)
            m_wal = wal; // the log is made with the first write
        if (file == m_file && (!m_wal.exists || wal == m_wal))
            return true;
        error =
            "the record " + m_shown + " was moved or replaced since it was opened (" +
            (file.exists ? std::string(file == m_file ? "its write-ahead log " + m_path + "-wal is not the one opened"
                                                      : "another file has its name now")
                         : "no file has its name now") +
            "); nothing more is written to it: open it again where it is";
        return false;
    }

    int socket() const
    {
        PGconn* conn = connectionOf(m_db);
        return conn && libpq().socket ? libpq().socket(conn) : -1;
    }

    // After a cut the server may still not answer: the station waits for a new connection only briefly.
    bool reconnect(std::string& error)
    {
        for (auto& q : m_prepared)
            q.reset();
        m_built.clear();
        m_failedPrepare.reset();
        m_db.close();
        QString options = m_db.connectOptions();
        options.replace(QRegularExpression(QStringLiteral("connect_timeout='\\d+'")),
                        QStringLiteral("connect_timeout='2'"));
        m_db.setConnectOptions(options);
        if (!m_db.open()) {
            error = "the record " + m_shown + " does not answer: " + m_db.lastError().text().simplified().toStdString();
            return false;
        }
        noticesAsWarnings(m_db);
        m_broken = false;
        // The run is alive again on the new session.
        if (m_instance != 0 && !holdRun(m_instance, error))
            return false;
        return true;
    }

    QSqlDatabase m_db;
    bool m_postgres;
    std::string m_shown;
    std::string m_path; // an SQLite record's file, as opened
    Identity m_file;
    Identity m_wal;
    std::unique_ptr<Watchdog> m_watchdog;
    std::chrono::milliseconds m_limit{0};
    std::chrono::seconds m_backWithin{60};
    bool m_broken = false;
    bool m_committing = false; // the call in progress has asked for its commit
    Watchdog::Cut m_lastCut = Watchdog::Cut::None;
    std::array<std::unique_ptr<QSqlQuery>, StatementCount> m_prepared;
    // The statements made for a number of sequences, prepared once each, by their text.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_built;
    std::unique_ptr<QSqlQuery> m_failedPrepare;
    int64_t m_instance = 0;       // this handle's run, once it joined as a station
    int m_stations = -1;          // SQLite: the file of the runs' locks beside the record
    std::set<int64_t> m_reissues; // rows started to program their key again, until completed
};

int g_connections = 0;

// Settings that keep a station from waiting for ever on a server that does not answer; each may be
// given in the address instead.
struct ServerSetting {
    const char* name;
    const char* value;
};
constexpr std::array<ServerSetting, 5> kServerDefaults = {{{"connect_timeout", "10"},
                                                           {"statement_timeout", "30000"},
                                                           {"keepalives_idle", "10"},
                                                           {"keepalives_interval", "5"},
                                                           {"keepalives_count", "3"}}};
// The connection options of libpq an address may carry, passed on as they are; the numbers must be numbers.
constexpr std::array<const char*, 6> kNumberOptions = {"connect_timeout",     "statement_timeout", "keepalives_idle",
                                                       "keepalives_interval", "keepalives_count",  "tcp_user_timeout"};
constexpr std::array<const char*, 11> kTextOptions = {
    "sslmode", "sslrootcert", "sslcert",    "sslkey",         "sslcrl", "application_name", "target_session_attrs",
    "service", "passfile",    "gssencmode", "channel_binding"};

// The tool's own option: how long a call waits for a server that went away (restarted) to answer again, in s.
constexpr const char* kBackWithin = "reconnect_within";
constexpr int kBackWithinDefault = 60;

bool listed(const QString& key, const auto& names)
{
    for (const char* n : names) {
        if (key == QLatin1String(n))
            return true;
    }
    return false;
}

// A value goes into libpq's connection string between quotes: it may hold no quote, backslash or line end,
// and no ';' (Qt's driver reads that as a separator).
bool plainValue(const QString& value)
{
    if (value.isEmpty() || value.size() > 1024)
        return false;
    for (QChar c : value) {
        if (c == '\'' || c == '\\' || c == ';' || c.unicode() < 32)
            return false;
    }
    return true;
}

bool serverOptions(const QUrl& url, QString& options, int& statementMs, int& backWithinS, std::string& error)
{
    QMap<QString, QString> values;
    for (const ServerSetting& s : kServerDefaults)
        values[QString::fromLatin1(s.name)] = QString::fromLatin1(s.value);
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        bool digits = !value.isEmpty() && value.size() <= 9;
        for (QChar c : value)
            digits = digits && c.isDigit() && c.unicode() < 128;
        if (key == QLatin1String(kBackWithin) && digits) {
            backWithinS = value.toInt();
            continue;
        }
        if (listed(key, kNumberOptions) ? !digits : !listed(key, kTextOptions) || !plainValue(value)) {
            error = "the record's address: '" + key.toStdString() +
                    "' is not a connection option this tool passes on with that value (numbers: reconnect_within, "
                    "connect_timeout, statement_timeout, keepalives_idle, keepalives_interval, keepalives_count, "
                    "tcp_user_timeout; "
                    "texts: sslmode, sslrootcert, sslcert, sslkey, sslcrl, application_name, "
                    "target_session_attrs, service, passfile, gssencmode, channel_binding)";
            return false;
        }
        values[key] = value;
    }
    options = "keepalives=1";
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key() != "statement_timeout")
            options += ";" + it.key() + "='" + it.value() + "'";
    }
    options += ";options='-c statement_timeout=" + values["statement_timeout"] + "'";
    statementMs = values["statement_timeout"].toInt();
    return true;
}

// Why an SQLite record cannot be written where it is, or "": SQLite keeps its write-ahead log beside the
// record, so the folder must take new files as well.
std::string whyNotWritable(const QString& place)
{
    const std::string file = QFile::encodeName(place).toStdString();
    const std::string folder = QFile::encodeName(QFileInfo(place).absolutePath()).toStdString();
    if (const std::string why = platform::whyNotWritable(file, false); !why.empty())
        return "the file cannot be written (" + why + ")";
    if (const std::string why = platform::whyNotWritable(folder, true); !why.empty())
        return "its folder " + folder + " cannot be written (" + why +
               "), and SQLite keeps the record's write-ahead log beside it";
    return {};
}

} // namespace

std::string defaultLocation()
{
    const std::string base = userfolders::base(userfolders::Kind::Data);
    if (base.empty())
        return {};
    return base + "/keravon/records.sqlite";
}

bool isServerAddress(const std::string& where)
{
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::string shownLocation(const std::string& where)
{
    const std::string place = where.empty() ? defaultLocation() : where;
    if (isServerAddress(place))
        return QUrl(QString::fromStdString(place)).toString(QUrl::RemovePassword).toStdString();
    return place;
}

namespace {

// A new, empty SQLite record file, readable by its owner only, in folders made as they are missing.
bool createFile(const QString& place, std::string& error)
{
    if (const std::string failed =
            platform::makePrivateFolders(QFile::encodeName(QFileInfo(place).absolutePath()).toStdString());
        !failed.empty()) {
        error = "cannot make the record's folder " + failed;
        return false;
    }
    if (const std::string failed = platform::writeNewPrivateFile(QFile::encodeName(place).toStdString(), {});
        !failed.empty()) {
        error = "cannot create the record " + failed;
        return false;
    }
    return true;
}

// A server's address as the connection takes it; false, and why, for one that must not be used.
bool serverSettings(const QString& place, QString& options, int& statementMs, int& backWithinS, std::string& error)
{
    if (!QUrl(place).password().isEmpty()) {
        // Every user of the machine can read a command line (ps, /proc): the password is not taken from it.
        error = "the record's address holds a password, which every user of this machine could read while the "
                "station runs; give it through PGPASSWORD, a password file (~/.pgpass or PGPASSFILE, mode 0600) or "
                "a service entry (?service=NAME), and leave it out of the address";
        return false;
    }
    return serverOptions(QUrl(place), options, statementMs, backWithinS, error);
}

// Points the connection at the record: the server and its options, or the file.
void point(QSqlDatabase& db, const QString& place, bool postgres, const QString& options)
{
    if (!postgres) {
        db.setDatabaseName(place);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        return;
    }
    const QUrl url(place);
    db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName());
    db.setConnectOptions(options);
}

} // namespace

namespace {

// Where a record is and how it is shown and hinted at, as open() works it out.
struct Place {
    QString place;
    bool postgres = false;
    std::string shown, hint;
    // Why an SQLite record cannot be used where it is, said in place of the driver's own words.
    std::string unwritable() const { return postgres ? std::string() : whyNotWritable(place); }
};

// The connection named `name`, opened; nullptr with why not (the address may hold a password: it is not
// repeated).
std::unique_ptr<SqlRecords> connect(const QString& name, const Place& at, const QString& options, std::string& error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(at.postgres ? "QPSQL" : "QSQLITE", name);
    if (!db.isValid()) {
        error = std::string("the record needs Qt's ") + (at.postgres ? "PostgreSQL" : "SQLite") + " driver (Debian " +
                (at.postgres ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")";
        return nullptr;
    }
    point(db, at.place, at.postgres, options);
    if (!db.open()) {
        const std::string why = at.unwritable();
        error = "the record " + at.shown +
                " cannot be opened: " + (why.empty() ? db.lastError().text().simplified().toStdString() : why);
        return nullptr;
    }
    return std::make_unique<SqlRecords>(db, at.postgres, at.shown);
}

// Whether the open connection holds a record (or, when it may, now does); false with why not.
bool usable(SqlRecords& records, const Place& at, Open mode, std::string& error)
{
    if (mode == Open::Existing && !records.hasRecord()) {
        const std::string why = at.unwritable();
        error = why.empty() ? at.shown + " is not a record of issued keys" + at.hint
                            : "the record " + at.shown + " cannot be used: " + why;
        return false;
    }
    if (!records.createSchema(error)) {
        const std::string why = at.unwritable();
        error = at.shown + ": " + (why.empty() ? error : why);
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Records> open(const std::string& where, Open mode, std::string& error, std::function<bool()> stopAsked)
{
    const QString name = QStringLiteral("keravon-records-%1").arg(++g_connections);
    Place at;
    at.place = QString::fromStdString(where.empty() ? defaultLocation() : where);
    at.postgres = isServerAddress(at.place.toStdString());
    at.shown = shownLocation(where);
    at.hint = " (keravon records init" + (where.empty() ? std::string() : " --records " + at.shown) + " creates it" +
              (where.empty() ? ", in the default place" : "") + ")";
    if (!at.postgres && at.place.isEmpty()) {
        error = "no record file: give --records, or set XDG_DATA_HOME or HOME";
        return nullptr;
    }
    if (!at.postgres && !QFileInfo::exists(at.place)) {
        if (mode == Open::Existing) {
            error = "there is no record at " + at.shown + at.hint;
            return nullptr;
        }
        if (!createFile(at.place, error))
            return nullptr;
    }
    QString options;
    int statementMs = 0;
    int backWithinS = kBackWithinDefault;
    if (at.postgres && !serverSettings(at.place, options, statementMs, backWithinS, error))
        return nullptr;
    std::unique_ptr<SqlRecords> records = connect(name, at, options, error);
    if (!records) {
        QSqlDatabase::removeDatabase(name); // no handle of it is left
        return nullptr;
    }
    // A call waits for the server's own statement limit and a little more, never for ever.
    if (at.postgres)
        records->guardWaits(std::chrono::milliseconds(statementMs + 2000), std::chrono::seconds(backWithinS),
                            std::move(stopAsked));
    if (!usable(*records, at, mode, error))
        return nullptr;
    if (!at.postgres)
        records->rememberPlace(at.place);
    return records;
}

std::unique_ptr<Records> openForStation(const std::string& where, Open mode, const std::string& station,
                                        std::string& error, Join& joined, std::function<bool()> stopAsked)
{
    joined = Join::Failed;
    std::unique_ptr<Records> record = open(where, mode, error, std::move(stopAsked));
    if (!record)
        return nullptr;
    const std::optional<std::vector<std::string>> found = record->damage(false, error);
    if (!found)
        return nullptr;
    if (!found->empty()) {
        error = damageText(*record, *found) + "; no number is drawn from it";
        return nullptr;
    }
    if ((joined = record->joinAsStation(station, error)) != Join::Joined)
        return nullptr;
    return record;
}

std::string damageText(const Records& record, const std::vector<std::string>& found)
{
    constexpr size_t kShown = 5;
    std::string text = "the record " + record.where() + " is damaged: ";
    for (size_t i = 0; i < found.size() && i < kShown; ++i)
        text += (i ? "; " : "") + found[i];
    if (found.size() > kShown)
        text += "; and " + std::to_string(found.size() - kShown) + " more";
    return text;
}

std::string stationName(const std::string& given)
{
    return given.empty() ? QSysInfo::machineHostName().toStdString() : given;
}

} // namespace records
