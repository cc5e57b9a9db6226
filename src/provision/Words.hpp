// The line's words as a person reads them, in one place for every face (the station window, its Summary, the
// report): a key's result, the step it ended at and what the station advised. The record keeps the English
// words; these are their labels, said in a language by `Say`: the catalogues' (translations/*.ts, context
// "provision::Words", where every label marked with KRV_TEXT is found).
#pragma once

#include <functional>
#include <string>

namespace provision {

// A label's English words (or their pattern, with %1 for a slot's number or a step) in a language.
using Say = std::function<std::string(const char* english)>;
// The labels in the language spoken (text::speak), from the catalogues' context "provision::Words".
Say spokenLabels();

// "issued", "failed", … as the record keeps them ("reissued", "stray", "started" too); a word it does not
// know is given as it is.
std::string resultLabel(const std::string& result, const Say& say);
// A step as the record keeps it ("write key slot 3", "removed during verify memory"), "" for none.
std::string stepLabel(const std::string& step, const Say& say);
// The station's advice for a key, as the record keeps it ("set aside").
std::string adviceLabel(const std::string& advice, const Say& say);

} // namespace provision
