// Opening the record of issued keys: an SQLite file or a PostgreSQL server, each its own back end.
#include "records/Records.hpp"
#include "common/UserFolders.hpp"
#include "platform/Platform.hpp"
#include "records/PostgresRecords.hpp"
#include "records/SqliteRecords.hpp"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace records {

using text::Line;

namespace {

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

bool serverOptions(const QUrl& url, QString& options, int& statementMs, int& backWithinS, text::Line& error)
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
            error = Line(KRV_TEXT("keravon", "the record's address: '%1' is not a connection option this tool passes "
                                             "on with that value (numbers: reconnect_within, connect_timeout, "
                                             "statement_timeout, keepalives_idle, keepalives_interval, "
                                             "keepalives_count, tcp_user_timeout; texts: sslmode, sslrootcert, "
                                             "sslcert, sslkey, sslcrl, application_name, target_session_attrs, "
                                             "service, passfile, gssencmode, channel_binding)"),
                         {Line(key.toStdString())});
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

// Why an SQLite record cannot be written where it is, or nothing: SQLite keeps its write-ahead log beside the
// record, so the folder must take new files as well.
Line whyNotWritable(const QString& place)
{
    const std::string file = QFile::encodeName(place).toStdString();
    const std::string folder = QFile::encodeName(QFileInfo(place).absolutePath()).toStdString();
    if (const std::string why = platform::whyNotWritable(file, false); !why.empty())
        return Line(KRV_TEXT("keravon", "the file cannot be written (%1)"), {Line(why)});
    if (const std::string why = platform::whyNotWritable(folder, true); !why.empty())
        return Line(KRV_TEXT("keravon", "its folder %1 cannot be written (%2), and SQLite keeps the record's "
                                        "write-ahead log beside it"),
                    {Line(folder), Line(why)});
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
bool createFile(const QString& place, text::Line& error)
{
    if (const std::string failed =
            platform::makePrivateFolders(QFile::encodeName(QFileInfo(place).absolutePath()).toStdString());
        !failed.empty()) {
        error = Line(KRV_TEXT("keravon", "cannot make the record's folder %1"), {Line(failed)});
        return false;
    }
    if (const std::string failed = platform::writeNewPrivateFile(QFile::encodeName(place).toStdString(), {});
        !failed.empty()) {
        error = Line(KRV_TEXT("keravon", "cannot create the record %1"), {Line(failed)});
        return false;
    }
    return true;
}

// A server's address as the connection takes it; false, and why, for one that must not be used.
bool serverSettings(const QString& place, QString& options, int& statementMs, int& backWithinS, text::Line& error)
{
    if (!QUrl(place).password().isEmpty()) {
        // Every user of the machine can read a command line (ps, /proc): the password is not taken from it.
        error = Line(KRV_TEXT("keravon", "the record's address holds a password, which every user of this machine "
                                         "could read while the station runs; give it through PGPASSWORD, a password "
                                         "file (~/.pgpass or PGPASSFILE, mode 0600) or a service entry "
                                         "(?service=NAME), and leave it out of the address"),
                     {});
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
    std::string shown;
    Line hint;
    // Why an SQLite record cannot be used where it is, said in place of the driver's own words.
    Line unwritable() const { return postgres ? Line() : whyNotWritable(place); }
};

// The connection named `name`, opened; nullptr with why not (the address may hold a password: it is not
// repeated).
std::unique_ptr<SqlRecords> connect(const QString& name, const Place& at, const QString& options, int statementMs,
                                    int backWithinS, std::function<bool()> stopAsked, text::Line& error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(at.postgres ? "QPSQL" : "QSQLITE", name);
    if (!db.isValid()) {
        error = Line(
            KRV_TEXT("keravon", "the record needs Qt's %1 driver (Debian %2)"),
            {Line(at.postgres ? "PostgreSQL" : "SQLite"), Line(at.postgres ? "libqt6sql6-psql" : "libqt6sql6-sqlite")});
        return nullptr;
    }
    point(db, at.place, at.postgres, options);
    if (!db.open()) {
        Line why = at.unwritable();
        error = Line(KRV_TEXT("keravon", "the record %1 cannot be opened: %2"),
                     {Line(at.shown), why.empty() ? Line(db.lastError().text().simplified().toStdString()) : why});
        return nullptr;
    }
    if (!at.postgres)
        return std::make_unique<SqliteRecords>(db, at.shown);
    // A call waits for the server's own statement limit and a little more, never for ever.
    return std::make_unique<PostgresRecords>(db, at.shown, std::chrono::milliseconds(statementMs + 2000),
                                             std::chrono::seconds(backWithinS), std::move(stopAsked));
}

// Whether the open connection holds a record (or, when it may, now does); false with why not.
bool usable(SqlRecords& records, const Place& at, Open mode, text::Line& error)
{
    if (mode == Open::Existing && !records.hasRecord()) {
        const Line why = at.unwritable();
        error = why.empty()
                    ? Line(KRV_TEXT("keravon", "%1 is not a record of issued keys%2"), {Line(at.shown), at.hint})
                    : Line(KRV_TEXT("keravon", "the record %1 cannot be used: %2"), {Line(at.shown), why});
        return false;
    }
    if (!records.createSchema(error)) {
        const Line why = at.unwritable();
        error = Line(KRV_TEXT("keravon", "%1: %2"), {Line(at.shown), why.empty() ? error : why});
        return false;
    }
    return true;
}

} // namespace

QString newConnectionName()
{
    // Stations open their records from threads of their own at once.
    static std::atomic<int> opened{0};
    return QStringLiteral("keravon-records-%1").arg(++opened);
}

std::unique_ptr<Records> open(const std::string& where, Open mode, text::Line& error, std::function<bool()> stopAsked)
{
    const QString name = newConnectionName();
    Place at;
    at.place = QString::fromStdString(where.empty() ? defaultLocation() : where);
    at.postgres = isServerAddress(at.place.toStdString());
    at.shown = shownLocation(where);
    at.hint = where.empty()
                  ? Line(KRV_TEXT("keravon", " (keravon records init creates it, in the default place)"), {})
                  : Line(KRV_TEXT("keravon", " (keravon records init --records %1 creates it)"), {Line(at.shown)});
    if (!at.postgres && at.place.isEmpty()) {
        error = Line(KRV_TEXT("keravon", "no record file: give --records, or set XDG_DATA_HOME or HOME"), {});
        return nullptr;
    }
    if (!at.postgres && !QFileInfo::exists(at.place)) {
        if (mode == Open::Existing) {
            error = Line(KRV_TEXT("keravon", "there is no record at %1%2"), {Line(at.shown), at.hint});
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
    std::unique_ptr<SqlRecords> records =
        connect(name, at, options, statementMs, backWithinS, std::move(stopAsked), error);
    if (!records) {
        QSqlDatabase::removeDatabase(name); // no handle of it is left
        return nullptr;
    }
    if (!usable(*records, at, mode, error))
        return nullptr;
    if (!at.postgres)
        static_cast<SqliteRecords&>(*records).rememberPlace(at.place);
    return records;
}

std::unique_ptr<Records> openForStation(const std::string& where, Open mode, const std::string& station,
                                        text::Line& error, Join& joined, std::function<bool()> stopAsked)
{
    joined = Join::Failed;
    std::unique_ptr<Records> record = open(where, mode, error, std::move(stopAsked));
    if (!record)
        return nullptr;
    const std::optional<std::vector<std::string>> found = record->damage(false, error);
    if (!found)
        return nullptr;
    if (!found->empty()) {
        error = Line(KRV_TEXT("keravon", "%1; no number is drawn from it"), {damageText(*record, *found)});
        return nullptr;
    }
    if ((joined = record->joinAsStation(station, error)) != Join::Joined)
        return nullptr;
    return record;
}

text::Line damageText(const Records& record, const std::vector<std::string>& found)
{
    constexpr size_t kShown = 5;
    std::string lines; // what the database's own check says, as it says it
    for (size_t i = 0; i < found.size() && i < kShown; ++i)
        lines += (i ? "; " : "") + found[i];
    Line text(KRV_TEXT("keravon", "the record %1 is damaged: %2"), {Line(record.where()), Line(lines)});
    if (found.size() > kShown)
        text += Line(KRV_TEXT("keravon", "; and %1 more"), {Line(std::to_string(found.size() - kShown))});
    return text;
}

std::string stationName(const std::string& given)
{
    return given.empty() ? QSysInfo::machineHostName().toStdString() : given;
}

} // namespace records
