// The device library's file version, as the Properties page shows it: read from the file that was bound,
// without calling into the library.
#pragma once

#include <string>

// "1.15" for ".../libKrvW32.so.1.15"; "0.00" when the name carries no version.
std::string versionFromFileName(const std::string& path);

#if defined(_WIN32)
// The FileVersion string of a file's version resource, or "0.00".
std::string fileVersionOfFile(const std::string& path);
#endif
