// The record's tables, made and brought up to date, and the record's own check of its rules.
#include "records/SqlRecords.hpp"

#include <QSqlError>
#include <QSqlRecord>

namespace records {

namespace {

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

} // namespace

bool SqlRecords::hasRecord() const
{
    return m_db.tables().contains(QStringLiteral("issued_keys"));
}

bool SqlRecords::hasColumn(const char* name) const
{
    return m_db.record(QStringLiteral("issued_keys")).contains(QLatin1String(name));
}

// Creates what is missing of the tables and indexes; a record made before drawn numbers had a table of
// their own gets it, filled from its rows, and the indexes (run once by the record's owner).
bool SqlRecords::createSchema(text::Line& error)
{
    const QString id = idColumn();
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
            joinedColumn() + ")",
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
    if (!prepareConnection(error))
        return false;
    // A record that has every table needs no change, and a station that may only read and write rows
    // (not own the tables) can use it.
    const QStringList present = m_db.tables();
    if (present.contains("issued_keys") && present.contains("sequences") && present.contains("drawn_numbers") &&
        present.contains("stations") && hasColumn("operator_name") && hasColumn("detail") && hasColumn("advice") &&
        hasColumn("instance") && hasColumn("lot") && hasColumn("job_sha256"))
        return true;
    if (!m_db.transaction())
        return failDb(error);
    if (!execAll(schemaLock(), error))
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
bool SqlRecords::execAll(const QStringList& statements, text::Line& error)
{
    for (const QString& sql : statements) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            return fail(q, error);
    }
    return true;
}

bool SqlRecords::rollbackOnly()
{
    m_db.rollback();
    return false;
}

// A record made before drawn numbers had a table of their own: the table gets every row's numbers.
bool SqlRecords::backfillDrawnNumbers(text::Line& error)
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

std::optional<std::vector<std::string>> SqlRecords::damage(bool thorough, text::Line& error)
{
    return guarded(
        error, [&] { return damageNow(thorough, error); }, Call::Reads);
}

// The back end's own check of its file, then the record's rules that a hand-made change could break: each
// number drawn belongs to a row, no key is issued twice for a profile.
std::optional<std::vector<std::string>> SqlRecords::damageNow(bool thorough, text::Line& error)
{
    std::optional<std::vector<std::string>> found = fileDamage(thorough, error);
    if (!found || !found->empty())
        return found;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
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
            found->push_back(std::to_string(n) + what);
        q.finish();
    }
    return found;
}

std::optional<std::vector<std::string>> SqlRecords::failedCheck(const QSqlQuery& q, text::Line& error)
{
    // A file that cannot even be checked is damaged all the same: what was said is the finding.
    if (damagedFile(q.lastError()))
        return std::vector<std::string>{q.lastError().text().simplified().toStdString()};
    fail(q, error);
    return std::nullopt;
}

} // namespace records
