// The record's rules over a Qt SQL connection, the same for every back end.
#include "records/SqlRecords.hpp"
#include "common/IsoTime.hpp"

#include <QSqlError>
#include <QSqlRecord>
#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace records {

using text::Line;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

namespace {

// A row's start as a time, as the claim reads it.
bool startedAt(const std::string& text, std::chrono::system_clock::time_point& at)
{
    const std::optional<int64_t> ms = isotime::millisOf(text);
    if (!ms)
        return false;
    at = std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms));
    return true;
}

} // namespace

SqlRecords::SqlRecords(QSqlDatabase db, std::string shown) : m_db(std::move(db)), m_shown(std::move(shown)) {}

SqlRecords::~SqlRecords()
{
    close();
}

void SqlRecords::close()
{
    if (std::exchange(m_closed, true))
        return;
    leaveAsStation();
    forgetStatements();
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void SqlRecords::forgetStatements()
{
    for (auto& q : m_prepared)
        q.reset();
    m_built.clear();
    m_failedPrepare.reset();
}

// The long statements are split over lines by adjacent literals, which is what the check flags.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const char* SqlRecords::statementText(Statement s)
{
    static constexpr std::array<const char*, StatementCount> kStatements = {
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
        // The holders of an SQLite record (a server's query says more: PostgresRecords::holdersQuery); a run's
        // liveness comes from the file of its locks.
        "SELECT id, station, started, ended, result, instance FROM issued_keys WHERE profile = ? AND"
        " serial = ? AND result IN ('started', 'issued') ORDER BY id",
        "INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256, counters, check_values,"
        " drawn, station, started, ended, result, step, code, operator_name, detail)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
    };
    return kStatements[s];
}
// NOLINTEND(bugprone-suspicious-missing-comma)

Join SqlRecords::joinAsStation(const std::string& name, text::Line& error)
{
    Join joined = Join::Failed;
    guarded(error, [&] {
        joined = joinNow(name, error);
        return joined == Join::Joined;
    });
    return joined;
}

std::optional<bool> SqlRecords::issued(const std::string& profile, uint32_t serial, text::Line& error)
{
    return guarded(
        error,
        [&]() -> std::optional<bool> {
            const std::optional<Before> b = beforeNow(profile, serial, {}, error);
            return b ? std::optional<bool>(b->issued) : std::nullopt;
        },
        Call::Reads);
}

std::optional<std::vector<uint64_t>> SqlRecords::nextNumbers(const std::string& profile, const std::vector<Draw>& draws,
                                                             text::Line& error)
{
    return guarded(
        error, [&] { return nextNumbersNow(profile, draws, error); }, Call::Reads);
}

std::optional<int64_t> SqlRecords::start(Row& row, const std::vector<Draw>& draws, Claim& claim,
                                         std::vector<uint32_t>& drawn, text::Line& error)
{
    return guarded(error, [&] { return startNow(row, draws, claim, drawn, error); });
}

std::optional<int64_t> SqlRecords::append(Row& row, const std::optional<Kept>& keep, bool& taken, text::Line& error)
{
    taken = false;
    return guarded(error, [&] { return appendNow(row, keep, taken, error); });
}

bool SqlRecords::finish(const Row& row, text::Line& error)
{
    return guarded(
        error, [&] { return finishNow(row, error); }, Call::Repeats);
}

std::string SqlRecords::lastCheckValues(const std::string& profile, text::Line& error)
{
    return guarded(
        error,
        [&] {
            const std::optional<Before> b = beforeNow(profile, 0, {}, error);
            return b ? b->lastCheckValues : std::string();
        },
        Call::Reads);
}

std::optional<Before> SqlRecords::before(const std::string& profile, uint32_t serial, const std::vector<Draw>& draws,
                                         text::Line& error)
{
    return guarded(
        error, [&] { return beforeNow(profile, serial, draws, error); }, Call::Reads);
}

bool SqlRecords::each(std::optional<uint32_t> serial, const std::function<bool(const Row&)>& take, text::Line& error,
                      Parts parts)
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

std::optional<std::vector<std::string>> SqlRecords::sequences(std::optional<uint32_t> serial, text::Line& error)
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

std::vector<Row> SqlRecords::list(std::optional<uint32_t> serial, text::Line& error)
{
    return guarded(
        error,
        [&] { return serial ? rowsWhere("k.serial = ?", {qlonglong{*serial}}, error) : rowsWhere({}, {}, error); },
        Call::Reads);
}

std::vector<Row> SqlRecords::unfinished(const std::string& station, text::Line& error)
{
    return guarded(
        error, [&] { return rowsWhere("k.result = 'started' AND k.station = ?", {qs(station)}, error); }, Call::Reads);
}

Join SqlRecords::joinNow(const std::string& name, text::Line& error)
{
    if (!readyToJoin(error))
        return Join::Failed;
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
            return failedJoin();
        if (!*alive) {
            gone.push_back(id);
            continue;
        }
        error = Line(KRV_TEXT("keravon", "a station named %1 is running on the record %2 already (on %3, process %4, "
                                         "since %5): two stations of one name could both take a key as their own; "
                                         "give this one a name of its own (--station NAME, or Station in the "
                                         "window)"),
                     {Line(name), Line(m_shown), Line(q.value(1).toString().toStdString()),
                      Line(q.value(2).toString().toStdString()), Line(q.value(3).toString().toStdString())});
        q.finish();
        m_db.rollback();
        return Join::NameInUse;
    }
    q.finish();
    for (int64_t id : gone) {
        if (!endRun(id, error))
            return failedJoin();
    }
    QSqlQuery add(m_db);
    add.prepare(QStringLiteral("INSERT INTO stations (name, host, process, started) VALUES (?, ?, ?, ?) RETURNING id"));
    for (const QVariant& v :
         {QVariant(qs(name)), QVariant(QSysInfo::machineHostName()), QVariant(qlonglong{::getpid()}), QVariant(now())})
        add.addBindValue(v);
    if (!add.exec() || !add.next())
        return failedJoin(add, error);
    const int64_t id = add.value(0).toLongLong();
    add.finish();
    if (!holdRun(id, error))
        return failedJoin();
    if (!commit(error))
        return Join::Failed;
    m_instance = id;
    return Join::Joined;
}

Join SqlRecords::failedJoin(const QSqlQuery& q, text::Line& error)
{
    fail(q, error);
    return failedJoin();
}

Join SqlRecords::failedJoin()
{
    m_db.rollback();
    return Join::Failed;
}

// The run `id` has ended, now.
bool SqlRecords::endRun(int64_t id, text::Line& error)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE stations SET ended = ? WHERE id = ?"));
    q.addBindValue(now());
    q.addBindValue(qlonglong{id});
    return q.exec() || fail(q, error);
}

// A run that ends cleanly says so; one that does not is found gone by its lock.
void SqlRecords::leaveAsStation()
{
    if (m_instance == 0 || !m_db.isOpen())
        return;
    Line ignored;
    endRun(m_instance, ignored);
}

std::optional<std::vector<uint64_t>> SqlRecords::nextNumbersNow(const std::string& profile,
                                                                const std::vector<Draw>& draws, text::Line& error)
{
    std::optional<Before> b = beforeNow(profile, 0, draws, error);
    return b ? std::optional<std::vector<uint64_t>>(std::move(b->next)) : std::nullopt;
}

// The last check values, whether the serial is issued and the next numbers, by one query.
std::optional<Before> SqlRecords::beforeNow(const std::string& profile, uint32_t serial, const std::vector<Draw>& draws,
                                            text::Line& error)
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

std::optional<int64_t> SqlRecords::startNow(Row& row, const std::vector<Draw>& draws, Claim& claim,
                                            std::vector<uint32_t>& drawn, text::Line& error)
{
    drawn.clear();
    claim.heldBy.reset();
    row.instance = m_instance;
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
    // The transaction that claims the serial, with the serial's own lock where the back end takes one.
    if (!beginWriting(serialLock(row.serial), error))
        return std::nullopt;
    std::vector<int64_t> alive;
    std::optional<std::vector<Row>> holders = holdersOf(row, alive, error);
    if (!holders)
        return std::nullopt;
    const auto isAlive = [&](const Row& r) { return holderAlive(r, alive); };
    if (std::optional<Row> holder =
            holderOf(*holders, row, claim.purpose, std::chrono::system_clock::now(), isAlive, startedAt)) {
        claim.heldBy = std::move(holder);
        return refuseClaim(row, *claim.heldBy, error);
    }
    row.result = "started";
    if (!drawAndStart(row, draws, drawn, error))
        return std::nullopt;
    if (!commit(error))
        return std::nullopt;
    if (claim.purpose == Claim::Purpose::Reissue)
        m_reissues.insert(row.id);
    return row.id;
}

// Draws the numbers, inserts the started row with them and keeps each number drawn, within the transaction,
// a statement at a time; a failure rolls the transaction back.
bool SqlRecords::drawAndStartByStatements(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                                          text::Line& error)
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

// "licence=1000,batch=7": each sequence with the number drawn from it, as a row holds them.
std::string SqlRecords::drawnText(const std::vector<Draw>& draws, const std::vector<uint32_t>& drawn)
{
    std::string text;
    for (size_t i = 0; i < drawn.size(); ++i)
        text += (i ? "," : "") + draws[i].sequence + "=" + std::to_string(drawn[i]);
    return text;
}

// Whether a number drawn fits a word; when not, the transaction is rolled back and `error` says so.
bool SqlRecords::fitsAWord(const std::string& sequence, qlonglong value, text::Line& error)
{
    if (value >= 0 && value <= 0xFFFFFFFFll)
        return true;
    m_db.rollback();
    error = usedUp(sequence, static_cast<uint64_t>(value));
    return false;
}

text::Line SqlRecords::drawnAgain(const std::string& sequence, uint64_t number, const std::string& reason)
{
    return Line(KRV_TEXT("keravon", "the record offers number %1 of the sequence %2 a second time (was the sequence "
                                    "moved back?); nothing was drawn: %3"),
                {Line(std::to_string(number)), Line(sequence), Line(reason)});
}

// The rows that may hold the row's serial; `alive` gets the IDs of those whose run the answer says is alive.
std::optional<std::vector<Row>> SqlRecords::holdersOf(const Row& row, std::vector<int64_t>& alive, text::Line& error)
{
    QSqlQuery& q = holdersQuery(row);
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
        if (r.instance != 0 && aliveInAnswer(q))
            alive.push_back(r.id);
        rows.push_back(std::move(r));
    }
    q.finish();
    return rows;
}

// Inserts the row as it is, started now with its result, within the transaction; its ID into the row. A
// failure rolls the transaction back.
bool SqlRecords::insertRow(Row& row, text::Line& error)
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
std::optional<int64_t> SqlRecords::refuseClaim(Row& row, const Row& holder, text::Line& error)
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

std::optional<int64_t> SqlRecords::appendNow(Row& row, const std::optional<Kept>& keep, bool& taken, text::Line& error)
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
            error = Line(KRV_TEXT("keravon", "the record %1: number %2 of %3 was taken (%4)"),
                         {Line(m_shown), Line(std::to_string(keep->number)), Line(keep->sequence), Line(reason)});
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

bool SqlRecords::appendRow(Row& row, text::Line& error)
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

bool SqlRecords::finishNow(const Row& row, text::Line& error)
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
        error =
            Line(KRV_TEXT("keravon", "the record %1: the key with serial %2 is recorded as issued for %3 by another "
                                     "row, and this key was not programmed again on purpose (--reissue): its row "
                                     "%4 is not completed as issued"),
                 {Line(m_shown), Line(std::to_string(row.serial)), Line(row.profile), Line(std::to_string(row.id))});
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

// The rows that `where` (a condition on issued_keys AS k, with `binds` for its places) selects, in order.
std::vector<Row> SqlRecords::rowsWhere(const QString& where, const QVariantList& binds, text::Line& error)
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
bool SqlRecords::eachWhere(const QString& where, const QVariantList& binds, const std::function<bool(const Row&)>& take,
                           text::Line& error, Parts parts)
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
    return readRows(sql, binds, reader, error);
}

bool SqlRecords::readRows(const QString& sql, const QVariantList& binds, RowReader& reader, text::Line& error)
{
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

// Completes the row, ended now, by Complete (or CompleteAlone, which also names the key to look for another
// issued row of); its error, if any, is the query's.
QSqlQuery& SqlRecords::complete(const Row& row, Statement s)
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
    return runText(m_prepared[s], QString::fromLatin1(statementText(s)), values);
}

// Runs a kept statement with these values; its error, if any, is the query's.
QSqlQuery& SqlRecords::run(Statement s, std::initializer_list<QVariant> values)
{
    return runText(m_prepared[s], QString::fromLatin1(statementText(s)), values);
}

// A driver may fail without a text (a statement that changed no row, a connection gone at once); the
// message then says what is known rather than ending short.
bool SqlRecords::failWith(const QSqlError& e, text::Line& error) const
{
    const QString text = e.text().simplified();
    if (damagedFile(e)) {
        error = Line(KRV_TEXT("keravon", "the record %1 is damaged (%2): nothing is answered from it; keravon records "
                                         "check --integrity --records %1 says what SQLite finds"),
                     {Line(m_shown), Line(text.toStdString())});
        return false;
    }
    error = Line(KRV_TEXT("keravon", "the record %1: %2"),
                 {Line(m_shown), text.isEmpty() ? Line(KRV_TEXT("keravon", "the database did not do what was asked, "
                                                                           "and gave no reason"),
                                                       {})
                                                : Line(text.toStdString())});
    return false;
}

// Commits the transaction; when the database refuses, rolls it back and says why.
bool SqlRecords::commit(text::Line& error)
{
    m_committing = true;
    if (m_db.commit())
        return true;
    failDb(error);
    m_db.rollback();
    return false;
}

bool SqlRecords::rollback(const QSqlQuery& q, text::Line& error)
{
    fail(q, error);
    m_db.rollback();
    return false;
}

std::optional<int64_t> SqlRecords::rollbackId(const QSqlQuery& q, text::Line& error)
{
    rollback(q, error);
    return std::nullopt;
}

bool SqlRecords::fail(const QSqlQuery& q, text::Line& error) const
{
    return failWith(q.lastError(), error);
}

bool SqlRecords::failDb(text::Line& error) const
{
    return failWith(m_db.lastError(), error);
}

QString SqlRecords::now()
{
    return qs(isotime::now());
}

text::Line SqlRecords::usedUp(const std::string& sequence, uint64_t next)
{
    return Line(KRV_TEXT("keravon", "sequence %1 is used up: the next number %2 does not fit a word"),
                {Line(sequence), Line(std::to_string(next))});
}

bool RowReader::add(const QSqlQuery& q)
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

void RowReader::end()
{
    if (m_has)
        m_take(m_row);
    m_has = false;
}

void RowReader::read(const QSqlQuery& q, int64_t id)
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

} // namespace records
