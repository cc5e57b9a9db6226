// The exit codes of `keravon`, one table for every command and for the provisioning station's results
// (docs/cli.md lists them).
#pragma once

namespace exitcode {

inline constexpr int kSuccess = 0;
// 1 to 8: the device's own codes, as the library answered them (1 key not found, 2 port busy, ...).
inline constexpr int kUsage = 10;          // the command line itself is wrong
inline constexpr int kInvalidInput = 11;   // a value, file or key file given is not acceptable
inline constexpr int kVerifyMismatch = 12; // written, but what was read back differs
inline constexpr int kRefused = 13;        // a write not confirmed, or refused for this key
inline constexpr int kNoLibrary = 14;      // the device library cannot be bound
inline constexpr int kChecksFailed = 15;   // conformance: at least one check failed
inline constexpr int kDeviceOther = 16;    // the device answered a code outside 1 to 8
inline constexpr int kOutputFailed = 17;   // the result could not be written (a closed pipe, a full disk)
inline constexpr int kRecordsFailed = 18;  // the record of issued keys cannot be opened, read or written
inline constexpr int kInterrupted = 130;   // provision stopped by Ctrl+C (or SIGTERM) in the middle of a key

// A device's answer as an exit code: 1 to 8 as themselves, any other one code of its own.
inline constexpr int fromDevice(int code)
{
    return code >= 1 && code <= 8 ? code : kDeviceOther;
}

} // namespace exitcode
