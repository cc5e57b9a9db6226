// Key files: a 128-bit key as four 32-bit words in a file that only its owner may read, as ssh demands of a
// private key. Key words never come from a command line and never appear in a message: errors name the file,
// the line and the word's place.
#pragma once

#include "engine/Engine.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace keyfile {

struct Read {
    std::optional<engine::Key> key;
    std::string error;
};

// Four words, decimal or 0x hexadecimal, separated by blanks or line ends; lines starting with # are
// comments. The window's generated key (four ten-digit words on the clipboard) is such a text.
Read parse(std::string_view text);

// Reads a key file: a regular file (no link followed), owned by the user, with no permission for group or
// others, at most 4 KiB.
Read readFile(const std::string& path);
// Reads a key from an open descriptor (standard input), at most 4 KiB.
Read readStream(int fd);

// A new random key from the system's CSPRNG (getrandom).
std::optional<engine::Key> generate(std::string& error);

// Writes `key` to a new file of mode 0600 (never over an existing file, never through a link) and flushes
// it; returns an error text or "".
std::string writeNewFile(const std::string& path, const engine::Key& key);

} // namespace keyfile
