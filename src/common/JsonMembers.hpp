// Files read as JSON take only the members they know: a misspelt name is an error, not a silent default.
#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>

namespace jsonmembers {

// The first member of the object `j` whose name is not one of `names`, if any.
inline std::optional<std::string> unknown(const nlohmann::json& j, std::initializer_list<const char*> names)
{
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* n : names)
            known = known || it.key() == n;
        if (!known)
            return it.key();
    }
    return std::nullopt;
}

} // namespace jsonmembers
