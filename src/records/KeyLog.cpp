#include "records/KeyLog.hpp"
#include "common/IsoTime.hpp"
#include "platform/Platform.hpp"

#include <unistd.h>

namespace records {

bool KeyLog::open(const std::string& path, text::Line& error)
{
    m_file.close();
    if (path.empty())
        return true;
    // Opened by the rules of -o: no link followed, no file of another user, a new one for the user alone.
    std::string reason;
    const int fd = platform::openForAppend(path, reason);
    if (fd < 0) {
        error = text::Line(KRV_TEXT("keravon", "cannot open the log: %1"), {text::Line(reason)});
        return false;
    }
    // Unbuffered: each line goes to the file in one write of its own, appended at the file's end.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        error = text::Line(KRV_TEXT("keravon", "cannot open the log %1: %2"),
                           {text::Line(path), text::Line(m_file.errorString().toStdString())});
        ::close(fd);
        return false;
    }
    return true;
}

nlohmann::json toldJson(nlohmann::json result, const provision::Job& job)
{
    result["time"] = isotime::now();
    result["station"] = job.stationName;
    for (const auto& [member, value] :
         {std::pair{"operator", &job.operatorName}, {"lot", &job.lot}, {"jobSha256", &job.jobSha256}}) {
        if (!value->empty())
            result[member] = *value;
    }
    return result;
}

bool KeyLog::write(const nlohmann::json& told)
{
    if (!m_file.isOpen())
        return true;
    const std::string line = told.dump() + "\n";
    return m_file.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size());
}

} // namespace records
