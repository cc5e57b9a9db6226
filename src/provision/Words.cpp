#include "provision/Words.hpp"
#include "text/Marked.hpp"
#include "text/Speech.hpp"

#include <cstring>
#include <map>
#include <string_view>

namespace provision {

namespace {

std::string replaced(std::string pattern, const std::string& with)
{
    if (const size_t at = pattern.find("%1"); at != std::string::npos)
        pattern.replace(at, 2, with);
    return pattern;
}

std::string label(const std::map<std::string_view, const char*>& table, const std::string& word, const Say& say)
{
    const auto it = table.find(word);
    return it == table.end() ? word : say(it->second);
}

} // namespace

Say spokenLabels()
{
    return [](const char* english) { return text::said("provision::Words", english); };
}

std::string resultLabel(const std::string& result, const Say& say)
{
    static const std::map<std::string_view, const char*> kResults = {
        {"issued", KRV_TEXT("provision::Words", "issued")},
        {"reissued", KRV_TEXT("provision::Words", "issued, then programmed again")},
        {"failed", KRV_TEXT("provision::Words", "failed")},
        {"refused", KRV_TEXT("provision::Words", "refused")},
        {"interrupted", KRV_TEXT("provision::Words", "interrupted")},
        {"stray", KRV_TEXT("provision::Words", "stray")},
        {"started", KRV_TEXT("provision::Words", "started, not ended")},
        {"dry run", KRV_TEXT("provision::Words", "dry run")},
    };
    return label(kResults, result, say);
}

std::string stepLabel(const std::string& step, const Say& say)
{
    static const std::map<std::string_view, const char*> kSteps = {
        {"record", KRV_TEXT("provision::Words", "record")},
        {"claim", KRV_TEXT("provision::Words", "claim")},
        {"while waiting for the record", KRV_TEXT("provision::Words", "while waiting for the record")},
        {"while the record was written", KRV_TEXT("provision::Words", "while the record was written")},
        {"the question", KRV_TEXT("provision::Words", "the question")},
        {"recording the start", KRV_TEXT("provision::Words", "recording the start")},
        {"read memory", KRV_TEXT("provision::Words", "read memory")},
        {"write memory", KRV_TEXT("provision::Words", "write memory")},
        {"write counters", KRV_TEXT("provision::Words", "write counters")},
        {"write key slots", KRV_TEXT("provision::Words", "write key slots")},
        {"write product ID", KRV_TEXT("provision::Words", "write product ID")},
        {"verify", KRV_TEXT("provision::Words", "verify")},
        {"verify product ID", KRV_TEXT("provision::Words", "verify product ID")},
        {"verify memory", KRV_TEXT("provision::Words", "verify memory")},
        {"verify counters", KRV_TEXT("provision::Words", "verify counters")},
    };
    static constexpr std::string_view kRemoved = "removed during ";
    if (step.starts_with(kRemoved))
        return replaced(say(KRV_TEXT("provision::Words", "removed during %1")),
                        stepLabel(step.substr(kRemoved.size()), say));
    // A slot's step: its words said, the slot's number kept.
    for (const char* pattern :
         {KRV_TEXT("provision::Words", "write key slot %1"), KRV_TEXT("provision::Words", "verify key slot %1")}) {
        const std::string_view words(pattern, std::strlen(pattern) - 2);
        if (step.starts_with(words))
            return replaced(say(pattern), step.substr(words.size()));
    }
    return label(kSteps, step, say);
}

std::string adviceLabel(const std::string& advice, const Say& say)
{
    static const std::map<std::string_view, const char*> kAdvice = {
        {"put back", KRV_TEXT("provision::Words", "put back to program again")},
        {"set aside", KRV_TEXT("provision::Words", "set aside")},
        {"check profile", KRV_TEXT("provision::Words", "set aside, check the profile")},
        {"goes on", KRV_TEXT("provision::Words", "programmed already, goes on")},
    };
    return label(kAdvice, advice, say);
}

} // namespace provision
