// The device library, loaded at run time so that a missing library or function is a message, not a loader
// error before main, and so that the library version shown is that of the file actually bound.
#include "device/DeviceLibrary.hpp"

#include "device/FileVersion.hpp"
#include "platform/Platform.hpp"

#include <cstdlib>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#endif

// Loads a device library at run time, looks up its nine functions by name and forwards each key
// operation to the pointer found. chooseLibrary settles on a name or path, and bind opens it and
// returns an object only when every pointer is set, so the forwarding methods call through m_fn
// without a check. The object owns the library handle and unloads it when destroyed; the pointers
// must not be called after that. The platform differences in loading and lookup sit in a few
// helpers with the same signatures on both sides.
struct DeviceLibrary::Functions {
    decltype(&KrvReadProductId) readProductId = nullptr;
    decltype(&KrvReadConfig) readConfig = nullptr;
    decltype(&KrvReadData) readData = nullptr;
    decltype(&KrvWriteData) writeData = nullptr;
    decltype(&KrvReadCounter) readCounter = nullptr;
    decltype(&KrvWriteCounter) writeCounter = nullptr;
    decltype(&KrvWriteProductId) writeProductId = nullptr;
    decltype(&KrvWriteKey) writeKey = nullptr;
    decltype(&KrvCryptLock) cryptLock = nullptr;
};

namespace {

// The simulated key marks itself with one extra symbol; a device library has no reason to export it.
const char* const kSimulatedMarker = "KrvSimulatedKey";

#if defined(_WIN32)
void* openLibrary(const std::string& file, std::string& error)
{
    HMODULE module = LoadLibraryA(file.c_str());
    if (!module)
        error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}
void* symbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}
std::string loadedPath(void* handle, const std::string& file)
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(handle), path, MAX_PATH);
    // A path too long for the buffer is cut and reported as MAX_PATH characters, so that length
    // counts as a failure and the name asked for is returned instead.
    return n > 0 && n < MAX_PATH ? std::string(path, n) : file;
}
std::string ownFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::filesystem::path(std::string(path, n)).parent_path().string() : std::string();
}
#else
void* openLibrary(const std::string& file, std::string& error)
{
    // RTLD_NOW makes an unresolved function fail here, where it becomes a message, and not at its
    // first call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which a std::string must not be built from.
        const char* reason = dlerror();
        error = reason ? reason : "cannot be loaded";
    }
    return handle;
}
void* symbol(void* handle, const char* name)
{
    // Looked up in the library's own scope: a library preloaded in front of it is not asked.
    return dlsym(handle, name);
}
void closeLibrary(void* handle)
{
    dlclose(handle);
}
std::string loadedPath(void* handle, const std::string& file)
{
    link_map* map = nullptr;
    // The link map holds the path the loader found, even when only a bare name was asked for.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return map->l_name;
    return file;
}
std::string ownFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}
#endif

#if defined(_WIN32)
// The bytes of arguments a stdcall function takes off the stack, as its decorated name states them.
template <class R, class... A>
constexpr int argumentBytes(R(KRV_CALL*)(A...))
{
    // Each argument takes a multiple of 4 bytes: a 1-byte one counts (1 + 3) / 4 * 4 = 4, and the
    // four 4-byte ones of KrvReadData in a 32-bit build make 16.
    return (0 + ... + static_cast<int>((sizeof(A) + 3) / 4 * 4));
}
#endif

// Sets `target` to the function called `name`, or to null. `missing` keeps the first name not
// found, so bind can run through all its lookups and test once at the end.
template <class F>
bool resolve(void* handle, const char* name, F& target, std::string& missing)
{
    target = reinterpret_cast<F>(symbol(handle, name));
#if defined(_WIN32)
    // A key maker's DLL may export the stdcall names decorated instead: _KrvReadData@16 as Microsoft's
    // compiler writes them, KrvReadData@16 as MinGW's does.
    const std::string bytes = "@" + std::to_string(argumentBytes(F{}));
    // The decorated names are tried only while the plain one, or the one before, has found
    // nothing.
    for (const std::string& decorated : {"_" + std::string(name) + bytes, std::string(name) + bytes}) {
        if (!target)
            target = reinterpret_cast<F>(symbol(handle, decorated.c_str()));
    }
#endif
    if (!target && missing.empty())
        missing = name;
    return target != nullptr;
}

} // namespace

std::string programFolder()
{
    return ownFolder();
}

std::string defaultLibraryName()
{
#if defined(_WIN32)
    return "KrvW32.dll";
#else
    return "libKrvW32.so.1";
#endif
}

std::string ownFile(const std::vector<std::string>& places, std::string& error)
{
    error.clear();
    static const std::string kFolder = ownFolder(); // resolved once: the program does not move while it runs
    if (kFolder.empty())
        return {};
    std::error_code ec;
    for (const std::string& relative : places) {
        const std::filesystem::path file = std::filesystem::path(kFolder) / relative;
        if (!std::filesystem::exists(file, ec))
            continue;
        if (const std::string why = platform::whyNotOwnCode(file.string()); !why.empty()) {
            error = file.string() + " is not loaded: " + why;
            return {};
        }
        return file.string();
    }
    return {};
}

void* ownModuleEntry(const std::vector<std::string>& places, const char* symbol, const std::string& what,
                     const std::string& program, std::string& error)
{
    // Only from the program's own layout, installed or as built: never from a path compiled in, nor one that
    // another user could have put there.
    const std::string reinstall = " (it comes with " + program + "; reinstall the package)";
    const std::string file = ownFile(places, error);
    if (file.empty()) {
        if (error.empty())
            error = what + " is not installed beside this program (" + places.front() + ")";
        error += reinstall;
        return nullptr;
    }
#ifdef _WIN32
    HMODULE handle = ::LoadLibraryA(file.c_str());
    void* entry = handle ? reinterpret_cast<void*>(::GetProcAddress(handle, symbol)) : nullptr;
    const std::string why = entry ? std::string() : "error " + std::to_string(::GetLastError());
#else
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? ::dlsym(handle, symbol) : nullptr;
    const char* said = entry ? nullptr : ::dlerror();
    const std::string why = said ? said : "";
#endif
    if (!entry)
        error = what + " " + file + " cannot be loaded" + (why.empty() ? "" : ": " + why) + reinstall;
    return entry;
}

std::string simulatedLibraryPath()
{
    std::string ignored;
    return simulatedLibraryPath(ignored);
}

std::string simulatedLibraryPath(std::string& error)
{
    const std::string name = defaultLibraryName();
    return ownFile({std::string(KRV_SIMULATED_RELATIVE) + "/" + name, std::string(KRV_SIMULATED_BUILT) + "/" + name},
                   error);
}

std::optional<std::string> chooseLibrary(const std::string& libraryOption, bool simulated, std::string& error)
{
    if (!libraryOption.empty())
        return libraryOption;
    if (const char* env = std::getenv("KRV_LIBRARY"); env && *env)
        return std::string(env);
    if (simulated) {
        std::string path = simulatedLibraryPath(error);
        if (path.empty()) {
            if (error.empty())
                error = "the simulated key is not installed beside this program (" KRV_SIMULATED_RELATIVE ")";
            return std::nullopt;
        }
        return path;
    }
    return defaultLibraryName();
}

// Until the object exists nothing owns the handle, so a failure after loading has to close it by
// hand.
std::unique_ptr<DeviceLibrary> DeviceLibrary::bind(const std::string& file, std::string& error)
{
    std::string reason;
    void* handle = openLibrary(file, reason);
    if (!handle) {
        error = "The device library " + file + " cannot be loaded: " + reason +
                ". Install the key maker's library, or name it with --library PATH or KRV_LIBRARY; to try the "
                "tool without a key, use the simulated key: --simulated, or \"Simulated key\" in the program's "
                "menu entry (right-click it).";
        return nullptr;
    }
    auto fn = std::make_unique<Functions>();
    std::string missing;
    resolve(handle, "KrvReadProductId", fn->readProductId, missing);
    resolve(handle, "KrvReadConfig", fn->readConfig, missing);
    resolve(handle, "KrvReadData", fn->readData, missing);
    resolve(handle, "KrvWriteData", fn->writeData, missing);
    resolve(handle, "KrvReadCounter", fn->readCounter, missing);
    resolve(handle, "KrvWriteCounter", fn->writeCounter, missing);
    resolve(handle, "KrvWriteProductId", fn->writeProductId, missing);
    resolve(handle, "KrvWriteKey", fn->writeKey, missing);
    resolve(handle, "KrvCryptLock", fn->cryptLock, missing);
    // Asked while the handle is still open, since the error below needs the path after the library
    // is closed.
    const std::string path = loadedPath(handle, file);
    if (!missing.empty()) {
        closeLibrary(handle);
        error = "The device library " + path + " has no function " + missing + ".";
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<DeviceLibrary> library(new DeviceLibrary);
    library->m_handle = handle;
    library->m_path = path;
    library->m_file = file;
    // The marker is only looked up, never called or read; its presence alone decides.
    library->m_simulated = symbol(handle, kSimulatedMarker) != nullptr;
    library->m_fn = std::move(fn);
    return library;
}

// m_fn is freed after this body, which is harmless as it holds plain pointers and calls nothing.
DeviceLibrary::~DeviceLibrary()
{
    if (m_handle)
        closeLibrary(m_handle);
}

std::string DeviceLibrary::fileVersion() const
{
#if defined(_WIN32)
    // The file as it was named: by name alone the system's search order finds it, as it found the DLL.
    return fileVersionOfFile(m_file);
#else
    std::error_code ec;
    // Follows the links to the real file: libKrvW32.so.1 leading to libKrvW32.so.1.15 gives
    // "1.15". If that fails, the bound path's own name is used, which would give "1".
    const auto real = std::filesystem::canonical(m_path, ec);
    return versionFromFileName(ec ? m_path : real.string());
#endif
}

// Like the other operations below, this hands back the library's code unchanged, so callers must
// check for 0 before they use an output.
int32_t DeviceLibrary::readProductId(uint32_t* productId)
{
    return m_fn->readProductId(productId);
}

int32_t DeviceLibrary::readConfig(uint32_t productId, int32_t selector, KeyConfig* config)
{
    return m_fn->readConfig(productId, selector, config);
}

int32_t DeviceLibrary::readData(uint32_t productId, int32_t address, int32_t count, uint32_t* words)
{
    return m_fn->readData(productId, address, count, words);
}

int32_t DeviceLibrary::writeData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words)
{
    return m_fn->writeData(productId, address, count, words);
}

int32_t DeviceLibrary::readCounter(uint32_t productId, int32_t counter, uint32_t* value)
{
    return m_fn->readCounter(productId, counter, value);
}

int32_t DeviceLibrary::writeCounter(uint32_t productId, int32_t counter, uint32_t value)
{
    return m_fn->writeCounter(productId, counter, value);
}

// No product ID is kept in this object, so after a success the caller must pass the new one
// itself.
int32_t DeviceLibrary::writeProductId(uint32_t productId, uint32_t newProductId)
{
    return m_fn->writeProductId(productId, newProductId);
}

int32_t DeviceLibrary::writeKey(uint32_t productId, int32_t slot, const uint32_t* key)
{
    return m_fn->writeKey(productId, slot, key);
}

// `blocks` is overwritten with the result and must hold two words for each block: 3 blocks take 6
// words.
int32_t DeviceLibrary::cryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                                 uint32_t* blocks)
{
    return m_fn->cryptLock(productId, slot, direction, blockCount, blocks);
}
