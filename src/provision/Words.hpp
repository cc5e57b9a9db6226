// The line's words as a person reads them, in one place for every face (the station window, its Summary, the
// report): a key's result, the step it ended at and what the station advised. The record keeps the English
// words; these are their labels, said in a language by `Say`: the windows' catalogues (translations/*.ts,
// context "provision::Words", where every label marked with KRV_TEXT is found), or for the report, which
// links no toolkit, the German words kept here beside them (a test holds the two the same).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace provision {

// A label's English words (or their pattern, with %1 for a slot's number or a step) in a language.
using Say = std::function<std::string(const char* english)>;
// English (0) or German (1) by the words kept here.
Say inLanguage(int language);
// English (0) or German (1) by `german`, pairs of English and German words (which must outlive the Say).
Say inLanguage(int language, const std::vector<std::pair<const char*, const char*>>& german);
// Every label and pattern with its German words, as kept here.
const std::vector<std::pair<const char*, const char*>>& germanLabels();

// "issued", "failed", … as the record keeps them ("reissued", "stray", "started" too); a word it does not
// know is given as it is.
std::string resultLabel(const std::string& result, const Say& say);
// A step as the record keeps it ("write key slot 3", "removed during verify memory"), "" for none.
std::string stepLabel(const std::string& step, const Say& say);
// The station's advice for a key, as the record keeps it ("set aside").
std::string adviceLabel(const std::string& advice, const Say& say);

inline std::string resultLabel(const std::string& result, int language)
{
    return resultLabel(result, inLanguage(language));
}
inline std::string stepLabel(const std::string& step, int language)
{
    return stepLabel(step, inLanguage(language));
}
inline std::string adviceLabel(const std::string& advice, int language)
{
    return adviceLabel(advice, inLanguage(language));
}

} // namespace provision
