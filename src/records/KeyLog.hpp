// The key log: one JSON line for every key a station handles, whatever its outcome (the command line's
// --log and the station window's). Each line is appended and written at once, so that a reader following
// the file sees every key as soon as it is done; a file it creates is readable by its owner only.
#pragma once

#include "provision/Station.hpp"

#include <nlohmann/json.hpp>

#include <QFile>

#include <string>

namespace records {

class KeyLog {
public:
    // No log for "". False, with the system's reason in `error`, when the file cannot be opened.
    bool open(const std::string& path, text::Line& error);
    // Appends `told` (toldJson) as one line; true when the whole line was written.
    bool write(const nlohmann::json& told);

private:
    QFile m_file;
};

// A key's result as a station tells it to its log and to its result command: the result's members with the
// time (UTC, to the millisecond), the station's name, and the person at it, the lot and the job's digest when
// the station has them.
nlohmann::json toldJson(nlohmann::json result, const provision::Job& job);

} // namespace records
