#include "provision/Words.hpp"

#include <cstring>
#include <map>
#include <string_view>

namespace provision {

namespace {

using Pair = std::pair<const char*, const char*>;

std::string pick(const std::map<std::string_view, Pair>& table, const std::string& word, int language)
{
    const auto it = table.find(word);
    if (it == table.end())
        return word;
    return language == 1 ? it->second.second : it->second.first;
}

} // namespace

std::string resultLabel(const std::string& result, int language)
{
    static const std::map<std::string_view, Pair> kResults = {
        {"issued", {"issued", "ausgegeben"}},
        {"reissued", {"issued, then programmed again", "ausgegeben, dann neu programmiert"}},
        {"failed", {"failed", "fehlgeschlagen"}},
        {"refused", {"refused", "abgelehnt"}},
        {"interrupted", {"interrupted", "unterbrochen"}},
        {"stray", {"stray", "fehlgeleitet"}},
        {"started", {"started, not ended", "begonnen, nicht beendet"}},
        {"dry run", {"dry run", "Probelauf"}},
    };
    return pick(kResults, result, language);
}

std::string stepLabel(const std::string& step, int language)
{
    static const std::map<std::string_view, Pair> kSteps = {
        {"record", {"record", "Aufzeichnung"}},
        {"claim", {"claim", "Belegen der Seriennummer"}},
        {"while waiting for the record", {"while waiting for the record", "beim Warten auf die Aufzeichnung"}},
        {"while the record was written", {"while the record was written", "beim Schreiben der Aufzeichnung"}},
        {"the question", {"the question", "Rückfrage"}},
        {"recording the start", {"recording the start", "Aufzeichnen des Beginns"}},
        {"read memory", {"read memory", "Speicher lesen"}},
        {"write memory", {"write memory", "Speicher schreiben"}},
        {"write counters", {"write counters", "Zähler schreiben"}},
        {"write key slots", {"write key slots", "Schlüsselplätze schreiben"}},
        {"write product ID", {"write product ID", "Produkt-ID schreiben"}},
        {"verify", {"verify", "prüfen"}},
        {"verify product ID", {"verify product ID", "Produkt-ID prüfen"}},
        {"verify memory", {"verify memory", "Speicher prüfen"}},
        {"verify counters", {"verify counters", "Zähler prüfen"}},
    };
    static constexpr std::string_view kRemoved = "removed during ";
    if (step.starts_with(kRemoved)) {
        const std::string during = stepLabel(step.substr(kRemoved.size()), language);
        return language == 1 ? "entfernt beim Schritt " + during : std::string(kRemoved) + during;
    }
    // A slot's step: its words translated, the slot's number kept.
    for (const auto& [english, german] : {Pair{"write key slot ", "Schlüsselplatz %1 schreiben"},
                                          Pair{"verify key slot ", "Schlüsselplatz %1 prüfen"}}) {
        if (step.starts_with(english) && language == 1) {
            std::string text = german;
            return text.replace(text.find("%1"), 2, step.substr(std::strlen(english)));
        }
    }
    return pick(kSteps, step, language);
}

std::string adviceLabel(const std::string& advice, int language)
{
    static const std::map<std::string_view, Pair> kAdvice = {
        {"put back", {"put back to program again", "zum erneuten Programmieren wieder einstecken"}},
        {"set aside", {"set aside", "beiseitelegen"}},
        {"check profile", {"set aside, check the profile", "beiseitelegen, Profil prüfen"}},
        {"goes on", {"programmed already, goes on", "schon programmiert, geht weiter"}},
    };
    return pick(kAdvice, advice, language);
}

} // namespace provision
