// The record's own calls on a PostgreSQL server's connection.
#include "records/ServerLink.hpp"
#include "platform/Platform.hpp"

#include <QSqlDriver>
#include <QString>
#include <QVariant>

namespace records::server {

namespace {

template <class F>
void look(F& f, const char* name)
{
    f = reinterpret_cast<F>(platform::loadedFunction("libpq.so.5", name));
}

} // namespace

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

// The driver names the handle's type as libpq declares it.
PGconn* connectionOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn* const*>(handle.constData());
    return nullptr;
}

void noticesAsWarnings(const QSqlDatabase& db)
{
    if (PGconn* conn = connectionOf(db); conn && libpq().setNoticeProcessor) {
        libpq().setNoticeProcessor(
            conn, [](void*, const char* message) { qWarning("%s", QByteArray(message).trimmed().constData()); },
            nullptr);
    }
}

} // namespace records::server
