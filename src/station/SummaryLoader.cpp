// Finds and loads the Summary module (SummaryModule.hpp) the first time it is asked for.
#include "station/SummaryModule.hpp"

#include "device/DeviceLibrary.hpp"

#include <dlfcn.h>

namespace station {

const SummaryModule* loadSummaryModule(std::string& error)
{
    static const SummaryModule* loaded = nullptr;
    if (loaded)
        return loaded;
    // Only from the program's own layout, installed or as built: never from a path compiled in, nor one that
    // another user could have put there.
    const std::string file = ownFile({KRV_SUMMARY_MODULE_RELATIVE, KRV_SUMMARY_MODULE_BUILT}, error);
    if (file.empty()) {
        if (error.empty())
            error = "the Summary's module is not installed beside this program (" KRV_SUMMARY_MODULE_RELATIVE ")";
        error += " (it comes with keravon-station; reinstall the package)";
        return nullptr;
    }
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = const SummaryModule* (*)();
    const auto entry = handle ? reinterpret_cast<Entry>(::dlsym(handle, "keravonSummaryModule")) : nullptr;
    if (!entry) {
        const char* why = ::dlerror();
        error = "the Summary's module " + file + " cannot be loaded" + (why ? std::string(": ") + why : "") +
                " (it comes with keravon-station; reinstall the package)";
        return nullptr;
    }
    loaded = entry();
    return loaded;
}

} // namespace station
