// The few places where the tool asks the operating system for more than the C++ library gives: random
// numbers, wiping, process hardening and the files that hold keys or images. One small function each, with
// a POSIX form (Posix.cpp) and a Win32 form (Win32.cpp); the build takes the one of its system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// Fills `out` with `size` bytes from the system's cryptographic random source (getrandom, BCryptGenRandom).
// Returns "" or why it could not.
std::string randomBytes(void* out, std::size_t size);

// A moment as the UTC calendar has it (gmtime_r, gmtime_s), and a UTC calendar time as seconds since 1970
// (timegm, _mkgmtime; -1 when it is not one), normalising `t` as it goes.
std::tm utcTime(std::time_t at);
// The same moment as the local calendar has it (localtime_r, localtime_s), with the zone's name for strftime.
std::tm localTime(std::time_t at);
std::time_t utcSeconds(std::tm& t);

// Overwrites `size` bytes at `data` with zeros in a way the compiler does not remove (explicit_bzero,
// SecureZeroMemory).
void wipe(void* data, std::size_t size);

// No core dump and no attaching by the user's other processes (Linux); no crash dialog and no error box
// that waits with the process's memory in place (Windows). Call it first thing in main.
void hardenProcess();

// Who may read a file that is read.
enum class Reader {
    Anyone,  // an image or profile: any regular file
    YouOnly, // a key file: no link, owned by the user, readable by nobody else
    Guarded, // a job file: any owner, but changed by nobody besides it (not writable by group or others)
};

// Reads the regular file `path` whole, at most `limit` bytes; `tooLarge` tells when it holds more. A FIFO or
// device is refused without waiting on it. Returns "" or a message that names the path.
std::string readFile(const std::string& path, std::size_t limit, std::string& text, bool& tooLarge, Reader reader);

// Creates `path` for the user alone (mode 0600; on Windows a protected DACL for the user only), never over an
// existing file, writes `text` and flushes it to the disk. Nothing is left behind on failure. Returns "" or a
// message that names the path.
std::string writeNewPrivateFile(const std::string& path, std::string_view text);

// Replaces `path` with `text` as a whole: a temporary file beside it, flushed, renamed over it, so that a
// crash leaves the old file or the new one. Returns "" or a message that names the path.
std::string replaceFile(const std::string& path, std::string_view text);

// Opens `path` to append to it, created for the user alone (mode 0600) when missing: a link (dangling or
// not), anything but a regular file and a file of another user are refused, as -o refuses them. Returns the
// descriptor, or -1 with a message that names the path in `error`. (The key log's and the trace's; on Windows
// a plain file in the user's own folders, created readable by the user.)
int openForAppend(const std::string& path, std::string& error);
// Closes a descriptor that openForAppend opened.
void closeFile(int fd);

#ifndef _WIN32

// Runs `command` with /bin/sh, `input` on its standard input and its standard output sent to standard error
// (a caller's own output stays its own), in a process group of its own; one that has not ended after
// `timeoutMs` is killed with its children. Nothing of the caller's is put into the command. "" when it ended
// with exit code 0, else what went wrong ("exit code 3", "did not end within 10 s"). (POSIX only.)
std::string runCommand(const std::string& command, std::string_view input, int timeoutMs);

// A function of a library that the process has loaded already (by its file name, "libpq.so.5"), or nullptr
// when the library is not loaded or has no such function. Nothing is loaded. (POSIX only.)
void* loadedFunction(const char* library, const char* function);

// Makes `folder` and those of its parents that are missing, each readable by its owner only (mode 0700).
// Returns "" or a message that names the folder that could not be made.
std::string makePrivateFolders(const std::string& folder);

// Why this process may not write `path` (for a folder: make files in it), as the system says it ("Permission
// denied"); "" when it may.
std::string whyNotWritable(const std::string& path, bool folder);

// Which file `path` names now (its device and inode), to see later whether it still names the same one.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity fileIdentity(const std::string& path);

// Ends both directions of a connected socket: a call blocked on it returns at once with an error.
void shutdownSocket(int fd);

// Locks that say a process is alive: byte `n` of a file opened by openLockFile, locked by holdByte for as long
// as the descriptor stays open (the system lets go when the process ends, however it ends), and asked about by
// any other descriptor of the file, in this process or another (open file description locks).
// openLockFile: the file at `path`, made 0600 when missing, never through a link; -1 with `error` said.
int openLockFile(const std::string& path, std::string& error);
// Takes byte `n` for `fd`; false when another holds it, or with the system's error in `error`.
bool holdByte(int fd, std::int64_t n, std::string& error);
// Whether another descriptor holds byte `n` (false, too, when it cannot be asked: `error` says why).
bool byteHeld(int fd, std::int64_t n, std::string& error);
void closeLockFile(int fd);

// Whether a process with this ID runs on this machine (one of another user's counts too).
bool processExists(std::int64_t process);
#endif

// Whether anything, a file, folder or link, has the name `path`.
bool exists(const std::string& path);

// Why code loaded from `path` (a library, a module) might not be what this program's own installation put
// there, or "" when it is sound: the file, once links are followed, and every folder above it belong to the
// system (root) or to the user running the program, and none of them may be written by anyone else (a
// folder such as /tmp whose sticky bit keeps others from replacing what is not theirs excepted). Another
// user who could change the file, or put one in its place, could run code as whoever runs this program.
// (On Windows every path is taken: its folders are guarded by their access lists.)
std::string whyNotOwnCode(const std::string& path);

} // namespace platform
