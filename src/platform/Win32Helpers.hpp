// What the Win32 forms share: UTF-8 paths to the wide-character calls, the system's words for an error, a
// handle closed on every way out. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

std::wstring wide(const std::string& text);

// The system's words for GetLastError(), without the trailing line break and full stop.
std::string lastError();

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    // Gives the handle up: it is no longer closed here.
    HANDLE release()
    {
        const HANDLE out = h;
        h = INVALID_HANDLE_VALUE;
        return out;
    }
};

} // namespace platform::win32
