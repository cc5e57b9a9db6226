// Binding the device library at start: by name through the system loader (libKrvW32.so.1, KrvW32.dll on
// Windows) or from a given path, with all nine operations resolved before anything is called. The seam's
// production face calls the bound functions.
#pragma once

#include "device/KeyDevice.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The folder of the running program ("" when it cannot be told).
std::string programFolder();

// The name the system loader is asked for when no library is given.
std::string defaultLibraryName();

// A file of the program's own layout: the first of `places` (paths relative to the program's folder, which is
// found once) that exists, or "" when none does. One that another user could have put there or changed
// (platform::whyNotOwnCode) is not taken: "" then, and `error` says why.
std::string ownFile(const std::vector<std::string>& places, std::string& error);

// The entry `symbol` of a module of the program's own layout (the first of `places`, as ownFile finds it),
// loaded for the rest of the run; nullptr with `error` said: `what` names the module ("the record's module"),
// `program` the program it comes with.
void* ownModuleEntry(const std::vector<std::string>& places, const char* symbol, const std::string& what,
                     const std::string& program, std::string& error);

// The simulated key's library: in its private folder beside the installed program
// (PREFIX/lib/keravon-manager/simulated/), else where a program of the build tree finds it (keysim/ beside its
// own folder); empty when neither exists, or with `error` when the one found is not the program's own.
std::string simulatedLibraryPath(std::string& error);
std::string simulatedLibraryPath();

// Which library to bind: an explicit path (--library), else KRV_LIBRARY, else the simulated key when asked
// (--simulated), else the device library by name. `error` says why none can be chosen.
std::optional<std::string> chooseLibrary(const std::string& libraryOption, bool simulated, std::string& error);

class DeviceLibrary final : public KeyDevice {
public:
    // Loads `file` (a name for the loader or a path) and resolves the nine operations. On failure returns
    // nothing, calls nothing, and `error` names the file and what is missing.
    static std::unique_ptr<DeviceLibrary> bind(const std::string& file, std::string& error);
    ~DeviceLibrary() override;
    DeviceLibrary(const DeviceLibrary&) = delete;
    DeviceLibrary& operator=(const DeviceLibrary&) = delete;

    // The file the loader actually bound, as a path.
    const std::string& boundPath() const { return m_path; }
    std::string fileVersion() const override;
    bool simulated() const override { return m_simulated; }

    int32_t readProductId(uint32_t* productId) override;
    int32_t readConfig(uint32_t productId, int32_t selector, KeyConfig* config) override;
    int32_t readData(uint32_t productId, int32_t address, int32_t count, uint32_t* words) override;
    int32_t writeData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words) override;
    int32_t readCounter(uint32_t productId, int32_t counter, uint32_t* value) override;
    int32_t writeCounter(uint32_t productId, int32_t counter, uint32_t value) override;
    int32_t writeProductId(uint32_t productId, uint32_t newProductId) override;
    int32_t writeKey(uint32_t productId, int32_t slot, const uint32_t* key) override;
    int32_t cryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                      uint32_t* blocks) override;

    struct Functions;

private:
    DeviceLibrary() = default;
    void* m_handle = nullptr;
    std::string m_path;
    std::string m_file; // as it was asked for: a name for the loader, or a path
    bool m_simulated = false;
    std::unique_ptr<Functions> m_fn;
};
