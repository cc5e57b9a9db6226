// Where the simulated key lives between calls: one JSON file, read and written under a lock, replaced
// atomically so that a crash or a second process never sees half a state. The file holds key material and is
// created readable by its owner only.
#pragma once

#include "SimKey.hpp"

#include <functional>
#include <optional>
#include <string>

namespace keysim {

inline constexpr int kFormatVersion = 1;

// KRV_SIM_STATE when set, else $XDG_STATE_HOME/keravon/simulated-key.json, else ~/.local/state/keravon/...
std::string statePath();

struct LoadResult {
    std::optional<KeyState> state;
    std::string error; // what is wrong with the file, when state is empty
    bool missing = false;
};

LoadResult parseState(const std::string& text);
LoadResult loadState(const std::string& path);

// The file form; with `withKeys` false the key words are left out (each slot shows only whether it is set).
std::string toJson(const KeyState& state, bool withKeys = true);

// Writes a temporary file beside `path`, flushes it and renames it over `path`. Returns an error text or "".
std::string saveState(const std::string& path, const KeyState& state);

// For tests that play a crash: called after the temporary file is flushed and before the rename.
void setBeforeRenameHook(std::function<void()> hook);

// Serialises processes that use the same state file for as long as it lives.
class StateLock {
public:
    explicit StateLock(const std::string& statePath);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Runs `op` on the key under the lock: a missing file first becomes the default key; a file that cannot be
// read or parsed is left alone and the call answers 1; a changed key is saved before this returns.
// `latencyMs` receives the key's configured latency so that the caller can wait outside the lock.
int32_t transact(const std::string& path, const std::function<Outcome(KeyState&)>& op, uint32_t* latencyMs = nullptr);

} // namespace keysim
