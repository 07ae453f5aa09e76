#pragma once
// Helpers the Win32 back end shares: the last error as a Visual Basic failure, handles that
// close themselves, functions that not every Windows of the suite has.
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

// A function of a system library newer than Windows 2000 SP4, the oldest Windows the programs
// run on: null where this Windows lacks it, and the caller takes the way 2000 has. F is the
// function's pointer type. Importing it instead would keep the program from loading there.
// KORVA_ONLY_2000_FUNCTIONS=1 in the environment finds none: the tests take the 2000 ways on
// the Windows they run on.
inline bool onlyWindows2000Functions() {
    static const bool only = [] {
        char value[4] = {};
        return GetEnvironmentVariableA("KORVA_ONLY_2000_FUNCTIONS", value, sizeof value) == 1 &&
               value[0] == '1';
    }();
    return only;
}
template <class F> F laterFunction(const char* library, const char* name) {
    if (onlyWindows2000Functions())
        return nullptr;
    HMODULE module = GetModuleHandleA(library);
    if (!module)
        module = LoadLibraryA(library);
    // Through void(*)(): the one cast GCC takes between unrelated function types.
    return module ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

// A 64-bit Windows, whether this program is 32- or 64-bit: the one with two registry views.
bool is64BitWindows();

// Deletes a key with all its sub-keys in the view given (KEY_WOW64_32KEY or _64KEY, 0 on a
// Windows with one view); ERROR_SUCCESS or the first failure.
LONG deleteKeyTree(HKEY root, const std::string& path, REGSAM view);

} // namespace korva::win32
