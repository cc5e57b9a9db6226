// The record on a PostgreSQL server.
#include "records/PostgresRecords.hpp"
#include "platform/Platform.hpp"
#include "records/ServerLink.hpp"

#include <QRegularExpression>
#include <QSqlError>
#include <QSysInfo>

#include <algorithm>
#include <thread>

namespace records {

using text::Line;

using server::connectionOf;
using server::libpq;
using server::Watchdog;

namespace {

// The lock a run's session holds, with the run's ID as its second key.
constexpr qlonglong kRunLocks = 728376;

// On a server, one statement draws a key's numbers from `draws` sequences, inserts its started row with them
// and keeps each number drawn: one round trip where a statement each takes 2 + 2 a sequence, and the rows of
// the sequences, which every station of the product draws from, stay locked only until the commit that follows.
// Its values: for each sequence the profile, its name and its first number; the row's as for InsertRow; then
// the profile once more for each sequence. It returns the row's ID and the numbers drawn.
QString drawAndStartStatement(size_t draws)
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

QString runLockHeld(const char* run)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND classid = %1 AND"
                          " objid::bigint = %2 AND objsubid = 2 AND granted)")
        .arg(kRunLocks)
        .arg(QLatin1String(run));
}
QString sinceRestart()
{
    return QStringLiteral("s.ended IS NULL AND s.joined < pg_postmaster_start_time() AND now() <"
                          " pg_postmaster_start_time() + interval '60 seconds'");
}
// On a server, what tells whether the run whose ID is the column `run` is alive, from its stations row `s`:
// whether its session holds the run's lock (kRunLocks), its host and process, and whether the server started
// less than a minute ago, after the run's last session (which the restart then ended); as runOnServer reads
// them, in that order.
QString runOnServerColumns(const char* run)
{
    return runLockHeld(run) + ", s.host, s.process, " + sinceRestart();
}
// Whether a run on a server is alive: its session holds its lock; or the server restarted less than a minute
// ago, ending the run's session, and the run may not be back yet, unless it ran on this host and its process
// is gone.
bool runOnServer(bool lockHeld, bool sinceRestart, const QString& host, qlonglong process)
{
    if (lockHeld)
        return true;
    if (!sinceRestart)
        return false;
    return host != QSysInfo::machineHostName() || platform::processExists(process);
}

} // namespace

PostgresRecords::PostgresRecords(QSqlDatabase db, std::string shown, std::chrono::milliseconds limit,
                                 std::chrono::seconds backWithin, std::function<bool()> stopAsked)
    : SqlRecords(std::move(db), std::move(shown)), m_limit(limit), m_backWithin(backWithin), m_stopAsked(stopAsked),
      m_watchdog(std::make_unique<Watchdog>(std::move(stopAsked)))
{
    server::noticesAsWarnings(m_db);
}

PostgresRecords::~PostgresRecords()
{
    close();
}

QString PostgresRecords::idColumn() const
{
    return QStringLiteral("id BIGSERIAL PRIMARY KEY");
}

QString PostgresRecords::joinedColumn() const
{
    return QStringLiteral("TIMESTAMPTZ NOT NULL DEFAULT now()");
}

// Stations that start at once must not create the tables at once: the server's IF NOT EXISTS is not safe
// against that, so the creation is serialised by a lock that ends with the transaction.
QStringList PostgresRecords::schemaLock() const
{
    return {QStringLiteral("SET LOCAL client_min_messages TO WARNING"),
            QStringLiteral("SELECT pg_advisory_xact_lock(728374)")};
}

// A transaction that writes, with `serverLock`, a lock that ends with the transaction, when given.
bool PostgresRecords::beginWriting(std::optional<qlonglong> serverLock, text::Line& error)
{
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

std::optional<bool> PostgresRecords::runAlive(int64_t id, text::Line& error)
{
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

// The run's lock is held by this handle's session. On a new session after a lost one, the old session may still
// hold it: a try.
bool PostgresRecords::holdRun(int64_t id, text::Line& error)
{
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

// A start in one message while no row can hold the serial: the claim's lock, then one statement
// that draws the numbers, inserts the started row and keeps the numbers, only if no row of the key is issued
// (unless it is programmed again on purpose), started by another run that holds its lock or may be back
// after a restart of the server, or started by another station before runs were recorded. The server runs
// the two as one transaction, the second seeing what every start before it committed (its snapshot is taken
// once the lock is held). Where some row may hold the serial, nothing is written and the claim is decided
// row by row (NotClear). The values are the driver's own literals: a message of several statements takes no
// parameters.
PostgresRecords::AtOnce PostgresRecords::startAtOnce(Row& row, const std::vector<Draw>& draws, Claim::Purpose purpose,
                                                     std::vector<uint32_t>& drawn, text::Line& error)
{
    PGconn* conn = connectionOf(m_db);
    if (!conn || !libpq().messages())
        return AtOnce::NotClear;
    row.started = now().toStdString();
    row.result = "started";
    bool written = true; // every text could be written as a literal
    const auto text = [&](const std::string& v) {
        const std::optional<std::string> l = server::literalOf(conn, v);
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
           ", " + text(row.jobSha256) + ", " + text(row.detail) + " FROM free" + froms + " WHERE free.ok AND " + fits +
           " RETURNING id)";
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
    const server::Answer a = server::sendMessage(conn, sql);
    if (!a.ok) {
        error = Line(KRV_TEXT("keravon", "the record %1: %2"), {Line(m_shown), Line(a.error)});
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
        error = Line(KRV_TEXT("keravon", "the record %1: the server wrote no row for the start"), {Line(m_shown)});
        return AtOnce::Failed;
    }
    row.id = std::stoll(*a.row[1]);
    row.drawn = drawnText(draws, drawn);
    return AtOnce::Started;
}

// Draws and starts by one statement (by the statements when nothing is drawn).
bool PostgresRecords::drawAndStart(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                                   text::Line& error)
{
    return draws.empty() ? drawAndStartByStatements(row, draws, drawn, error)
                         : drawAndStartOnServer(row, draws, drawn, error);
}

bool PostgresRecords::drawAndStartOnServer(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                                           text::Line& error)
{
    const QString sql = drawAndStartStatement(draws.size());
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
    QSqlQuery& q = runBuilt(sql, values);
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

// Which number the server's statement offered a second time, found once it was rolled back: the first next
// number that is kept as drawn already.
text::Line PostgresRecords::drawnAgainOnServer(const std::string& profile, const std::vector<Draw>& draws,
                                               const std::string& reason)
{
    Line ignored;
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
    return Line(KRV_TEXT("keravon", "the record %1: %2"), {Line(m_shown), Line(reason)});
}

bool PostgresRecords::readThroughCursor(const QString& sql, RowReader& reader, text::Line& error)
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
        m_watchdog->extend(m_limit);
    }
    m_db.rollback(); // it only read
    reader.end();
    return true;
}

// The rows that may hold the row's serial, with what tells whether their runs are alive.
QSqlQuery& PostgresRecords::holdersQuery(const Row& row)
{
    static const QString kOnServer =
        "SELECT k.id, k.station, k.started, k.ended, k.result, k.instance, " + runOnServerColumns("k.instance") +
        " FROM issued_keys AS k LEFT JOIN stations AS s ON s.id = k.instance WHERE k.profile = ? AND k.serial = ?"
        " AND k.result IN ('started', 'issued') ORDER BY k.id";
    return runBuilt(kOnServer, {qs(row.profile), qlonglong{row.serial}});
}

bool PostgresRecords::aliveInAnswer(const QSqlQuery& q) const
{
    return runOnServer(q.value(6).toBool(), q.value(9).toBool(), q.value(7).toString(), q.value(8).toLongLong());
}

bool PostgresRecords::holderAlive(const Row& holder, const std::vector<int64_t>& saidAlive)
{
    return std::find(saidAlive.begin(), saidAlive.end(), holder.id) != saidAlive.end();
}

// The whole record comes through a cursor, some thousand rows a fetch, so that neither side holds it; the rows
// of one serial as any query's.
bool PostgresRecords::readRows(const QString& sql, const QVariantList& binds, RowReader& reader, text::Line& error)
{
    return binds.isEmpty() ? readThroughCursor(sql, reader, error) : SqlRecords::readRows(sql, binds, reader, error);
}

// Runs one call of the record within the time limit, ended by Ctrl+C (or Stop), and on a new connection when
// the last one was lost (a server restarted, a network cut): the call waits for the server to answer again,
// trying anew with growing pauses for up to m_backWithin, and is then made (again). A call that only reads, or
// whose change is the same made twice (completing a row), is made again after its connection was lost during
// it; one that writes, only when it had not reached its commit (else it may have been done, and its error says
// so). A call that the time limit cut is not made again: that server does not answer, it did not go away.
void PostgresRecords::call(text::Line& error, const std::function<void()>& body, Call how)
{
    const auto deadline = std::chrono::steady_clock::now() + m_backWithin;
    if (m_broken && !reconnectBy(deadline, error))
        return;
    for (;;) {
        m_committing = false;
        error.clear();
        watched(error, body);
        if (m_lastCut != Watchdog::Cut::None || !connectionLost())
            return;
        m_broken = true;
        if ((how == Call::Writes && m_committing) || stopAsked())
            return;
        if (Line why; !reconnectBy(deadline, why)) {
            error = std::move(why);
            return;
        }
    }
}

// Makes a new connection, trying again after pauses of 0.25 s, 0.5 s, ... up to 4 s while the server does
// not answer, until `deadline`; a stop asked ends the wait at once (after one try: a station completing a
// row after Stop tries once).
bool PostgresRecords::reconnectBy(std::chrono::steady_clock::time_point deadline, text::Line& error)
{
    auto pause = std::chrono::milliseconds(250);
    for (;;) {
        std::string unanswered; // the driver's words when the server did not answer
        if (reconnect(error, unanswered))
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (stopAsked()) {
            error = Line(KRV_TEXT("keravon", "the wait for the record %1 was ended by a stop (%2)"),
                         {Line(m_shown), std::move(error)});
            return false;
        }
        if (now + pause > deadline) {
            error = Line(KRV_TEXT("keravon", "the record %1 did not come back within %2 s (%3)"),
                         {Line(m_shown),
                          Line(std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_backWithin).count())),
                          unanswered.empty() ? std::move(error) : Line(unanswered)});
            return false;
        }
        for (auto until = now + pause; std::chrono::steady_clock::now() < until && !stopAsked();)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pause = std::min(pause * 2, std::chrono::milliseconds(4000));
    }
}

void PostgresRecords::watched(text::Line& error, const std::function<void()>& body)
{
    m_watchdog->arm(socket(), m_limit);
    body();
    m_lastCut = m_watchdog->disarm();
    if (m_lastCut != Watchdog::Cut::None) {
        m_broken = true;
        if (!error.empty()) {
            error = m_lastCut == Watchdog::Cut::Stop
                        ? Line(KRV_TEXT("keravon", "the wait for the record %1 was ended by a stop"), {Line(m_shown)})
                        : Line(KRV_TEXT("keravon", "the record %1 did not answer within %2 s"),
                               {Line(m_shown), Line(std::to_string(m_limit.count() / 1000))});
        }
    }
}

// Whether the server's connection is gone (a server restarted, a network cut): the next call makes a new one.
bool PostgresRecords::connectionLost() const
{
    PGconn* conn = connectionOf(m_db);
    return conn && libpq().status && libpq().status(conn) == CONNECTION_BAD;
}

int PostgresRecords::socket() const
{
    PGconn* conn = connectionOf(m_db);
    return conn && libpq().socket ? libpq().socket(conn) : -1;
}

// After a cut the server may still not answer: the station waits for a new connection only briefly.
bool PostgresRecords::reconnect(text::Line& error, std::string& unanswered)
{
    forgetStatements();
    m_db.close();
    QString options = m_db.connectOptions();
    options.replace(QRegularExpression(QStringLiteral("connect_timeout='\\d+'")),
                    QStringLiteral("connect_timeout='2'"));
    m_db.setConnectOptions(options);
    if (!m_db.open()) {
        unanswered = m_db.lastError().text().simplified().toStdString();
        error = Line(KRV_TEXT("keravon", "the record %1 does not answer: %2"), {Line(m_shown), Line(unanswered)});
        return false;
    }
    server::noticesAsWarnings(m_db);
    m_broken = false;
    // The run is alive again on the new session.
    if (m_instance != 0 && !holdRun(m_instance, error))
        return false;
    return true;
}

// A run that ends cleanly says so; one that does not is found gone by its lock.
void PostgresRecords::leaveAsStation()
{
    if (m_instance == 0 || !m_db.isOpen() || m_broken)
        return;
    Line ignored;
    watched(ignored,
            [&] { endRun(m_instance, ignored); }); // a server that does not answer keeps no station from ending
}

} // namespace records
