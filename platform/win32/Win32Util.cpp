#include "Win32Util.h"

#include <vector>

namespace korva::win32 {

int vbErrorOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return vberr::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return vberr::PathNotFound;
    case ERROR_INVALID_NAME:
        return vberr::BadFileName;
    case ERROR_NOT_READY:
        return vberr::DiskNotReady;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return vberr::PermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return vberr::DiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return vberr::OutOfMemory;
    default:
        return vberr::PathFileAccessError;
    }
}

void throwLastError() {
    throw VbError(vbErrorOf(GetLastError()));
}

bool is64BitWindows() {
#ifdef _WIN64
    return true;
#else
    // Windows 2000 has no IsWow64Process, and no 64-bit edition.
    using IsWow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
    static const bool wow64 = [] {
        const auto query = laterFunction<IsWow64>("kernel32.dll", "IsWow64Process");
        BOOL is = FALSE;
        return query && query(GetCurrentProcess(), &is) && is;
    }();
    return wow64;
#endif
}

LONG deleteKeyTree(HKEY root, const std::string& path, REGSAM view) {
    HKEY key = nullptr;
    LONG r = RegOpenKeyExA(root, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | view, &key);
    if (r != ERROR_SUCCESS)
        return r;
    // The names first: deleting while enumerating moves the indexes.
    std::vector<std::string> children;
    char name[256]; // a key name's limit
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, size);
    }
    RegCloseKey(key);
    for (const std::string& child : children)
        if ((r = deleteKeyTree(root, path + "\\" + child, view)) != ERROR_SUCCESS)
            return r;
    // RegDeleteKeyEx names the view; Windows without it (2000, 32-bit XP) has only one.
    using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
    static const auto deleteKeyEx = laterFunction<DeleteKeyEx>("advapi32.dll", "RegDeleteKeyExA");
    return deleteKeyEx ? deleteKeyEx(root, path.c_str(), view, 0) : RegDeleteKeyA(root, path.c_str());
}

std::string backslashed(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

} // namespace korva::win32
