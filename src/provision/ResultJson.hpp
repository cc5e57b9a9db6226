// One key's result in the vocabulary every machine-read output shares (the command line's --json lines, the
// key log of the command line and of the station window): the same members for every result, and never a
// key word.
#pragma once

#include "provision/Station.hpp"

#include <nlohmann/json.hpp>

namespace provision {

nlohmann::json resultJson(const Result& r);

} // namespace provision
