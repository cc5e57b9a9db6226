#include "common/UserFolders.hpp"

#include <cstdlib>

namespace userfolders {

std::string base(Kind kind)
{
#if defined(_WIN32)
    // Windows keeps both in the user's own local application data (%LOCALAPPDATA%).
    (void)kind;
    const char* local = std::getenv("LOCALAPPDATA");
    return local && *local ? std::string(local) : std::string();
#else
    const bool state = kind == Kind::State;
    if (const char* xdg = std::getenv(state ? "XDG_STATE_HOME" : "XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + (state ? "/.local/state" : "/.local/share");
    return {};
#endif
}

} // namespace userfolders
