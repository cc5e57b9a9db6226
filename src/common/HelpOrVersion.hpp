// A window program asked only for its help or its version answers without a display, as command-line tools
// do: it looks at its arguments before it makes its application object.
#pragma once

#include <string>

namespace helporversion {

inline bool asked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "--help-all" || arg == "--version" || arg == "-v")
            return true;
    }
    return false;
}

} // namespace helporversion
