// The POSIX forms (Linux).
#include "platform/FileIO.hpp"
#include "platform/Platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace platform {

std::tm utcTime(std::time_t at)
{
    std::tm t{};
    ::gmtime_r(&at, &t);
    return t;
}

std::tm localTime(std::time_t at)
{
    std::tm t{};
    ::localtime_r(&at, &t);
    return t;
}

// The fields are read as UTC, whatever time zone the process runs in. timegm also puts fields that
// are out of range in order within `t`, so 32 January becomes 1 February; that is why `t` is not
// const.
std::time_t utcSeconds(std::tm& t)
{
    return ::timegm(&t);
}

// An empty string means that the whole buffer was filled. On any other result part of it may hold
// random bytes and the rest is untouched, so the caller must not use it.
std::string randomBytes(void* out, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        // getrandom may hand over fewer bytes than asked for, so each round asks for the rest:
        // with a size of 1000 and 600 bytes from the first call, the next asks for 400 at offset
        // 600.
        const ssize_t n = ::getrandom(bytes + done, size - done, 0);
        // A signal that arrives before any byte was given is no failure; the same request is made
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::strerror(errno);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

void wipe(void* data, std::size_t size)
{
    ::explicit_bzero(data, size);
}

// The zero limit stops core files. Clearing the dumpable flag also stops a dump that the system
// pipes to a program, and keeps other unprivileged processes of the same user from attaching to
// this one.
void hardenProcess()
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

std::string readFile(const std::string& path, std::size_t limit, std::string& text, bool& tooLarge, Reader reader)
{
    const bool youOnly = reader == Reader::YouOnly;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (youOnly ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (youOnly && errno == ELOOP)
            return path + ": is a symbolic link; give the key file itself";
        return path + ": cannot be opened: " + std::strerror(errno);
    }
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "is not a regular file";
    else if (youOnly && st.st_uid != ::geteuid())
        problem = "is not owned by you";
    else if (youOnly && (st.st_mode & 077) != 0)
        problem = "may be read or changed by group or others; a key file must be yours alone (chmod 600 " + path + ")";
    else if (reader == Reader::Guarded && (st.st_mode & 022) != 0)
        problem = "may be changed by group or others; only its owner may change it (chmod go-w " + path + ")";
    if (problem.empty()) {
        if (const std::string reason = fileio::readAll(fd, limit, text, tooLarge); !reason.empty())
            problem = "cannot be read: " + reason;
    }
    ::close(fd);
    return problem.empty() ? problem : path + ": " + problem;
}

std::string writeNewPrivateFile(const std::string& path, std::string_view text)
{
    // O_EXCL makes the test for an existing file and the creation one step, so two callers cannot
    // both create it. The mode is given at creation, and a umask can only take bits away, so the
    // file is at no moment open to others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return path + ": exists already; a new key is never written over a file";
        return path + ": cannot be created: " + std::strerror(errno);
    }
    std::string error;
    if (const std::string reason = fileio::writeAll(fd, text); !reason.empty())
        error = path + ": cannot be written: " + reason;
    // Success is reported only after fsync, so that a key the caller relies on is not still
    // waiting in the page cache when the power fails.
    if (error.empty() && ::fsync(fd) != 0)
        error = path + ": cannot be flushed: " + std::strerror(errno);
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // error is kept, since it is nearer the cause.
    if (::close(fd) != 0 && error.empty())
        error = path + ": cannot be written: " + std::strerror(errno);
    if (!error.empty())
        ::unlink(path.c_str()); // nothing half written left behind
    return error;
}

namespace {

// Writes the text into what `path` names as it is: a device, a FIFO, or whatever a link leads to.
std::string writeInPlace(const std::string& path, std::string_view text)
{
    // Without O_CREAT, a link that leads nowhere is an error and its target is not created. The
    // open blocks as usual, so a FIFO waits here for its reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return path + ": cannot be written: " + std::strerror(errno);
    struct stat st {};
    std::string error;
    // Only a regular file, reached through a link, is emptied first; ftruncate would fail on a
    // device or a FIFO. If emptying fails, the write below is skipped.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
        error = path + ": cannot be written: " + std::strerror(errno);
    if (const std::string reason = error.empty() ? fileio::writeAll(fd, text) : std::string(); !reason.empty())
        error = path + ": cannot be written: " + reason;
    if (::close(fd) != 0 && error.empty())
        error = path + ": cannot be written: " + std::strerror(errno);
    return error;
}

} // namespace

std::string replaceFile(const std::string& path, std::string_view text)
{
    struct stat existing {};
    // lstat looks at a link itself, so a link goes to writeInPlace and its target gets the text.
    // With stat, the rename below would put a regular file where the link was.
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return path + ": cannot be written: it is a folder";
    if (exists && !S_ISREG(existing.st_mode))
        return writeInPlace(path, text);
    // The rename would leave a file owned by the caller in place of the other user's.
    if (exists && existing.st_uid != ::geteuid())
        return path + ": not replaced: the file belongs to another user";
    // The temporary file is created with the mode a new file gets (0666 less the umask), under a name no
    // other file has; it takes the old file's mode, and replaces `path` only once it is complete.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        uint32_t random = 0;
        if (!randomBytes(&random, sizeof random).empty())
            return path + ": cannot be written: no random name for the temporary file";
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", random);
        // The temporary name is `path` with a suffix, so it lies in the same folder and so on the
        // same file system, as rename requires. A random value of 0x1a2b gives ".00001a2b", nine
        // characters and the terminator.
        tmp = path + suffix;
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name already taken is worth another try; a missing folder or a full disk would
        // fail under any name.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return path + ": cannot be written: " + std::strerror(errno);
    std::string error;
    // fchmod is not subject to the umask, and 07777 drops the file type bits: 0100640 becomes
    // 0640. It comes before the write so that the text does not lie under a wider mode than the
    // old file had.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        error = path + ": cannot keep its mode: " + std::strerror(errno);
    if (const std::string reason = error.empty() ? fileio::writeAll(fd, text) : std::string(); !reason.empty())
        error = path + ": cannot be written: " + reason;
    // The data must be on disk before the rename; otherwise a crash could leave `path` naming an
    // empty or partial file.
    if (error.empty() && ::fsync(fd) != 0)
        error = path + ": cannot be written: " + std::strerror(errno);
    if (::close(fd) != 0 && error.empty())
        error = path + ": cannot be written: " + std::strerror(errno);
    // rename swaps the name in one step: a reader opening `path` gets the old file or the complete
    // new one.
    if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0)
        error = path + ": cannot be written: " + std::strerror(errno);
    if (!error.empty())
        ::unlink(tmp.c_str());
    return error;
}

// The caller owns the returned descriptor and gives it back with closeFile; -1 means that `error`
// says why. `error` must be empty on entry, since it is also what decides below whether the
// descriptor is kept.
int openForAppend(const std::string& path, std::string& error)
{
    // Without blocking, so that a FIFO in its place cannot hold the open; no link is followed.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = path + (errno == ELOOP ? ": not written: it is a link (give the file itself)"
                                       : ": cannot be written: " + std::string(std::strerror(errno)));
        return -1;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known && !S_ISREG(st.st_mode)) {
        error = path + ": not written: it is not a regular file";
    } else if (known && st.st_uid != ::geteuid()) {
        error = path + ": not written: the file belongs to another user";
    } else {
        // The flag was needed only for the open, so it is taken off the descriptor handed out. If
        // fstat failed, `flags` is -1 and errno still holds fstat's reason, which the message then
        // gives.
        const int flags = known ? ::fcntl(fd, F_GETFL) : -1;
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = path + ": cannot be written: " + std::strerror(errno);
    }
    if (!error.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void closeFile(int fd)
{
    ::close(fd);
}

std::string makePrivateFolders(const std::string& folder)
{
    struct stat st {};
    if (folder.empty() || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return {};
    const size_t slash = folder.find_last_of('/');
    // Parents come first: for "a/b/c" the calls go down to "a", then make "a", "a/b" and "a/b/c".
    // A slash at position 0 is the root, which is not made. Folders that exist already keep their
    // mode.
    if (slash != std::string::npos && slash > 0) {
        if (std::string failed = makePrivateFolders(folder.substr(0, slash)); !failed.empty())
            return failed;
    }
    // EEXIST is accepted because another process may have made the folder since the stat. It also
    // covers a trailing slash: for "a/b/" the inner call makes "a/b", and this mkdir then finds it
    // there.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return folder + ": cannot be made: " + std::strerror(errno);
    return {};
}

std::string whyNotWritable(const std::string& path, bool folder)
{
    // Making an entry in a folder needs search permission as well as write. access judges by the
    // real user ID, and its answer holds only for the moment it is given.
    if (::access(path.c_str(), folder ? W_OK | X_OK : W_OK) != 0)
        return std::strerror(errno);
    return {};
}

// stat follows links, so a link and its target have the same device and inode numbers and count as
// the same file.
FileIdentity fileIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void shutdownSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
}

int openLockFile(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        error = path + ": " + std::strerror(errno);
    return fd;
}

namespace {

struct flock byteLock(short type, std::int64_t n)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = static_cast<off_t>(n);
    l.l_len = 1;
    return l;
}

} // namespace

bool holdByte(int fd, std::int64_t n, std::string& error)
{
    struct flock l = byteLock(F_WRLCK, n);
    if (::fcntl(fd, F_OFD_SETLK, &l) == 0)
        return true;
    if (errno != EAGAIN && errno != EACCES)
        error = std::strerror(errno);
    return false;
}

bool byteHeld(int fd, std::int64_t n, std::string& error)
{
    struct flock l = byteLock(F_WRLCK, n);
    if (::fcntl(fd, F_OFD_GETLK, &l) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return l.l_type != F_UNLCK;
}

void closeLockFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool processExists(std::int64_t process)
{
    if (process <= 0 || process > INT32_MAX)
        return false;
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

std::string runCommand(const std::string& command, std::string_view input, int timeoutMs)
{
    int fds[2];
    // With close-on-exec the command does not inherit the pipe's own descriptors. If it kept the
    // write end, it would not see the end of its input. The copy dup2 makes on standard input
    // lacks the flag and survives exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::string("cannot be started: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::string("cannot be started: ") + std::strerror(errno);
    }
    // The command gets a process group of its own, so that a timeout can end its children too. Its
    // output goes to standard error, apart from the caller's own output. SIGPIPE is reset because
    // an ignored signal stays ignored across exec.
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec.
        ::setpgid(0, 0);
        ::dup2(fds[0], STDIN_FILENO);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    // A command that does not read its input must not end the caller with SIGPIPE: the signal is held for this
    // thread while writing, and one that came is taken away again.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    fileio::writeAll(fds[1], input); // a command that reads less is its own affair
    ::close(fds[1]);
    // A zero timeout takes a pending SIGPIPE without waiting. This must come before the old mask
    // is restored, or the signal would be delivered at that moment.
    const timespec none{0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    int status = 0;
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return std::string("cannot be waited for: ") + std::strerror(errno);
        // The negative number addresses the whole process group. The blocking waitpid then
        // collects the shell, so no zombie remains. The count goes in steps of 10, so a limit of
        // 25 is acted on at 30; the message gives whole seconds, 2500 as 2 s.
        if (waited >= timeoutMs) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "did not end within " + std::to_string(timeoutMs / 1000) + " s, and was ended";
        }
        const timespec tick{0, 10L * 1000 * 1000};
        ::nanosleep(&tick, nullptr);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "exit code " + std::to_string(WEXITSTATUS(status));
    return "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat makes a link count as existing even when its target is gone.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string whyNotOwnCode(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path + ": " + std::strerror(errno);
    std::string place(resolved);
    std::free(resolved);
    const uid_t me = ::geteuid();
    for (std::string at = place;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0)
            return at + ": " + std::strerror(errno);
        const bool folder = S_ISDIR(st.st_mode);
        if (st.st_uid != 0 && st.st_uid != me)
            return at + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        if ((st.st_mode & 022) != 0 && !(folder && (st.st_mode & S_ISVTX) != 0))
            return at + " may be written by " + ((st.st_mode & 002) != 0 ? "anyone" : "its group");
        if (at == "/")
            return {};
        const size_t slash = at.rfind('/');
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
}

void* loadedFunction(const char* library, const char* function)
{
    // RTLD_NOLOAD yields a handle only if the library is in the process already; nothing is loaded
    // here. The function returned is usable only as long as whoever loaded the library keeps it.
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* found = ::dlsym(handle, function);
    ::dlclose(handle); // the reference RTLD_NOLOAD took; the library stays as loaded as it was
    return found;
}

} // namespace platform
