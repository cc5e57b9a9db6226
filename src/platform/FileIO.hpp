// Reading and writing a whole file through a descriptor, as the image and key files need: retried on
// interruption, bounded in size, and failing with the system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fileio {

// Reads `fd` to its end into `text`, at most `limit` bytes; `tooLarge` tells when there was more. Returns
// the system's reason for a failed read, or "".
std::string readAll(int fd, std::size_t limit, std::string& text, bool& tooLarge);

// Writes all of `text` to `fd`. Returns the system's reason for a failed write, or "".
std::string writeAll(int fd, std::string_view text);

} // namespace fileio
