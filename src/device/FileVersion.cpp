// On Linux a shared library's version is part of its file name (libKrvW32.so.1.15); the binding resolves the
// soname link to the real file first. On Windows it is the FileVersion string of the version resource.
#include "device/FileVersion.hpp"

#include <cctype>

#if defined(_WIN32)
#include <vector>
#include <windows.h>
#endif

namespace {
const char* const kNoVersion = "0.00";
}

std::string versionFromFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto so = name.find(".so.");
    if (so == std::string::npos)
        return kNoVersion;
    const std::string version = name.substr(so + 4);
    bool digitSeen = false;
    for (const char c : version) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digitSeen = true;
        else if (c != '.')
            return kNoVersion;
    }
    return digitSeen && version.front() != '.' && version.back() != '.' ? version : kNoVersion;
}

#if defined(_WIN32)
std::string fileVersionOfFile(const std::string& file)
{
    const char* path = file.c_str();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return kNoVersion;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path, 0, size, block.data()))
        return kNoVersion;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&value),
                        &length) ||
        !value)
        return kNoVersion;
    return std::string(value);
}
#endif
