#include "provision/JobFile.hpp"

#include "common/JsonMembers.hpp"
#include "engine/JsonText.hpp"
#include "engine/Profile.hpp"
#include "engine/Sha256.hpp"
#include "platform/Platform.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json.hpp>

namespace provision {

using text::say;

namespace {

using nlohmann::json;

// The member `name` of `j` as a text into `value`; "" or what is wrong.
std::string textMember(const json& j, const char* name, bool required, std::string& value)
{
    if (!j.contains(name))
        return required ? say(KRV_TEXT("keravon", "'%1' is missing"), {name}) : std::string();
    if (!j[name].is_string() || j[name].get<std::string>().empty())
        return say(KRV_TEXT("keravon", "'%1' is not a text"), {name});
    value = j[name].get<std::string>();
    return {};
}

// The member `name` of `j` as a whole number from `least` to `most` into `value`; "" or what is wrong.
std::string numberMember(const json& j, const char* name, int least, int most, int& value)
{
    if (!j.contains(name))
        return {};
    if (!j[name].is_number_integer() || j[name].get<int64_t>() < least || j[name].get<int64_t>() > most)
        return say(KRV_TEXT("keravon", "'%1' is not a whole number from %2 to %3"),
                   {name, std::to_string(least), std::to_string(most)});
    value = static_cast<int>(j[name].get<int64_t>());
    return {};
}

std::string parseJob(const json& j, JobFile& job)
{
    if (!j.is_object())
        return say(KRV_TEXT("keravon", "not a job (a JSON object)"));
    if (const auto name = jsonmembers::unknown(j, {"format", "version", "profile", "records", "station", "lot", "count",
                                                   "stopAfterFailures", "minYield", "yieldOver"}))
        return say(KRV_TEXT("keravon", "'%1' is not a member of a job"), {*name});
    if (j.value("format", json()) != "keravon-job" || j.value("version", json()) != 1)
        return say(KRV_TEXT("keravon", "not a job of version 1 (\"format\": \"keravon-job\", \"version\": 1)"));
    for (const std::string& problem :
         {textMember(j, "profile", true, job.profile), textMember(j, "records", true, job.records),
          textMember(j, "station", false, job.station), textMember(j, "lot", false, job.lot),
          numberMember(j, "count", 1, 1000000, job.count),
          numberMember(j, "stopAfterFailures", 0, 1000000, job.alarms.failuresInARow),
          numberMember(j, "minYield", 0, 100, job.alarms.minYield),
          numberMember(j, "yieldOver", 1, 100000, job.alarms.yieldOver)}) {
        if (!problem.empty())
            return problem;
    }
    if (const std::string bad = lotProblem(job.lot); !bad.empty())
        return say(KRV_TEXT("keravon", "'lot' is not %1"), {bad});
    return {};
}

} // namespace

std::string readJobFile(const std::string& path, JobFile& job)
{
    constexpr size_t kMaxBytes = size_t{64} * 1024;
    std::string text;
    bool tooLarge = false;
    if (std::string error = platform::readFile(path, kMaxBytes, text, tooLarge, platform::Reader::Guarded);
        !error.empty())
        return error;
    if (tooLarge)
        return say(KRV_TEXT("keravon", "%1: larger than 64 KiB, not a job"), {path});
    const jsontext::Parsed parsed = jsontext::parse(text);
    if (!parsed.value)
        return say(KRV_TEXT("keravon", "%1: %2"), {path, parsed.error});
    JobFile read;
    if (const std::string problem = parseJob(*parsed.value, read); !problem.empty())
        return path + ": " + problem;
    read.path = path;
    read.sha256 = sha256::hex(text);
    read.profile = profile::besideFile(read.profile, path);
    if (read.records.rfind("postgresql:", 0) != 0)
        read.records = profile::besideFile(read.records, path);
    job = read;
    return {};
}

std::string lotProblem(const std::string& lot)
{
    return lineOfTextProblem(lot, "lot");
}

} // namespace provision
