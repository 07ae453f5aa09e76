#include "Win32Util.h"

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

std::string backslashed(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

} // namespace korva::win32
