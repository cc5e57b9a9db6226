// Runs a command's function with standard output and error caught: the command's own lines are not the test's.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

// The function's exit code; what it wrote on standard error in `err`, and on standard output in `printed`, when
// given.
template <class F>
int quietly(F&& f, std::string* err = nullptr, std::string* printed = nullptr)
{
    std::ostringstream o;
    std::ostringstream e;
    std::streambuf* out = std::cout.rdbuf(o.rdbuf());
    std::streambuf* error = std::cerr.rdbuf(e.rdbuf());
    const int code = f();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(error);
    if (err)
        *err = e.str();
    if (printed)
        *printed = o.str();
    return code;
}
