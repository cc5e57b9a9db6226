// Reading a JSON text so that nothing in it can throw past the reader: a syntax error gives its line, and a
// number too large for any value (1e400, a 400-digit integer) names the member it stands at, and so does a
// member given twice in one object (refused, never "the last one wins"). The files the tool reads (memory and
// counter images, backups, profiles) all come through here.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace jsontext {

struct Parsed {
    std::optional<nlohmann::json> value;
    std::string error; // "line 3: not valid JSON", "line 1: words[2] is a number out of every range"
};

Parsed parse(std::string_view text);

} // namespace jsontext
