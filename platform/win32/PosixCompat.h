#pragma once
// The few POSIX calls of the shared automation and clock code, on the C runtime of Windows.
// The Windows build forces this header into those files so their source stays one.
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <string>
#include <sys/stat.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif

inline std::tm* localtime_r(const std::time_t* t, std::tm* out) {
    return localtime_s(out, t) == 0 ? out : nullptr;
}

inline int setenv(const char* name, const char* value, int /*overwrite*/) {
    return _putenv_s(name, value);
}
// A std::filesystem::path's c_str() is wide on Windows; the environment here is ANSI.
inline int setenv(const char* name, const wchar_t* value, int overwrite) {
    std::string narrow;
    for (const wchar_t* p = value; *p; ++p)
        narrow += static_cast<char>(*p < 0x100 ? *p : L'?');
    return setenv(name, narrow.c_str(), overwrite);
}
inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
inline int open(const wchar_t* path, int flags, int mode) {
    return _wopen(path, flags | _O_BINARY, mode);
}
inline int write(int fd, const char* bytes, std::size_t n) {
    return _write(fd, bytes, static_cast<unsigned>(n));
}
inline int stat(const wchar_t* path, struct stat* st) {
    struct _stat64 wide {};
    const int r = _wstat64(path, &wide);
    *st = {};
    st->st_mode = static_cast<decltype(st->st_mode)>(wide.st_mode);
    return r;
}
