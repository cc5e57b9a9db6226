// The record in an SQLite file.
#include "records/SqliteRecords.hpp"

#include <QFile>
#include <QSqlError>

namespace records {

using text::Line;

SqliteRecords::~SqliteRecords()
{
    close();
    platform::closeLockFile(m_stations); // after the record: the run is alive until its handle is gone
}

QString SqliteRecords::idColumn() const
{
    return QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqliteRecords::joinedColumn() const
{
    return QStringLiteral("TEXT");
}

// The record keeps a write-ahead log, flushed at every commit: as durable as the default journal, with one
// flush a transaction instead of two or three, and readers never wait for the station.
bool SqliteRecords::prepareConnection(text::Line& error)
{
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        QSqlQuery q(m_db);
        if (!q.exec(QLatin1String(sql)))
            return fail(q, error);
    }
    return true;
}

// The file's write lock is taken from the transaction's beginning: no other writer comes between what it reads
// and what it writes. One transaction writes the file at a time, so no lock of a serial's own is needed.
bool SqliteRecords::beginWriting(std::optional<qlonglong>, text::Line& error)
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("BEGIN IMMEDIATE")) || fail(q, error);
}

bool SqliteRecords::readyToJoin(text::Line& error)
{
    std::string why;
    if (stationsFile(why))
        return true;
    error = Line(KRV_TEXT("keravon", "the record %1: cannot open the file of its stations' locks, %2"),
                 {Line(m_shown), Line(why)});
    return false;
}

bool SqliteRecords::stationsFile(std::string& error)
{
    if (m_stations < 0 && !m_path.empty())
        m_stations = platform::openLockFile(m_path + "-stations", error);
    return m_stations >= 0;
}

// A run is alive while its process holds byte ID of the file beside the record.
std::optional<bool> SqliteRecords::runAlive(int64_t id, text::Line& error)
{
    std::string why;
    const bool held = platform::byteHeld(m_stations, id, why);
    if (!why.empty()) {
        error = Line(KRV_TEXT("keravon", "the record %1: cannot see whether station run %2 is alive: %3"),
                     {Line(m_shown), Line(std::to_string(id)), Line(why)});
        return std::nullopt;
    }
    return held;
}

bool SqliteRecords::holdRun(int64_t id, text::Line& error)
{
    std::string why;
    if (platform::holdByte(m_stations, id, why))
        return true;
    error = Line(why.empty() ? KRV_TEXT("keravon", "the record %1: cannot take the lock of station run %2: another "
                                                   "process holds it")
                             : KRV_TEXT("keravon", "the record %1: cannot take the lock of station run %2: %3"),
                 {Line(m_shown), Line(std::to_string(id)), Line(why)});
    return false;
}

QSqlQuery& SqliteRecords::holdersQuery(const Row& row)
{
    return run(Holders, {qs(row.profile), qlonglong{row.serial}});
}

bool SqliteRecords::holderAlive(const Row& holder, const std::vector<int64_t>&)
{
    std::string ignored; // a lock that cannot be asked about counts as held: the serial stays held
    return !stationsFile(ignored) || platform::byteHeld(m_stations, holder.instance, ignored) || !ignored.empty();
}

// SQLite's own check of every page (or, not thorough, of the pages without the indexes' contents).
std::optional<std::vector<std::string>> SqliteRecords::fileDamage(bool thorough, text::Line& error)
{
    std::vector<std::string> found;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(thorough ? "PRAGMA integrity_check" : "PRAGMA quick_check"))
        return failedCheck(q, error);
    while (q.next()) {
        if (const std::string line = q.value(0).toString().toStdString(); line != "ok")
            found.push_back(line);
    }
    if (q.lastError().isValid())
        return failedCheck(q, error);
    return found;
}

// SQLite's codes for a file that is not what it wrote: SQLITE_IOERR, SQLITE_CORRUPT, SQLITE_NOTADB (and their
// extended forms).
bool SqliteRecords::damagedFile(const QSqlError& e) const
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && (code == 10 || code == 11 || code == 26);
}

void SqliteRecords::call(text::Line& error, const std::function<void()>& body, Call)
{
    if (stillAtItsPlace(error))
        body();
}

void SqliteRecords::rememberPlace(const QString& path)
{
    m_path = QFile::encodeName(path).toStdString();
    m_file = platform::fileIdentity(m_path);
    m_wal = platform::fileIdentity(m_path + "-wal");
}

// A record moved away or replaced while a station runs would take rows that nobody finds again (the write-ahead
// log stays at the old name): every call first looks that the path still names the file opened.
bool SqliteRecords::stillAtItsPlace(text::Line& error)
{
    if (m_path.empty())
        return true;
    const platform::FileIdentity file = platform::fileIdentity(m_path);
    const platform::FileIdentity wal = platform::fileIdentity(m_path + "-wal");
    if (!m_wal.exists && wal.exists && file == m_file)
        m_wal = wal; // the log is made with the first write
    if (file == m_file && (!m_wal.exists || wal == m_wal))
        return true;
    const Line what =
        !file.exists     ? Line(KRV_TEXT("keravon", "no file has its name now"), {})
        : file == m_file ? Line(KRV_TEXT("keravon", "its write-ahead log %1-wal is not the one opened"), {Line(m_path)})
                         : Line(KRV_TEXT("keravon", "another file has its name now"), {});
    error = Line(KRV_TEXT("keravon", "the record %1 was moved or replaced since it was opened (%2); nothing more is "
                                     "written to it: open it again where it is"),
                 {Line(m_shown), what});
    return false;
}

} // namespace records
