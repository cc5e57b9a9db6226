// The record of issued keys through Qt SQL: an SQLite file, or a PostgreSQL database shared by several
// stations (postgresql://user:password@host:port/database). The database itself keeps an issued serial
// unique per profile and each drawn number unique per sequence (constraints, transactions), so stations need
// not trust each other. A record is created only when asked (`records init`, `provision --new-record`): a
// mistyped path is an error, never a second record whose sequences start again.
#pragma once

#include "provision/Record.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace records {

enum class Open { Existing, CreateIfMissing };

// Opens the record at `where`: a file path, a postgresql:// address, or "" for the default file. A server's
// address may carry connect_timeout (s), statement_timeout (ms) and keepalives_idle, keepalives_interval (s)
// and keepalives_count as query items. A call on a server waits at most its statement timeout and two
// seconds more, and `stopAsked` (Ctrl+C) ends a wait within a tenth of a second.
std::unique_ptr<provision::Records> open(const std::string& where, Open mode, text::Line& error,
                                         std::function<bool()> stopAsked = {});

// Opens the record for a run of the station `station` that draws numbers from it and issues keys into it: a
// record that SQLite finds damaged is refused, and so is one that cannot be checked; the run joins the record
// as a station (`joined`: refused while a live run has the name).
std::unique_ptr<provision::Records> openForStation(const std::string& where, Open mode, const std::string& station,
                                                   text::Line& error, provision::Join& joined,
                                                   std::function<bool()> stopAsked = {});

// "damaged: …" lines as one sentence.
text::Line damageText(const provision::Records& record, const std::vector<std::string>& found);

// The default record file: $XDG_DATA_HOME/keravon/records.sqlite, else ~/.local/share/keravon/records.sqlite.
std::string defaultLocation();

// `where` as a person may be shown it: a path, or a server address without its password.
std::string shownLocation(const std::string& where);

// True for a server's address (postgresql://… or postgres://…), false for a file.
bool isServerAddress(const std::string& where);

// The station a row names: the name given, else the host's.
std::string stationName(const std::string& given);

} // namespace records
