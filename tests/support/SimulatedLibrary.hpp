// The simulated key's library, bound once per test program as the programs bind it (by path, all nine
// operations resolved); the test fails at once when it cannot be bound.
#pragma once

#include "device/DeviceLibrary.hpp"

#include <QtGlobal>

#include <memory>

inline KeyDevice& simulatedLibrary()
{
    static const std::unique_ptr<DeviceLibrary> library = [] {
        std::string error;
        auto bound = DeviceLibrary::bind(simulatedLibraryPath(), error);
        if (!bound)
            qFatal("%s", error.c_str());
        return bound;
    }();
    return *library;
}
