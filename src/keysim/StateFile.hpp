// Where the simulated key lives between calls: one JSON file, read and written under a lock, replaced
// atomically so that a crash or a second process never sees half a state. The file holds key material and is
// created readable by its owner only.
#pragma once

#include "keysim/SimKey.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace keysim {

// What tells one version of a file or folder from the next: its volume and index (device and inode), size and
// times. Two equal stamps are the same file, unchanged.
struct FileStamp {
    uint64_t volume = 0;
    uint64_t index = 0;
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};

// A state file without a tray is format 1, one with a tray format 2; a program that knows only format 1
// refuses a tray rather than dropping it.
inline constexpr int kFormatVersion = 1;
inline constexpr int kTrayFormatVersion = 2;

// KRV_SIM_STATE when set, else $XDG_STATE_HOME/keravon/simulated-key.json, else ~/.local/state/keravon/...;
// with none of the three set there is no state path (no shared fallback): "" and `error` says what to set.
struct StateLocation {
    std::string path;
    bool isDefault = false; // the XDG location, whose folders the key may create
    std::string error;
};
StateLocation stateLocation();
std::string statePath();

// Creates the missing folders of a state path, mode 0700; only for the default location, never around a path
// that was given (a mistyped folder must not get a key of its own).
void createStateFolder(const std::string& statePath);

// How long a call waits for another process's lock before it answers 2 ("busy"): 3 s, or
// KRV_SIM_LOCK_TIMEOUT_MS.
int lockTimeoutMs();

struct LoadResult {
    std::optional<KeyState> state;
    std::string error; // what is wrong with the file, when state is empty
    bool missing = false;
};

LoadResult parseState(const std::string& text);
LoadResult loadState(const std::string& path);

// The file form; with `withKeys` false the key words are left out (each slot shows only whether it is set).
std::string toJson(const KeyState& state, bool withKeys = true);

// Writes the state to a nameless temporary file beside `path` (a named one where the filesystem has no
// O_TMPFILE), flushes it, names it and renames it over `path`. KRV_SIM_SYNC=0 skips the flushes, never the
// rename. Returns an error text or "".
std::string saveState(const std::string& path, const KeyState& state);

// Removes temporary files that a writer killed mid-save left beside `path`; call it under the lock.
void removeStaleTemporaries(const std::string& path);

// For tests that play a crash: called after the temporary file is flushed and before the rename.
void setBeforeRenameHook(std::function<void()> hook);

// Serialises processes that use the same state file for as long as it lives, by a lock on the state's folder
// (no lock file is created, so none can be planted, linked or removed). The folder must pass the checks
// OpenSSH makes for its own files: owned by the user, not writable by group or others; otherwise error()
// names it. After the lock is taken the path must still name the locked folder, else it is taken again.
// Waits at most lockTimeoutMs().
class StateLock {
public:
    explicit StateLock(const std::string& statePath);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    bool held() const { return m_handle != -1; }
    bool busy() const { return m_busy; }
    const std::string& error() const { return m_error; }
    // The locked folder as it was when the lock was taken; refreshFolder() asks again (a save changes its
    // times) and says whether it could.
    const FileStamp& folder() const { return m_folder; }
    bool refreshFolder();

private:
    std::intptr_t m_handle = -1; // the folder's descriptor; on Windows the lock file's handle
    std::string m_dir;           // the state's folder
    bool m_busy = false;
    std::string m_error;
    FileStamp m_folder;
};

// Runs `op` on the key under the lock: a missing file first becomes the default key; a file that cannot be
// read or parsed is left alone and the call answers 1; a lock held past lockTimeoutMs() answers 2; a changed
// key is saved before this returns. The parsed state is kept and reused while the file is unchanged.
// `latencyMs` receives the key's configured latency so that the caller can wait outside the lock.
int32_t transact(const std::string& path, const std::function<Outcome(KeyState&)>& op, uint32_t* latencyMs = nullptr);

} // namespace keysim
