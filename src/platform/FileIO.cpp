// The read and write loops.
#include "platform/FileIO.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace fileio {

std::string readAll(int fd, std::size_t limit, std::string& text, bool& tooLarge)
{
    // One byte more than allowed, so that filling it proves there was more: with a limit of 4, a
    // fifth byte sets tooLarge, while a file of exactly 4 does not.
    text.assign(limit + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            text.clear();
            return std::strerror(errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    tooLarge = done > limit;
    // Too long a text is cut to the limit, not dropped.
    text.resize(tooLarge ? limit : done);
    return {};
}

std::string writeAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is reported as a full disk, as retrying it could loop
        // forever.
        if (n <= 0)
            return std::strerror(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace fileio
