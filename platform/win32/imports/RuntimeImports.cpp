// The static C++ runtime and its thread library import four functions that Windows 2000 SP4
// lacks: GetTickCount64 (Vista), Add/RemoveVectoredExceptionHandler (XP) and the C runtime's
// _wstat64 and _fstat64 (XP's msvcrt.dll). Windows' loader refuses a program with a missing
// import, so each is defined here under its import's own name: the linker takes these pointers
// in place of the system libraries' entries. Each calls the system's function where this Windows
// has it and otherwise does what 2000 can. Linked into every program and the library as an
// object, before the libraries that import them.
#include "platform/win32/Win32Util.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <io.h>
#include <sys/stat.h>

#include <atomic>

namespace {

using korva::win32::laterFunction;

// GetTickCount's 32 bits carried on: the count wraps every 49.7 days, and the callers wait for
// far less than half of that between two calls.
ULONGLONG WINAPI tickCount64() {
    using Real = ULONGLONG(WINAPI*)();
    static const auto real = laterFunction<Real>("kernel32.dll", "GetTickCount64");
    if (real)
        return real();
    static std::atomic<std::uint64_t> last{0};
    const DWORD now = GetTickCount();
    std::uint64_t seen = last.load();
    for (;;) {
        const auto low = static_cast<DWORD>(seen);
        std::uint64_t next = 0;
        if (now >= low)
            next = (seen & ~std::uint64_t{0xFFFFFFFF}) | now;
        else if (low - now > 0x80000000u)
            next = (((seen >> 32) + 1) << 32) | now; // wrapped
        else
            return seen; // another thread stored a later tick meanwhile
        if (last.compare_exchange_weak(seen, next))
            return next;
    }
}

// The thread library only names threads for a debugger with them; without the handler it
// does not.
PVOID WINAPI addVectoredHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
    using Real = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
    static const auto real = laterFunction<Real>("kernel32.dll", "AddVectoredExceptionHandler");
    return real ? real(first, handler) : nullptr;
}

ULONG WINAPI removeVectoredHandler(PVOID handle) {
    using Real = ULONG(WINAPI*)(PVOID);
    static const auto real = laterFunction<Real>("kernel32.dll", "RemoveVectoredExceptionHandler");
    return real && handle ? real(handle) : 0;
}

std::int64_t unixTime(const FILETIME& t) {
    const std::uint64_t ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
}

// The record as the C runtime fills it from a file's attributes, sizes and times.
void fill(struct _stat64* st, DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& created,
          const FILETIME& accessed, const FILETIME& written, unsigned links) {
    *st = {};
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    unsigned mode = (folder ? _S_IFDIR | _S_IEXEC : _S_IFREG) | _S_IREAD;
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        mode |= _S_IWRITE;
    mode |= (mode & 0700) >> 3 | (mode & 0700) >> 6; // group and others as the owner
    st->st_mode = static_cast<unsigned short>(mode);
    st->st_nlink = static_cast<short>(links);
    st->st_size = static_cast<__int64>((static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow);
    st->st_atime = unixTime(accessed);
    st->st_mtime = unixTime(written);
    st->st_ctime = unixTime(created);
}

int __cdecl statOfPath(const wchar_t* path, struct _stat64* st) {
    using Real = int(__cdecl*)(const wchar_t*, struct _stat64*);
    static const auto real = laterFunction<Real>("msvcrt.dll", "_wstat64");
    if (real)
        return real(path, st);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!path || !st || std::wcspbrk(path, L"*?") ||
        !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
        errno = ENOENT;
        return -1;
    }
    fill(st, data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftCreationTime,
         data.ftLastAccessTime, data.ftLastWriteTime, 1);
    // The drive's number, as the C runtime gives it for a path with a drive letter.
    if (path[0] && path[1] == L':') {
        const wchar_t letter = static_cast<wchar_t>(path[0] | 0x20);
        if (letter >= L'a' && letter <= L'z')
            st->st_dev = st->st_rdev = static_cast<_dev_t>(letter - L'a');
    }
    return 0;
}

int __cdecl statOfDescriptor(int fd, struct _stat64* st) {
    using Real = int(__cdecl*)(int, struct _stat64*);
    static const auto real = laterFunction<Real>("msvcrt.dll", "_fstat64");
    if (real)
        return real(fd, st);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (!st || handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    const DWORD type = GetFileType(handle) & ~DWORD{FILE_TYPE_REMOTE};
    if (type != FILE_TYPE_DISK) {
        *st = {};
        st->st_mode = static_cast<unsigned short>(type == FILE_TYPE_CHAR ? _S_IFCHR : _S_IFIFO);
        st->st_nlink = 1;
        st->st_dev = st->st_rdev = static_cast<_dev_t>(fd);
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        errno = EBADF;
        return -1;
    }
    fill(st, info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftCreationTime,
         info.ftLastAccessTime, info.ftLastWriteTime, info.nNumberOfLinks);
    st->st_dev = st->st_rdev = static_cast<_dev_t>(fd);
    return 0;
}

} // namespace

// The import entries (i386 names: stdcall's carry their argument bytes).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // asm labels
ULONGLONG(WINAPI* korvaTickCount64)() __asm__("__imp__GetTickCount64@0") = &tickCount64;
PVOID(WINAPI* korvaAddVectoredHandler)
(ULONG, PVECTORED_EXCEPTION_HANDLER) __asm__("__imp__AddVectoredExceptionHandler@8") = &addVectoredHandler;
ULONG(WINAPI* korvaRemoveVectoredHandler)
(PVOID) __asm__("__imp__RemoveVectoredExceptionHandler@4") = &removeVectoredHandler;
int(__cdecl* korvaWstat64)(const wchar_t*, struct _stat64*) __asm__("__imp___wstat64") = &statOfPath;
int(__cdecl* korvaFstat64)(int, struct _stat64*) __asm__("__imp___fstat64") = &statOfDescriptor;
#pragma GCC diagnostic pop
