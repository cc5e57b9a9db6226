#include "common/UserFolders.hpp"

#include <cstdlib>

namespace userfolders {

std::string base(Kind kind)
{
    const bool state = kind == Kind::State;
    if (const char* xdg = std::getenv(state ? "XDG_STATE_HOME" : "XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + (state ? "/.local/state" : "/.local/share");
    return {};
}

} // namespace userfolders
