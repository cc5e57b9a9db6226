// The record of issued keys over Qt SQL (QSQLITE, QPSQL).
#include "Records.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <cstdlib>

namespace records {

namespace {

// Keeps the record of issued keys in one SQL database, SQLite or PostgreSQL, through a named Qt
// connection. Records::open picks the driver from the address, opens the connection and creates
// what tables are missing. A key then takes two transactions: start draws its sequence numbers and
// inserts a row as "started", and finish writes the outcome into that same row by its id. A run
// that breaks off in between leaves its "started" row behind as a trace. Failures come back as an
// error text with an empty or false result; the read methods run single queries outside these
// transactions.
QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

class SqlRecords final : public Records {
public:
    SqlRecords(QSqlDatabase db, bool postgres) : m_db(std::move(db)), m_postgres(postgres) {}
    // The order matters: Qt wants no QSqlDatabase object left on a connection when it is removed.
    // The name is copied first, since it cannot be read from the emptied object, and the queries
    // are locals of the methods, gone by now.
    ~SqlRecords() override
    {
        const QString name = m_db.connectionName();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // Runs at each open and must stay repeatable: IF NOT EXISTS leaves existing tables alone. For
    // the same reason, a column added to the text below would not reach a record that already
    // exists.
    bool createSchema(std::string& error)
    {
        // The databases spell a self-numbering key differently. Other methods use the id as the
        // order in which rows were started, so it has to grow.
        const QString id = m_postgres ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY AUTOINCREMENT";
        // ended, step and code may be NULL because start inserts the row before they are known.
        // The unique index covers rows with result 'issued' alone, so a key may have many rows
        // with other results beside its one issued row.
        const QStringList statements = {
            "CREATE TABLE IF NOT EXISTS issued_keys (" + id +
                ", serial BIGINT NOT NULL, product_id INTEGER NOT NULL, profile TEXT NOT NULL,"
                " profile_sha256 TEXT NOT NULL, memory_sha256 TEXT NOT NULL, counters TEXT NOT NULL,"
                " check_values TEXT NOT NULL, drawn TEXT NOT NULL, station TEXT NOT NULL, started TEXT NOT NULL,"
                " ended TEXT, result TEXT NOT NULL, step TEXT, code INTEGER)",
            // One issued row for a key and a profile, whichever station asks.
            "CREATE UNIQUE INDEX IF NOT EXISTS issued_once ON issued_keys (profile, serial) WHERE result = 'issued'",
            "CREATE TABLE IF NOT EXISTS sequences (profile TEXT NOT NULL, name TEXT NOT NULL, next BIGINT NOT NULL,"
            " PRIMARY KEY (profile, name))",
        };
        // An SQLite record keeps a write-ahead log, flushed at every commit: as durable as the default journal,
        // with one flush a transaction instead of two or three, and readers never wait for the station.
        if (!m_postgres) {
            // Done before the transaction, as SQLite cannot switch to the write-ahead log inside
            // one. The journal mode stays with the file, but synchronous belongs to the connection
            // and has to be set at each open.
            for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
                QSqlQuery q(m_db);
                if (!q.exec(QString::fromLatin1(sql))) {
                    error = "the record: " + q.lastError().text().toStdString();
                    return false;
                }
            }
        }
        // Stations that start at once must not create the tables at once: PostgreSQL's IF NOT EXISTS is not
        // safe against that, so the creation is serialised by a lock that ends with the transaction.
        if (!m_db.transaction()) {
            error = "the record: " + m_db.lastError().text().toStdString();
            return false;
        }
        if (m_postgres) {
            // Both end with the transaction: SET LOCAL mutes the notices about tables that already
            // exist, and the advisory lock makes a second station wait here until the first has
            // committed. The lock works because every station asks for the same number, so it must
            // not be changed while older programs share the server.
            for (const char* sql : {"SET LOCAL client_min_messages TO WARNING", "SELECT pg_advisory_xact_lock(728374)"}) {
                QSqlQuery q(m_db);
                if (!q.exec(QString::fromLatin1(sql)))
                    return static_cast<bool>(rollback(q, error));
            }
        }
        for (const QString& sql : statements) {
            QSqlQuery q(m_db);
            if (!q.exec(sql))
                return static_cast<bool>(rollback(q, error));
        }
        if (!m_db.commit()) {
            error = "the record: " + m_db.lastError().text().toStdString();
            m_db.rollback();
            return false;
        }
        return true;
    }

    // Three answers: true, false, and nothing when the query failed, which a caller must not read
    // as "not issued". A row left at 'started' or demoted to 'reissued' does not count.
    std::optional<bool> issued(const std::string& profile, uint32_t serial, std::string& error) override
    {
        QSqlQuery q(m_db);
        q.prepare("SELECT COUNT(*) FROM issued_keys WHERE profile = ? AND serial = ? AND result = 'issued'");
        q.addBindValue(qs(profile));
        // Widened to 64 bits, since a serial above 2147483647 does not fit a signed 32-bit
        // integer.
        q.addBindValue(qlonglong{serial});
        if (!q.exec() || !q.next()) {
            fail(q, error);
            return std::nullopt;
        }
        return q.value(0).toLongLong() > 0;
    }

    // Draws the numbers and inserts the row in one transaction, so either both are kept or neither
    // is. After the commit a number is spent: finish does not give it back when the key fails, so
    // a sequence can have gaps. Fills in drawn, started, result and id of the caller's row; the
    // other fields must be set before. On failure the contents of `drawn` are not to be used.
    std::optional<int64_t> start(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                                 std::string& error) override
    {
        if (!m_db.transaction()) {
            error = m_db.lastError().text().toStdString();
            return std::nullopt;
        }
        drawn.clear();
        for (const Draw& d : draws) {
            // The insert sets up a sequence at its first use and does nothing later. With first =
            // 100 the row is created at 100, the update makes it 101 and returns 101 - 1 = 100;
            // the next key finds the row, makes it 102 and gets 101. A changed `first` thus has no
            // effect on a sequence that exists.
            QSqlQuery make(m_db);
            make.prepare("INSERT INTO sequences (profile, name, next) VALUES (?, ?, ?) ON CONFLICT (profile, name) "
                         "DO NOTHING");
            make.addBindValue(qs(row.profile));
            make.addBindValue(qs(d.sequence));
            make.addBindValue(qlonglong{d.first});
            QSqlQuery take(m_db);
            // Raising and reading in one statement keeps two stations from drawing the same
            // number: the second waits for the first transaction to end and then sees the raised
            // value.
            take.prepare("UPDATE sequences SET next = next + 1 WHERE profile = ? AND name = ? RETURNING next - 1");
            take.addBindValue(qs(row.profile));
            take.addBindValue(qs(d.sequence));
            if (!make.exec() || !take.exec() || !take.next())
                return rollback(make.lastError().isValid() ? make : take, error);
            const qlonglong value = take.value(0).toLongLong();
            take.finish(); // SQLite commits only once no statement is still running
            // The column holds 64 bits, the key's value 32: 4294967295 is still handed out,
            // 4294967296 is refused. The rollback also takes back the raise, so the sequence stays
            // where it was and later attempts fail in the same way.
            if (value < 0 || value > 0xFFFFFFFFll) {
                m_db.rollback();
                error = "the sequence " + d.sequence + " has run past 4294967295";
                return std::nullopt;
            }
            drawn.push_back(static_cast<uint32_t>(value));
        }
        // Written as name=value pairs in the order of the draws, such as "unit=100,batch=7"; no
        // draws give an empty text.
        std::string drawnText;
        for (size_t i = 0; i < drawn.size(); ++i)
            drawnText += (i ? "," : "") + draws[i].sequence + "=" + std::to_string(drawn[i]);
        row.drawn = drawnText;
        row.started = now().toStdString();
        row.result = "started";
        QSqlQuery insert(m_db);
        insert.prepare("INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters,"
                       " check_values, drawn, station, started, result) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                       " RETURNING id");
        // Bound by position: the order here must follow the column list above, or values land in
        // the wrong columns without an error where the types agree.
        for (const QVariant& v : {QVariant(qlonglong{row.serial}), QVariant(qlonglong{row.productId}),
                                  QVariant(qs(row.profile)), QVariant(qs(row.profileSha256)),
                                  QVariant(qs(row.memorySha256)), QVariant(qs(row.counters)),
                                  QVariant(qs(row.checkValues)), QVariant(qs(row.drawn)), QVariant(qs(row.station)),
                                  QVariant(qs(row.started)), QVariant(QStringLiteral("started"))})
            insert.addBindValue(v);
        if (!insert.exec() || !insert.next())
            return rollback(insert, error);
        row.id = insert.value(0).toLongLong();
        insert.finish();
        if (!m_db.commit()) {
            error = m_db.lastError().text().toStdString();
            m_db.rollback();
            return std::nullopt;
        }
        return row.id;
    }

    // Closes the row that start made, found by row.id, with the result the caller has set.
    // Counters, drawn values and station keep what start wrote. The row is const, so the end time
    // goes to the database and not into the caller's copy.
    bool finish(const Row& row, std::string& error) override
    {
        if (!m_db.transaction()) {
            error = m_db.lastError().text().toStdString();
            return false;
        }
        // The older issued row has to step back first, or the unique index would refuse the new
        // one. If row 4 is issued and row 9 now succeeds for the same key and profile, 4 becomes
        // 'reissued' and then 9 'issued'. A failed attempt skips this, so the earlier row stays
        // the valid one.
        if (row.result == "issued") {
            QSqlQuery demote(m_db);
            demote.prepare("UPDATE issued_keys SET result = 'reissued' WHERE profile = ? AND serial = ? AND "
                           "result = 'issued' AND id <> ?");
            demote.addBindValue(qs(row.profile));
            demote.addBindValue(qlonglong{row.serial});
            demote.addBindValue(qlonglong{row.id});
            if (!demote.exec())
                return static_cast<bool>(rollback(demote, error));
        }
        QSqlQuery q(m_db);
        q.prepare("UPDATE issued_keys SET ended = ?, result = ?, step = ?, code = ?, check_values = ?, product_id = ?,"
                  " memory_sha256 = ? WHERE id = ?");
        q.addBindValue(now());
        q.addBindValue(qs(row.result));
        q.addBindValue(row.step.empty() ? QVariant() : QVariant(qs(row.step)));
        // An issued key has no error code: NULL is stored whatever the field holds, just as an
        // empty step becomes NULL above.
        q.addBindValue(row.result == "issued" ? QVariant() : QVariant(row.code));
        q.addBindValue(qs(row.checkValues));
        q.addBindValue(qlonglong{row.productId});
        q.addBindValue(qs(row.memorySha256));
        q.addBindValue(qlonglong{row.id});
        // An update that matches no row is not an SQL error, so the count is checked too. Without
        // it an unknown id would commit the demotion above and leave the key with no issued row.
        if (!q.exec() || q.numRowsAffected() != 1)
            return static_cast<bool>(rollback(q, error));
        if (!m_db.commit()) {
            error = m_db.lastError().text().toStdString();
            m_db.rollback();
            return false;
        }
        return true;
    }

    // Takes the newest row of the profile by id, that is by start and not by end. Reissued rows
    // count as well, as those keys were programmed successfully in their time. An empty text can
    // mean no such row or a failed query; `error` tells them apart.
    std::string lastCheckValues(const std::string& profile, std::string& error) override
    {
        QSqlQuery q(m_db);
        q.prepare("SELECT check_values FROM issued_keys WHERE profile = ? AND result IN ('issued', 'reissued')"
                  " ORDER BY id DESC LIMIT 1");
        q.addBindValue(qs(profile));
        if (!q.exec()) {
            fail(q, error);
            return {};
        }
        return q.next() ? q.value(0).toString().toStdString() : std::string();
    }

    // Returns the rows oldest first, for one serial or for the whole record. An empty list is also
    // what a failed query gives, so look at `error`.
    std::vector<Row> list(std::optional<uint32_t> serial, std::string& error) override
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT id, serial, product_id, profile, profile_sha256, memory_sha256, counters,"
                                 " check_values, drawn, station, started, ended, result, step, code FROM issued_keys") +
                  (serial ? " WHERE serial = ?" : "") + " ORDER BY id");
        if (serial)
            q.addBindValue(qlonglong{*serial});
        std::vector<Row> rows;
        if (!q.exec()) {
            fail(q, error);
            return rows;
        }
        while (q.next()) {
            Row r;
            r.id = q.value(0).toLongLong();
            r.serial = static_cast<uint32_t>(q.value(1).toLongLong());
            r.productId = static_cast<uint32_t>(q.value(2).toLongLong());
            // Columns 3 to 13 in the order of the SELECT, eleven texts; a column added there has
            // to be added here, and the loop's bound and the index of code moved with it. NULL in
            // ended or step is read as an empty text, and a NULL code as 0.
            std::string* texts[] = {&r.profile, &r.profileSha256, &r.memorySha256, &r.counters, &r.checkValues,
                                    &r.drawn,   &r.station,       &r.started,      &r.ended,    &r.result, &r.step};
            for (int i = 0; i < 11; ++i)
                *texts[i] = q.value(3 + i).toString().toStdString();
            r.code = q.value(14).toInt();
            rows.push_back(r);
        }
        return rows;
    }

private:
    // UTC with milliseconds and a fixed width, so that the stored texts sort in time order
    // whatever time zone a station is in.
    static QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

    bool fail(const QSqlQuery& q, std::string& error) const
    {
        error = "the record: " + q.lastError().text().toStdString();
        return false;
    }

    // Always returns nothing, so that start can return it directly; the methods that return bool
    // cast it, which gives false.
    std::optional<int64_t> rollback(const QSqlQuery& q, std::string& error)
    {
        fail(q, error);
        m_db.rollback();
        return std::nullopt;
    }

    QSqlDatabase m_db;
    bool m_postgres;
};

int g_connections = 0;

} // namespace

// An XDG_DATA_HOME that is not an absolute path is ignored, as if unset. With no usable HOME
// either, the result is empty, which open reports as an error.
std::string defaultLocation()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        return {};
    return base + "/keravon/records.sqlite";
}

// Opens the record and also creates it: SQLite makes a missing file, and createSchema the tables.
// A caller that wants a missing record to be an error has to look before calling.
std::unique_ptr<Records> Records::open(const std::string& where, std::string& error)
{
    // Qt finds connections by name, and adding one under a name in use would replace the older.
    // The counter gives each open its own: keravon-records-1, keravon-records-2.
    const QString name = QStringLiteral("keravon-records-%1").arg(++g_connections);
    const QString place = QString::fromStdString(where.empty() ? defaultLocation() : where);
    const bool postgres = place.startsWith("postgresql://") || place.startsWith("postgres://");
    QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", name);
    if (!db.isValid()) {
        error = std::string("the record needs Qt's ") + (postgres ? "PostgreSQL" : "SQLite") +
                " driver (Debian " + (postgres ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")";
        // The local object is emptied before the name is removed, as in the destructor; the other
        // early exits do the same.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return nullptr;
    }
    if (postgres) {
        const QUrl url(place);
        db.setHostName(url.host());
        // QUrl gives -1 when the address names no port; the driver then uses its default.
        if (url.port() > 0)
            db.setPort(url.port());
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(url.password());
    } else {
        if (place.isEmpty()) {
            error = "no record file: give --records, or set XDG_DATA_HOME or HOME";
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return nullptr;
        }
        // SQLite creates the file but not the folders above it.
        QDir().mkpath(QFileInfo(place).absolutePath());
        db.setDatabaseName(place);
        // Milliseconds: a statement that finds the file locked by another process waits up to ten
        // seconds before it fails as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        // The address may hold a password: it is not repeated.
        error = "the record cannot be opened: " + db.lastError().text().toStdString();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return nullptr;
    }
    auto records = std::make_unique<SqlRecords>(std::move(db), postgres);
    // On failure the object is dropped here, and its destructor closes the connection.
    if (!records->createSchema(error))
        return nullptr;
    return records;
}

} // namespace records
