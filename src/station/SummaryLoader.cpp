// Finds and loads the Summary module (SummaryModule.hpp) the first time it is asked for.
#include "station/SummaryModule.hpp"

#include "device/DeviceLibrary.hpp"

namespace station {

const SummaryModule* loadSummaryModule(std::string& error)
{
    static const SummaryModule* loaded = nullptr;
    if (!loaded) {
        using Entry = const SummaryModule* (*)();
        const auto entry = reinterpret_cast<Entry>(
            ownModuleEntry({KRV_SUMMARY_MODULE_RELATIVE, KRV_SUMMARY_MODULE_BUILT}, "keravonSummaryModule",
                           "the Summary's module", "keravon-station", error));
        loaded = entry ? entry() : nullptr;
    }
    return loaded;
}

} // namespace station
