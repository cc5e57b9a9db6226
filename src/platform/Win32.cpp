// The Win32 forms (Windows, built with MinGW-w64 or MSVC). Paths are UTF-8 and go to the wide-character
// calls.
#include "platform/Platform.hpp"
#include "platform/Win32Helpers.hpp"

#include <windows.h>

#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace win32 {

// The length is passed explicitly, so `n` counts no terminator: the two UTF-8 bytes of "é" give 1.
// Empty text returns early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Call it right after the call that failed, since another system call in between may replace the
// code.
std::string lastError()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast and the
    // LocalFree below. Inserts are ignored because some messages contain placeholders such as %1
    // and no arguments are given for them.
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out;
}

} // namespace win32

namespace {

using win32::Handle;
using win32::lastError;
using win32::wide;

// One byte more than `limit` is asked for, to tell a full file from one too large. With a limit of
// 10, a file of 10 bytes ends with `done` at 10 and is whole; one of 25 bytes stops at 11, sets
// `tooLarge`, and `text` is cut to 10. On failure `text` is emptied and `tooLarge` is left as it
// was.
std::string readAll(HANDLE h, std::size_t limit, std::string& text, bool& tooLarge)
{
    text.assign(limit + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD n = 0;
        // ReadFile takes a DWORD count, so a request is held to 1 MiB and the cast cannot cut off
        // a larger size.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        if (!ReadFile(h, text.data() + done, want, &n, nullptr)) {
            text.clear();
            return lastError();
        }
        if (n == 0)
            break;
        done += n;
    }
    tooLarge = done > limit;
    text.resize(tooLarge ? limit : done);
    return {};
}

std::string writeAll(HANDLE h, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        if (!WriteFile(h, text.data() + done, want, &n, nullptr))
            return lastError();
        // A write that succeeds with no progress would otherwise repeat for ever.
        if (n == 0)
            return "nothing was written";
        done += n;
    }
    return {};
}

// Whether the file's DACL lets Everyone, Users or Authenticated Users read it: a key file must be the
// user's alone. Empty when it does not, else the group's name.
std::string readableByOthers(HANDLE h)
{
    // `dacl` points into the block that `sd` owns, so only `sd` is freed, and the list may be read
    // only while `owned` lives. If the permissions cannot be read, the answer is a name and not an
    // empty string, so the file is refused.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd) !=
        ERROR_SUCCESS)
        return "anyone (its permissions cannot be read)";
    const std::unique_ptr<void, decltype(&LocalFree)> owned(sd, &LocalFree);
    // A missing list is not an empty one: without a DACL, Windows grants everyone full access,
    // while an empty DACL grants nobody any.
    if (!dacl)
        return "Everyone (it has no access list)";
    const struct {
        WELL_KNOWN_SID_TYPE type;
        const char* name;
    } groups[] = {
        {WinWorldSid, "Everyone"}, {WinBuiltinUsersSid, "Users"}, {WinAuthenticatedUserSid, "Authenticated Users"}};
    // Any entry that allows one of them to read counts, whatever else the list says: the file is refused.
    for (const auto& group : groups) {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof sid;
        if (!CreateWellKnownSid(group.type, nullptr, sid, &size))
            continue;
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = nullptr;
            // An entry holds its SID in place, beginning at SidStart, so the address of that field
            // serves as the SID. The three masks cover the ways an entry can grant reading of the
            // data: the specific right, generic read and generic all.
            if (GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                (ace->Mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL)) != 0 &&
                EqualSid(reinterpret_cast<PSID>(&ace->SidStart), sid))
                return group.name;
        }
    }
    return {};
}

// A security descriptor that grants the current user everything and nobody else anything.
struct UserOnly {
    PSECURITY_DESCRIPTOR sd = nullptr;
    // User.Sid points into this same buffer, so the buffer must stay unchanged while owner() is in
    // use, and owner() means something only once make() has filled it.
    std::vector<BYTE> user; // the TOKEN_USER
    ~UserOnly()
    {
        if (sd)
            LocalFree(sd);
    }
    // Looks up the process's user, writes the SID into a descriptor string and has Windows build
    // `sd` from it. The descriptor belongs to this object, so the object must outlive every call
    // that is given `sd`.
    bool make()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return false;
        DWORD size = 0;
        // This call is expected to fail: with no buffer it only reports the size needed, which the
        // second call then uses.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        const bool got = GetTokenInformation(token, TokenUser, user.data(), size, &size);
        CloseHandle(token);
        if (!got)
            return false;
        char* sid = nullptr;
        if (!ConvertSidToStringSidA(owner(), &sid))
            return false;
        // In the descriptor string, D: begins the DACL, P shuts out entries inherited from the
        // folder, A allows, and FA is full access to the file. The single entry names the user.
        const std::string sddl = std::string("D:P(A;;FA;;;") + sid + ")";
        LocalFree(sid);
        return ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr);
    }
    PSID owner() { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }
};

} // namespace

std::tm utcTime(std::time_t at)
{
    std::tm t{};
    ::gmtime_s(&t, &at);
    return t;
}

std::tm localTime(std::time_t at)
{
    std::tm t{};
    ::localtime_s(&t, &at);
    return t;
}

// _mkgmtime reads the fields as UTC, as timegm does in the POSIX form; mktime would take them as
// local time.
std::time_t utcSeconds(std::tm& t)
{
    return ::_mkgmtime(&t);
}

std::string randomBytes(void* out, std::size_t size)
{
    const NTSTATUS status =
        BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return status == 0 ? std::string() : "BCryptGenRandom failed (status " + std::to_string(status) + ")";
}

void wipe(void* data, std::size_t size)
{
    // An ordinary memset before the memory is released may be dropped by the optimiser;
    // SecureZeroMemory is not.
    SecureZeroMemory(data, size);
}

void hardenProcess()
{
    // A crash ends the process at once instead of waiting in an error box with the keys in its memory.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// All checks are made on the open handle, so they concern the file that is then read. READ_CONTROL
// is asked for because readableByOthers needs it to read the access list. Sharing is for reading
// only, so nobody can open the file for writing meanwhile.
std::string readFile(const std::string& path, std::size_t limit, std::string& text, bool& tooLarge, Reader reader)
{
    const bool youOnly = reader == Reader::YouOnly;
    // A reparse point (a symbolic link or junction) is opened as itself, so that it can be refused.
    Handle file{CreateFileW(wide(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (!file.ok())
        return path + ": cannot be opened: " + lastError();
    BY_HANDLE_FILE_INFORMATION info{};
    std::string problem;
    // The type is asked first, so that a pipe or a console is turned away before file information
    // is requested from it.
    if (GetFileType(file.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        problem = "is not a regular file";
    else if (youOnly && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        problem = "is a link (a reparse point); give the key file itself";
    else if (const std::string group = youOnly ? readableByOthers(file.h) : std::string(); !group.empty())
        problem = "may be read by " + group + "; a key file must be yours alone (icacls \"" + path +
                  "\" /inheritance:r /grant:r \"%USERNAME%:F\")";
    if (problem.empty()) {
        if (const std::string reason = readAll(file.h, limit, text, tooLarge); !reason.empty())
            problem = "cannot be read: " + reason;
    }
    return problem.empty() ? problem : path + ": " + problem;
}

std::string writeNewPrivateFile(const std::string& path, std::string_view text)
{
    UserOnly security;
    if (!security.make())
        return path + ": cannot be created: the user's permissions cannot be made: " + lastError();
    // The descriptor is applied as the file is created, so the folder's inherited permissions do
    // not hold even for a moment. FALSE keeps child processes from inheriting the handle.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.sd, FALSE};
    const std::wstring name = wide(path);
    Handle file{CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.ok()) {
        // The code is taken at once, before the strings built for the message can disturb it.
        // CREATE_NEW is what makes an existing file an error and leaves it untouched.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return path + ": exists already; a new key is never written over a file";
        return path + ": cannot be created: " + lastError();
    }
    std::string error;
    if (const std::string reason = error.empty() ? writeAll(file.h, text) : std::string(); !reason.empty())
        error = path + ": cannot be written: " + reason;
    if (error.empty() && !FlushFileBuffers(file.h))
        error = path + ": cannot be flushed: " + lastError();
    // The handle was opened without sharing, so it must be closed before DeleteFileW can succeed.
    // Marking it invalid keeps the destructor from closing it a second time.
    CloseHandle(file.h);
    file.h = INVALID_HANDLE_VALUE;
    if (!error.empty())
        DeleteFileW(name.c_str()); // nothing half written left behind
    return error;
}

// As in the POSIX form, the text goes to a temporary file beside the target, which is moved over
// it only when complete; until then a failure leaves the old file as it was.
std::string replaceFile(const std::string& path, std::string_view text)
{
    const std::wstring target = wide(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return path + ": cannot be written: it is a folder";
    // The new file takes the old one's access list, as the POSIX form keeps the mode: a file readable by its
    // owner alone stays so.
    PACL dacl = nullptr;
    // For a target that does not exist, `sd` stays null. The temporary file is then created
    // without a descriptor of its own and gets the default permissions of its folder.
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return path + ": not replaced: its permissions cannot be read";
    const std::unique_ptr<void, decltype(&LocalFree)> ownedSd(sd, &LocalFree);
    // The list as it is, inherited entries included, and protected: nothing from the folder is added to it.
    if (sd)
        SetSecurityDescriptorControl(sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    SECURITY_ATTRIBUTES kept{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
    std::string tmp;
    Handle file;
    for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
        uint32_t random = 0;
        if (!randomBytes(&random, sizeof random).empty())
            return path + ": cannot be written: no random name for the temporary file";
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random));
        tmp = path + suffix;
        file.h = CreateFileW(wide(tmp).c_str(), GENERIC_WRITE, 0, sd ? &kept : nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // ERROR_FILE_EXISTS means the random name is taken and another is tried; after any other
        // error a new name would not help.
        if (!file.ok() && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!file.ok())
        return path + ": cannot be written: " + lastError();
    std::string error;
    if (const std::string reason = writeAll(file.h, text); !reason.empty())
        error = path + ": cannot be written: " + reason;
    if (error.empty() && !FlushFileBuffers(file.h))
        error = path + ": cannot be written: " + lastError();
    // The file is open without sharing, so neither the move nor the deletion below could work
    // before this close.
    CloseHandle(file.h);
    file.h = INVALID_HANDLE_VALUE;
    // MOVEFILE_WRITE_THROUGH makes the call return only when the move has reached the disk. The
    // text itself was flushed before.
    if (error.empty() &&
        !MoveFileExW(wide(tmp).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = path + ": cannot be written: " + lastError();
    if (!error.empty())
        DeleteFileW(wide(tmp).c_str());
    return error;
}

bool exists(const std::string& path)
{
    // The attributes are those of a link itself, so a link whose target is gone counts as
    // existing. Any failure to get them counts as absent.
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string whyNotOwnCode(const std::string&)
{
    return {};
}

int openForAppend(const std::string& path, std::string& error)
{
    // _O_BINARY keeps each line feed from being written as a carriage return and line feed.
    // _O_NOINHERIT keeps the descriptor from child processes.
    const int fd =
        ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        error = path + ": cannot be written: " + std::strerror(errno);
    return fd;
}

void closeFile(int fd)
{
    ::_close(fd);
}

} // namespace platform
