// The state file on Windows: read with its checks, replaced atomically with MoveFileExW, locked with
// LockFileEx on a lock file beside it, waited for in the kernel.
#include "keysim/StateFileSystem.hpp"
#include "platform/WaitInTurn.hpp"
#include "platform/Win32Helpers.hpp"

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

namespace keysim {

namespace {

using platform::win32::Handle;
using platform::win32::lastError;
using platform::win32::wide;

int64_t ticks(const LARGE_INTEGER& t)
{
    return static_cast<int64_t>(t.QuadPart);
}

bool stampOf(HANDLE h, FileStamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(h, &info) || !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return false;
    stamp = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
             (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, ticks(basic.LastWriteTime),
             ticks(basic.ChangeTime)};
    return true;
}

} // namespace

namespace statefs {

std::string directoryOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void makeDirectories(const std::string& dir)
{
    if (dir.empty() || dir == "." || dir == "/" || dir == "\\" || (dir.size() == 2 && dir[1] == ':'))
        return;
    if (GetFileAttributesW(wide(dir).c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    makeDirectories(directoryOf(dir));
    CreateDirectoryW(wide(dir).c_str(), nullptr); // inherits the user's own folder's permissions
}

bool stampOf(const std::string& path, FileStamp& stamp)
{
    Handle h{CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    return h.ok() && keysim::stampOf(h.h, stamp);
}

Read readState(const std::string& path, std::size_t limit)
{
    Handle h{CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!h.ok()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {{}, "no such file", true, {}};
        return {{}, "cannot be read: " + lastError(), false, {}};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.h, &info))
        return {{}, "cannot be read: " + lastError(), false, {}};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {{}, "is a folder, not a state file", false, {}};
    if (GetFileType(h.h) != FILE_TYPE_DISK)
        return {{}, "is not a regular file", false, {}};
    const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > limit)
        return {{}, "is larger than 1 MiB", false, {}};
    Read read;
    read.text.assign(static_cast<size_t>(size) + 1, '\0');
    size_t done = 0;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h.h, read.text.data() + done, static_cast<DWORD>(read.text.size() - done), &n, nullptr))
            return {{}, "cannot be read: " + lastError(), false, {}};
        if (n == 0)
            break;
        done += n;
        if (done > limit)
            return {{}, "is larger than 1 MiB", false, {}};
        if (done == read.text.size())
            read.text.resize(std::min(read.text.size() * 2, limit + 1));
    }
    read.text.resize(done);
    keysim::stampOf(h.h, read.stamp);
    return read;
}

std::string replaceState(const std::string& path, const std::string& text, bool sync,
                         const std::function<void()>& beforeRename)
{
    // Savers hold the lock, so a name from the process ID is free unless a killed writer left it behind;
    // then the next number is taken.
    std::wstring tmp;
    Handle h;
    for (DWORD attempt = 0; attempt < 100 && !h.ok(); ++attempt) {
        const std::string number = std::to_string(1000000 + (GetCurrentProcessId() + attempt) % 1000000);
        tmp = wide(path + ".tmp" + number.substr(1)); // six digits, as removeTemporaries expects
        h.h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!h.ok() && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!h.ok())
        return "cannot create a temporary file beside " + path + ": " + lastError();
    const auto abandon = [&](const std::string& what) {
        const std::string reason = lastError();
        CloseHandle(h.h);
        h.h = INVALID_HANDLE_VALUE;
        DeleteFileW(tmp.c_str());
        return what + " beside " + path + ": " + reason;
    };
    DWORD written = 0;
    if (!WriteFile(h.h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size())
        return abandon("cannot write the state");
    if (sync && !FlushFileBuffers(h.h))
        return abandon("cannot flush the state");
    CloseHandle(h.h);
    h.h = INVALID_HANDLE_VALUE;
    if (beforeRename)
        beforeRename();
    if (!MoveFileExW(tmp.c_str(), wide(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0))) {
        const std::string reason = lastError();
        DeleteFileW(tmp.c_str());
        return "cannot replace " + path + ": " + reason;
    }
    return {};
}

void removeTemporaries(const std::string& path)
{
    const std::string dir = directoryOf(path);
    const std::string prefix = baseName(path) + ".tmp";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(dir + "\\" + prefix + "??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const std::wstring widePrefix = wide(prefix);
    do {
        const std::wstring name = found.cFileName;
        if (name.size() == widePrefix.size() + 6 && name.compare(0, widePrefix.size(), widePrefix) == 0)
            DeleteFileW((wide(dir) + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace statefs

namespace {

// Takes the exclusive lock on `h` by `deadline`, waiting in the kernel in turn (platform::waitInTurn). On a
// timeout the helper thread keeps the handle, and closes it (letting the lock go) as soon as it gets it. 0
// when taken, WAIT_TIMEOUT when the deadline passed (the handle is then the thread's), else the system's error.
DWORD lockBy(HANDLE h, std::chrono::steady_clock::time_point deadline)
{
    OVERLAPPED at{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return 0;
    if (GetLastError() != ERROR_LOCK_VIOLATION)
        return GetLastError();
    const std::optional<DWORD> taken = platform::waitInTurn<DWORD>(
        [h] {
            OVERLAPPED from{};
            return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &from) ? DWORD{0} : GetLastError();
        },
        [h](DWORD) { CloseHandle(h); }, deadline);
    return taken ? *taken : DWORD{WAIT_TIMEOUT};
}

} // namespace

StateLock::StateLock(const std::string& path)
{
    // A lock file beside the state (in the user's own folder, where nobody else can plant one), locked with
    // LockFileEx, waited for in turn and at most lockTimeoutMs().
    const std::string& dir = m_dir = statefs::directoryOf(path);
    const std::string lockPath = path + ".lock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockTimeoutMs());
    Handle h{CreateFileW(wide(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!h.ok()) {
        m_error = "cannot open the lock file " + lockPath + ": " + lastError();
        return;
    }
    if (const DWORD failed = lockBy(h.h, deadline); failed != 0) {
        m_busy = failed == WAIT_TIMEOUT;
        if (m_busy)
            h.release(); // the waiting thread closes it
        SetLastError(failed);
        m_error = m_busy ? "the state " + path + " is locked by another process"
                         : "cannot lock " + lockPath + ": " + lastError();
        return;
    }
    if (!statefs::stampOf(dir, m_folder)) {
        m_error = "cannot read the folder " + dir + ": " + lastError();
        return; // the handle closes, and the lock goes with it
    }
    m_handle = reinterpret_cast<std::intptr_t>(h.release());
}

bool StateLock::refreshFolder()
{
    return m_handle != -1 && statefs::stampOf(m_dir, m_folder);
}

StateLock::~StateLock()
{
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle)); // closing drops the lock
}

} // namespace keysim
