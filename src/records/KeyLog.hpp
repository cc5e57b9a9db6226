// The key log: one JSON line for every key a station handles, whatever its outcome (the command line's
// --log and the station window's). Each line is appended and written at once, so that a reader following
// the file sees every key as soon as it is done; a file it creates is readable by its owner only.
#pragma once

#include <nlohmann/json.hpp>

#include <QFile>

#include <string>

namespace records {

class KeyLog {
public:
    // No log for "". False, with the system's reason in `error`, when the file cannot be opened.
    bool open(const std::string& path, std::string& error);
    // Appends `object` with the time (UTC) and the station's name; true when the whole line was written.
    bool write(nlohmann::json object, const std::string& station, const std::string& operatorName);

private:
    QFile m_file;
};

} // namespace records
