// The device library's file version, as the Properties page shows it: read from the file that the loader
// bound, without calling into the library.
#pragma once

#include <string>

// "1.15" for ".../libKrvW32.so.1.15"; "0.00" when the name carries no version.
std::string versionFromFileName(const std::string& path);

// The version of the file that holds `symbol` (any address inside a loaded library), or "0.00".
std::string fileVersionOfLoadedSymbol(const void* symbol);

// The version of the device library this program is bound to.
std::string deviceLibraryVersion();
