// On Linux a shared library's version is part of its file name (libKrvW32.so.1.15); the loader binds the
// soname link, so the link is resolved to the real file first. On Windows it is the FileVersion string of
// the version resource.
#include "FileVersion.hpp"

#include "KrvW32.h"

#include <cctype>

#if defined(_WIN32)
#include <vector>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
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
std::string fileVersionOfLoadedSymbol(const void* symbol)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(symbol), &module))
        return kNoVersion;
    char path[MAX_PATH];
    if (!GetModuleFileNameA(module, path, MAX_PATH))
        return kNoVersion;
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
#else
std::string fileVersionOfLoadedSymbol(const void* symbol)
{
    Dl_info info{};
    if (!symbol || dladdr(symbol, &info) == 0 || !info.dli_fname)
        return kNoVersion;
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return versionFromFileName(info.dli_fname);
    return versionFromFileName(resolved);
}
#endif

std::string deviceLibraryVersion()
{
    return fileVersionOfLoadedSymbol(reinterpret_cast<const void*>(&KrvReadProductId));
}
