// The record in an SQLite file.
#include "records/SqliteRecords.hpp"

#include <QFile>
#include <QSqlError>

namespace records {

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
bool SqliteRecords::prepareConnection(std::string& error)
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
bool SqliteRecords::beginWriting(std::optional<qlonglong>, std::string& error)
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("BEGIN IMMEDIATE")) || fail(q, error);
}

bool SqliteRecords::readyToJoin(std::string& error)
{
    if (stationsFile(error))
        return true;
    error = "the record " + m_shown + ": cannot open the file of its stations' locks, " + error;
    return false;
}

bool SqliteRecords::stationsFile(std::string& error)
{
    if (m_stations < 0 && !m_path.empty())
        m_stations = platform::openLockFile(m_path + "-stations", error);
    return m_stations >= 0;
}

// A run is alive while its process holds byte ID of the file beside the record.
std::optional<bool> SqliteRecords::runAlive(int64_t id, std::string& error)
{
    const bool held = platform::byteHeld(m_stations, id, error);
    if (!error.empty()) {
        error =
            "the record " + m_shown + ": cannot see whether station run " + std::to_string(id) + " is alive: " + error;
        return std::nullopt;
    }
    return held;
}

bool SqliteRecords::holdRun(int64_t id, std::string& error)
{
    if (platform::holdByte(m_stations, id, error))
        return true;
    error = "the record " + m_shown + ": cannot take the lock of station run " + std::to_string(id) +
            (error.empty() ? std::string(": another process holds it") : ": " + error);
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
std::optional<std::vector<std::string>> SqliteRecords::fileDamage(bool thorough, std::string& error)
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

void SqliteRecords::call(std::string& error, const std::function<void()>& body, Call)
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
bool SqliteRecords::stillAtItsPlace(std::string& error)
{
    if (m_path.empty())
        return true;
    const platform::FileIdentity file = platform::fileIdentity(m_path);
    const platform::FileIdentity wal = platform::fileIdentity(m_path + "-wal");
    if (!m_wal.exists && wal.exists && file == m_file)
        m_wal = wal; // the log is made with the first write
    if (file == m_file && (!m_wal.exists || wal == m_wal))
        return true;
    error = "the record " + m_shown + " was moved or replaced since it was opened (" +
            (file.exists ? std::string(file == m_file ? "its write-ahead log " + m_path + "-wal is not the one opened"
                                                      : "another file has its name now")
                         : "no file has its name now") +
            "); nothing more is written to it: open it again where it is";
    return false;
}

} // namespace records
