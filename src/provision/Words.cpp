#include "provision/Words.hpp"
#include "text/Marked.hpp"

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

const std::vector<std::pair<const char*, const char*>>& germanLabels()
{
    static const std::vector<std::pair<const char*, const char*>> kGerman = {
        {KRV_TEXT("provision::Words", "issued"), "ausgegeben"},
        {KRV_TEXT("provision::Words", "issued, then programmed again"), "ausgegeben, dann neu programmiert"},
        {KRV_TEXT("provision::Words", "failed"), "fehlgeschlagen"},
        {KRV_TEXT("provision::Words", "refused"), "abgelehnt"},
        {KRV_TEXT("provision::Words", "interrupted"), "unterbrochen"},
        {KRV_TEXT("provision::Words", "stray"), "fehlgeleitet"},
        {KRV_TEXT("provision::Words", "started, not ended"), "begonnen, nicht beendet"},
        {KRV_TEXT("provision::Words", "dry run"), "Probelauf"},
        {KRV_TEXT("provision::Words", "record"), "Aufzeichnung"},
        {KRV_TEXT("provision::Words", "claim"), "Belegen der Seriennummer"},
        {KRV_TEXT("provision::Words", "while waiting for the record"), "beim Warten auf die Aufzeichnung"},
        {KRV_TEXT("provision::Words", "while the record was written"), "beim Schreiben der Aufzeichnung"},
        {KRV_TEXT("provision::Words", "the question"), "Rückfrage"},
        {KRV_TEXT("provision::Words", "recording the start"), "Aufzeichnen des Beginns"},
        {KRV_TEXT("provision::Words", "read memory"), "Speicher lesen"},
        {KRV_TEXT("provision::Words", "write memory"), "Speicher schreiben"},
        {KRV_TEXT("provision::Words", "write counters"), "Zähler schreiben"},
        {KRV_TEXT("provision::Words", "write key slots"), "Schlüsselplätze schreiben"},
        {KRV_TEXT("provision::Words", "write product ID"), "Produkt-ID schreiben"},
        {KRV_TEXT("provision::Words", "verify"), "prüfen"},
        {KRV_TEXT("provision::Words", "verify product ID"), "Produkt-ID prüfen"},
        {KRV_TEXT("provision::Words", "verify memory"), "Speicher prüfen"},
        {KRV_TEXT("provision::Words", "verify counters"), "Zähler prüfen"},
        {KRV_TEXT("provision::Words", "write key slot %1"), "Schlüsselplatz %1 schreiben"},
        {KRV_TEXT("provision::Words", "verify key slot %1"), "Schlüsselplatz %1 prüfen"},
        {KRV_TEXT("provision::Words", "removed during %1"), "entfernt beim Schritt %1"},
        {KRV_TEXT("provision::Words", "put back to program again"), "zum erneuten Programmieren wieder einstecken"},
        {KRV_TEXT("provision::Words", "set aside"), "beiseitelegen"},
        {KRV_TEXT("provision::Words", "set aside, check the profile"), "beiseitelegen, Profil prüfen"},
        {KRV_TEXT("provision::Words", "programmed already, goes on"), "schon programmiert, geht weiter"},
    };
    return kGerman;
}

Say inLanguage(int language)
{
    return inLanguage(language, germanLabels());
}

Say inLanguage(int language, const std::vector<std::pair<const char*, const char*>>& german)
{
    if (language != 1)
        return [](const char* english) { return std::string(english); };
    return [&german](const char* english) {
        for (const auto& [label, words] : german) {
            if (std::strcmp(label, english) == 0)
                return std::string(words);
        }
        return std::string(english);
    };
}

std::string resultLabel(const std::string& result, const Say& say)
{
    static const std::map<std::string_view, const char*> kResults = {
        {"issued", "issued"},
        {"reissued", "issued, then programmed again"},
        {"failed", "failed"},
        {"refused", "refused"},
        {"interrupted", "interrupted"},
        {"stray", "stray"},
        {"started", "started, not ended"},
        {"dry run", "dry run"},
    };
    return label(kResults, result, say);
}

std::string stepLabel(const std::string& step, const Say& say)
{
    static const std::map<std::string_view, const char*> kSteps = {
        {"record", "record"},
        {"claim", "claim"},
        {"while waiting for the record", "while waiting for the record"},
        {"while the record was written", "while the record was written"},
        {"the question", "the question"},
        {"recording the start", "recording the start"},
        {"read memory", "read memory"},
        {"write memory", "write memory"},
        {"write counters", "write counters"},
        {"write key slots", "write key slots"},
        {"write product ID", "write product ID"},
        {"verify", "verify"},
        {"verify product ID", "verify product ID"},
        {"verify memory", "verify memory"},
        {"verify counters", "verify counters"},
    };
    static constexpr std::string_view kRemoved = "removed during ";
    if (step.starts_with(kRemoved))
        return replaced(say("removed during %1"), stepLabel(step.substr(kRemoved.size()), say));
    // A slot's step: its words said, the slot's number kept.
    for (const char* pattern : {"write key slot %1", "verify key slot %1"}) {
        const std::string_view words(pattern, std::strlen(pattern) - 2);
        if (step.starts_with(words))
            return replaced(say(pattern), step.substr(words.size()));
    }
    return label(kSteps, step, say);
}

std::string adviceLabel(const std::string& advice, const Say& say)
{
    static const std::map<std::string_view, const char*> kAdvice = {
        {"put back", "put back to program again"},
        {"set aside", "set aside"},
        {"check profile", "set aside, check the profile"},
        {"goes on", "programmed already, goes on"},
    };
    return label(kAdvice, advice, say);
}

} // namespace provision
