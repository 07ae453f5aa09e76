#pragma once
// The system's regsvr32 on the library beside the test program, as Setup's script calls it.
#include <windows.h>

#include <string>

namespace korva::testing {

inline std::string libraryBesideTest() {
    char exe[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string p = exe;
    return p.substr(0, p.find_last_of('\\')) + "\\KORVALib.dll";
}

// regsvr32's exit code.
inline DWORD regsvr32(const std::string& options) {
    std::string line = "regsvr32.exe " + options + " \"" + libraryBesideTest() + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return GetLastError() | 0x80000000u;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

} // namespace korva::testing
