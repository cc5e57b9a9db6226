// Items in a sentence, as the tool's messages list them: "a", "a and b", "a, b and c".
#pragma once

#include <string>
#include <vector>

namespace listing {

inline std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// A count with its noun, one or many: "1 block", "3 blocks".
inline std::string counted(size_t n, const std::string& one, const std::string& many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace listing
