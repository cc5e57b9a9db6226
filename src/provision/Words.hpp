// The line's words as a person reads them, in one place for every face (the station window, its Summary, the
// report): a key's result, the step it ended at and what the station advised, in English (0) or German (1).
// The record keeps the English words; these are their labels.
#pragma once

#include <string>

namespace provision {

// "issued", "failed", … as the record keeps them ("reissued", "stray", "started" too); a word it does not
// know is given as it is.
std::string resultLabel(const std::string& result, int language);
// A step as the record keeps it ("write key slot 3", "removed during verify memory"), "" for none.
std::string stepLabel(const std::string& step, int language);
// The station's advice for a key, as the record keeps it ("set aside").
std::string adviceLabel(const std::string& advice, int language);

} // namespace provision
