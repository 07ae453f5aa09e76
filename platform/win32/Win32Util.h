#pragma once
// Helpers the Win32 back end shares: the last error as a Visual Basic failure, handles that
// close themselves.
#include "korva/platform/VbError.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace korva::win32 {

// The Visual Basic failure for a Windows error code of a file operation.
int vbErrorOf(DWORD error);
[[noreturn]] void throwLastError();

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() {
        if (valid())
            CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE get() const { return m_h; }

private:
    HANDLE m_h;
};

// "C:\x" from "c:/x": Windows' own separators, as the A functions take them.
std::string backslashed(std::string_view path);

} // namespace korva::win32
