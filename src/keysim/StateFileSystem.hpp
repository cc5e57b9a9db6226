// The system's part of the state file, with a POSIX form (StateFilePosix.cpp) and a Win32 form
// (StateFileWin32.cpp): paths, the read with its checks, the atomic replacement, leftovers of a killed writer.
// The lock is StateLock (StateFile.hpp), implemented beside these.
#pragma once

#include "keysim/StateFile.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace keysim::statefs {

std::string directoryOf(const std::string& path);
std::string baseName(const std::string& path);

// Creates `dir` and its missing parents for the user alone.
void makeDirectories(const std::string& dir);

struct Read {
    std::string text;
    std::string error; // what is wrong with the file, when there is no text
    bool missing = false;
    FileStamp stamp;
};

// Reads the state file without hanging on a FIFO or a device: a regular file of the user's, at most `limit`
// bytes; a file others may read is tightened to the user alone first.
Read readState(const std::string& path, std::size_t limit);

// The stamp of what `path` names now; false when nothing does.
bool stampOf(const std::string& path, FileStamp& stamp);

// Writes `text` beside `path` and renames it over `path`, flushed unless `sync` is false; `beforeRename`
// (when set) runs between the two. Returns an error text or "".
std::string replaceState(const std::string& path, const std::string& text, bool sync,
                         const std::function<void()>& beforeRename);

// Removes the temporary files a writer killed mid-save left beside `path`.
void removeTemporaries(const std::string& path);

} // namespace keysim::statefs
