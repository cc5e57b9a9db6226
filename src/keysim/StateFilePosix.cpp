// The state file on POSIX systems: read with its checks, replaced atomically, locked through its folder.
#include "keysim/StateFileSystem.hpp"
#include "platform/FileIO.hpp"
#include "platform/WaitInTurn.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keysim {

namespace {

FileStamp stampOf(const struct stat& st)
{
    const auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            ns(st.st_mtim), ns(st.st_ctim)};
}

} // namespace

namespace statefs {

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void makeDirectories(const std::string& dir)
{
    if (dir.empty() || dir == "." || dir == "/")
        return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0)
        return;
    makeDirectories(directoryOf(dir));
    ::mkdir(dir.c_str(), 0700);
}

bool stampOf(const std::string& path, FileStamp& stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    stamp = keysim::stampOf(st);
    return true;
}

Read readState(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return {{}, "no such file", true, {}};
        return {{}, std::string("cannot be read: ") + std::strerror(errno), false, {}};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const std::string err = std::strerror(errno);
        ::close(fd);
        return {{}, "cannot be read: " + err, false, {}};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {{}, S_ISDIR(st.st_mode) ? "is a folder, not a state file" : "is not a regular file", false, {}};
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        return {{}, "is not owned by you", false, {}};
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) == 0)
        ::fstat(fd, &st);
    if (static_cast<size_t>(st.st_size) > limit) {
        ::close(fd);
        return {{}, "is larger than 1 MiB", false, {}};
    }
    std::string text;
    text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    for (;;) {
        if (done == text.size())
            text.resize(std::min(text.size() * 2, limit + 1));
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string err = std::strerror(errno);
            ::close(fd);
            return {{}, "cannot be read: " + err, false, {}};
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        if (done > limit) {
            ::close(fd);
            return {{}, "is larger than 1 MiB", false, {}};
        }
    }
    ::close(fd);
    text.resize(done);
    return {std::move(text), {}, false, keysim::stampOf(st)};
}

std::string replaceState(const std::string& path, const std::string& text, bool sync,
                         const std::function<void()>& beforeRename)
{
    const std::string dir = directoryOf(path);
    std::string tmp = path + ".tmpXXXXXX";
    // A nameless file first: a writer killed before the rename leaves no copy of the keys behind.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool nameless = fd >= 0;
    if (!nameless) {
        fd = ::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600
        if (fd < 0)
            return "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    }
    const auto abandon = [&](const std::string& what, const std::string& reason) {
        ::close(fd);
        if (!nameless)
            ::unlink(tmp.c_str());
        return what + " beside " + path + ": " + reason;
    };
    if (const std::string err = fileio::writeAll(fd, text); !err.empty())
        return abandon("cannot write the state", err);
    if (sync && ::fsync(fd) != 0)
        return abandon("cannot flush the state", std::strerror(errno));
    if (nameless) {
        // Named only now, complete. Savers hold the folder's lock, so a name from the process ID is free
        // unless a killed writer left it behind; then the next number is taken.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        bool named = false;
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            const std::string number = std::to_string(1000000 + (::getpid() + attempt) % 1000000);
            tmp = path + ".tmp" + number.substr(1); // six digits, as removeStaleTemporaries expects
            named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!named && errno != EEXIST)
                break;
        }
        if (!named)
            return abandon("cannot name the state file", std::strerror(errno));
    }
    if (::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return "cannot flush the state beside " + path;
    }
    if (beforeRename)
        beforeRename();
    // Swapping the two names, then removing the old state, is as atomic as a rename over it, and spares
    // ext4 the flush it starts when a rename replaces a file (most of a fast-mode save). A crash between the
    // two steps leaves the old state under the temporary name, which the next call removes.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(tmp.c_str());
    } else if (::rename(tmp.c_str(), path.c_str()) != 0) { // no file to swap with, or a filesystem without it
        const std::string err = std::strerror(errno);
        ::unlink(tmp.c_str());
        return "cannot replace " + path + ": " + err;
    }
    if (sync) {
        if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return {};
}

void removeTemporaries(const std::string& path)
{
    const std::string dir = directoryOf(path);
    const std::string prefix = baseName(path) + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

} // namespace statefs

namespace {

// Keeps this code mapped for as long as the process lives: a waiting thread may still be blocked in it
// when the program unloads the library.
void pinLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&pinLibrary), &info) && info.dli_fname)
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    });
}

// Who holds the folder's lock: each holder writes its process and the lock's generation into a small file
// in the folder once it has the lock, so that a waiter can tell a queue that moves (a new holder each turn)
// from one holder that keeps it. The folder is the user's own and no other may write into it.
constexpr const char* kHolderFile = ".keravon-sim-holder";

struct Holder {
    uint64_t generation = 0;
    int64_t process = 0;
    bool operator==(const Holder&) const = default;
};

Holder readHolder(int dirFd)
{
    Holder h;
    const int fd = ::openat(dirFd, kHolderFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return h;
    if (::pread(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h))
        h = Holder{};
    ::close(fd);
    return h;
}

// The new holder's record, written under the lock. A folder that takes no writes keeps no record; waiters then
// judge by the time they waited alone.
void writeHolder(int dirFd)
{
    const int fd = ::openat(dirFd, kHolderFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    Holder h;
    if (::pread(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h))
        h = Holder{};
    h.generation += 1;
    h.process = ::getpid();
    if (::pwrite(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h))
        (void)!::ftruncate(fd, 0); // a torn record reads as none
    ::close(fd);
}

// Takes the exclusive lock on `fd`, waiting in the kernel in turn (platform::waitInTurn) on a second descriptor
// of the same open file, so that a lock taken there is the caller's. A caller never takes the lock past those
// already waiting (a writer that just let go would take it straight back, again and again): it always joins the
// queue. It gives up only when one holder has kept the lock for `bound` while it waited: the wait starts anew
// each time the holder's record names another generation. Returns 0 when taken, EWOULDBLOCK when given up, else
// the system's error.
int lockInTurn(int fd, std::chrono::milliseconds bound, int64_t& holder)
{
    const int same = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (same < 0)
        return errno;
    pinLibrary();
    Holder seen = readHolder(fd);
    auto since = std::chrono::steady_clock::now();
    const std::optional<int> taken = platform::waitInTurn<int>(
        [same] {
            int result = 0;
            while (::flock(same, LOCK_EX) != 0 && (result = errno) == EINTR)
                result = 0;
            if (result != 0)
                ::close(same);
            return result;
        },
        [same](int result) {
            if (result == 0) {
                ::flock(same, LOCK_UN); // the caller gave up: the lock goes to the next one at once
                ::close(same);
            }
        },
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (const Holder h = readHolder(fd); !(h == seen)) {
                seen = h;
                since = now;
                return true;
            }
            return now - since < bound;
        },
        std::clamp(bound / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(50)));
    if (!taken) {
        holder = seen.process;
        return EWOULDBLOCK;
    }
    if (*taken == 0)
        ::close(same); // the lock stays with the caller's descriptor of the same open file
    return *taken;
}

} // namespace

StateLock::StateLock(const std::string& path)
{
    // The lock is taken on the state's folder itself: unlike a lock file beside the state, a folder that
    // holds the state cannot be removed or replaced by a planted file or link while it is locked.
    const std::string& dir = m_dir = statefs::directoryOf(path);
    const std::chrono::milliseconds bound(lockTimeoutMs());
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            m_error = "cannot open the folder " + dir + ": " + std::strerror(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
            m_error = "the folder " + dir +
                      (st.st_uid != ::geteuid() ? " is not owned by you" : " is writable by group or others");
            ::close(fd);
            return;
        }
        int64_t holder = 0;
        if (const int failed = lockInTurn(fd, bound, holder); failed != 0) {
            m_busy = failed == EWOULDBLOCK;
            m_error = m_busy ? "the folder " + dir + " is locked by another process" +
                                   (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                                   ", which has kept it for " + std::to_string(bound.count()) + " ms"
                             : "cannot lock the folder " + dir + ": " + std::strerror(failed);
            ::close(fd);
            return;
        }
        writeHolder(fd);
        // The lock counts only if the path still names the folder locked; one moved away is taken anew.
        struct stat now {}; // taken under the lock, it tells the cache whether the folder changed
        if (::stat(dir.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            m_handle = fd;
            m_folder = stampOf(now);
            return;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) {
            m_busy = true;
            m_error = "the folder " + dir + " keeps being replaced";
            return;
        }
    }
}

bool StateLock::refreshFolder()
{
    struct stat st {};
    if (m_handle < 0 || ::fstat(static_cast<int>(m_handle), &st) != 0)
        return false;
    m_folder = stampOf(st);
    return true;
}

StateLock::~StateLock()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle)); // closing drops the lock
}

} // namespace keysim
