#include "records/KeyLog.hpp"

#include <QDateTime>

namespace records {

bool KeyLog::open(const std::string& path, std::string& error)
{
    m_file.close();
    if (path.empty())
        return true;
    m_file.setFileName(QString::fromStdString(path));
    // Unbuffered: each line goes to the file in one write of its own, appended at the file's end.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = "cannot open the log " + path + ": " + m_file.errorString().toStdString();
        return false;
    }
    return true;
}

bool KeyLog::write(nlohmann::json object, const std::string& station)
{
    if (!m_file.isOpen())
        return true;
    object["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    object["station"] = station;
    const std::string line = object.dump() + "\n";
    return m_file.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size());
}

} // namespace records
