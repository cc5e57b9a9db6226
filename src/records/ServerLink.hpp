// The record's own calls on a PostgreSQL server's connection, besides Qt's driver: libpq as the driver has
// loaded it (a program that never opens a server's record never loads it), a message of several statements,
// a text as the server's literal, and the server's notices as Qt warnings.
#pragma once

#include <libpq-fe.h>

#include <QSqlDatabase>

#include <optional>
#include <string>
#include <vector>

namespace records::server {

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

const Libpq& libpq();

// The last answer to a message sent on the connection: its first row's values (nullopt for NULL), or the
// server's error and its SQLSTATE.
struct Answer {
    bool ok = false;
    std::vector<std::optional<std::string>> row;
    std::string error, state;
};

// Sends `sql` as one message (several statements, no parameters) and gives its last answer.
Answer sendMessage(PGconn* conn, const std::string& sql);

// `text` as a literal of the server's (quoted and escaped for the connection's encoding); nullopt for a text
// that cannot be one (a NUL in it).
std::optional<std::string> literalOf(PGconn* conn, const std::string& text);

// The server's connection under Qt's driver, or nullptr (not a server's).
PGconn* connectionOf(const QSqlDatabase& db);

// The server's notices ("WARNING: terminating connection due to immediate shutdown command") are Qt warnings
// like the driver's own, for the program's message handler to say or keep out of a JSON error; libpq would
// print them on stderr itself.
void noticesAsWarnings(const QSqlDatabase& db);

} // namespace records::server
