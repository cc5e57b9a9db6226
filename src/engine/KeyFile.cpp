// Reading, generating and writing key files.
#include "engine/KeyFile.hpp"

#include "engine/FileIO.hpp"
#include "engine/ProcessGuard.hpp"
#include "numbers/NumberFormat.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyfile {

namespace {

constexpr size_t kMaxBytes = 4096;

Read readAll(int fd, const std::string& name)
{
    std::string text;
    bool tooLarge = false;
    if (const std::string reason = fileio::readAll(fd, kMaxBytes, text, tooLarge); !reason.empty())
        return {std::nullopt, name + ": cannot be read: " + reason};
    if (tooLarge) {
        processguard::wipe(text.data(), text.size());
        return {std::nullopt, name + ": larger than 4 KiB, not a key file"};
    }
    Read r = parse(text);
    processguard::wipe(text.data(), text.size()); // the key's text does not outlive the parse
    if (!r.key)
        r.error = name + ": " + r.error;
    return r;
}

} // namespace

Read parse(std::string_view text)
{
    engine::Key key{};
    size_t words = 0;
    size_t line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '\n')
                ++end;
            if (words == 4)
                return {std::nullopt, "line " + std::to_string(line) + ": more than four words"};
            const auto value = numbers::scanValue(text.substr(i, end - i), 0xFFFFFFFFull);
            if (!value)
                return {std::nullopt, "line " + std::to_string(line) + ": word " + std::to_string(words + 1) +
                                          " is not a whole number from 0 to 4294967295"};
            key[words++] = static_cast<uint32_t>(*value);
            i = end;
        }
    }
    if (words != 4)
        return {std::nullopt, "holds " + std::to_string(words) + " words, a key is four"};
    return {key, {}};
}

Read readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ELOOP)
            return {std::nullopt, path + ": is a symbolic link; give the key file itself"};
        return {std::nullopt, path + ": cannot be opened: " + std::strerror(errno)};
    }
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "is not a regular file";
    else if (st.st_uid != ::geteuid())
        problem = "is not owned by you";
    else if ((st.st_mode & 077) != 0)
        problem = "may be read or changed by group or others; a key file must be yours alone (chmod 600 " + path + ")";
    if (!problem.empty()) {
        ::close(fd);
        return {std::nullopt, path + ": " + problem};
    }
    Read r = readAll(fd, path);
    ::close(fd);
    return r;
}

Read readStream(int fd)
{
    return readAll(fd, "standard input");
}

std::optional<engine::Key> generate(std::string& error)
{
    engine::Key key{};
    auto* bytes = reinterpret_cast<unsigned char*>(key.data());
    size_t done = 0;
    while (done < sizeof key) {
        const ssize_t n = ::getrandom(bytes + done, sizeof key - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::string("the system's random numbers cannot be read: ") + std::strerror(errno);
            return std::nullopt;
        }
        done += static_cast<size_t>(n);
    }
    return key;
}

std::string writeNewFile(const std::string& path, const engine::Key& key)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return path + ": exists already; a new key is never written over a file";
        return path + ": cannot be created: " + std::strerror(errno);
    }
    std::string text = "# Keravon key: four 32-bit words. Keep this file to yourself (mode 0600).\n";
    for (size_t i = 0; i < key.size(); ++i)
        text += numbers::formatNumber(key[i], numbers::kTenDigits) + (i + 1 < key.size() ? " " : "\n");
    std::string error;
    if (const std::string reason = fileio::writeAll(fd, text); !reason.empty())
        error = path + ": cannot be written: " + reason;
    if (error.empty() && ::fsync(fd) != 0)
        error = path + ": cannot be flushed: " + std::strerror(errno);
    processguard::wipe(text.data(), text.size());
    if (::close(fd) != 0 && error.empty())
        error = path + ": cannot be written: " + std::strerror(errno);
    if (!error.empty())
        ::unlink(path.c_str()); // no half key left behind
    return error;
}

} // namespace keyfile
