// Where a user's own files of a kind live, by the XDG base-directory rule, for the simulated key's state and
// the record of issued keys alike.
#pragma once

#include <string>

namespace userfolders {

enum class Kind {
    State, // $XDG_STATE_HOME, else ~/.local/state
    Data,  // $XDG_DATA_HOME, else ~/.local/share
};

// The base folder for `kind`; an XDG variable counts only as an absolute path. Empty when neither the
// variable nor HOME is set. On Windows both kinds are %LOCALAPPDATA%.
std::string base(Kind kind);

} // namespace userfolders
