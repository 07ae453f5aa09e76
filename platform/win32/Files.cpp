// Files on the Windows API: Windows paths as they are, attributes and drives as Windows keeps
// them. Names cross in the ANSI code page, as the suite's text does.
#include "korva/platform/Files.h"

#include "Win32Util.h"
#include "korva/platform/Lookup.h"
#include "korva/platform/Text.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace korva {

namespace {

using win32::backslashed;
using win32::throwLastError;

// A full Windows path with a drive ("C:\x", "c:/x", "C:"), else 76 as on the machine.
std::string absolutePath(std::string_view winPath) {
    std::string p = backslashed(vbTrim(winPath));
    const bool drive = p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
    if (!drive || (p.size() > 2 && p[2] != '\\'))
        throw VbError(vberr::PathNotFound);
    if (p.size() == 2)
        p += '\\'; // "C:" alone would be the current folder of drive C
    return p;
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

unsigned fromWindows(DWORD a) {
    constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
    return static_cast<unsigned>(a & kept);
}

DriveType driveTypeOf(UINT windowsType) {
    static constexpr std::pair<UINT, DriveType> kTypes[] = {{DRIVE_REMOVABLE, DriveType::Removable},
                                                            {DRIVE_REMOTE, DriveType::Remote},
                                                            {DRIVE_CDROM, DriveType::CdRom},
                                                            {DRIVE_RAMDISK, DriveType::RamDisk}};
    return lookup(kTypes, windowsType, DriveType::Fixed);
}

// A missing removable or CD drive must fail, not ask the user to insert a disk.
struct NoDiskDialogs {
    NoDiskDialogs() : m_old(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
    ~NoDiskDialogs() { SetErrorMode(m_old); }
    UINT m_old;
};

// The attributes of what a path names, INVALID_FILE_ATTRIBUTES when nothing (or no valid path).
DWORD attributesIfAny(std::string_view winPath) noexcept {
    try {
        NoDiskDialogs quiet;
        return attributesOf(absolutePath(winPath));
    } catch (...) {
        return INVALID_FILE_ATTRIBUTES;
    }
}

} // namespace

FileSystem::FileSystem(std::filesystem::path drivesRoot, std::vector<DriveInfo> drives)
    : m_root(std::move(drivesRoot)), m_drives(std::move(drives)) {}

std::filesystem::path FileSystem::hostPath(std::string_view winPath) const {
    const std::string p = absolutePath(winPath);
    NoDiskDialogs quiet;
    const std::string root = p.substr(0, 3);
    if (GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR)
        throw VbError(vberr::PathNotFound);
    if (!GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) &&
        GetLastError() == ERROR_NOT_READY)
        throw VbError(vberr::DiskNotReady);
    return std::filesystem::path(p);
}

std::optional<std::filesystem::path> FileSystem::existingHostPath(std::string_view winPath) const {
    std::filesystem::path host = hostPath(winPath);
    if (attributesOf(absolutePath(winPath)) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return host;
}

std::optional<std::string> FileSystem::windowsPath(const std::filesystem::path& host) const {
    try {
        return absolutePath(host.string());
    } catch (const VbError&) {
        return std::nullopt;
    }
}

bool FileSystem::exists(std::string_view winPath) const noexcept {
    return attributesIfAny(winPath) != INVALID_FILE_ATTRIBUTES;
}

bool FileSystem::directoryExists(std::string_view winPath) const noexcept {
    const DWORD a = attributesIfAny(winPath);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileSystem::fileExists(std::string_view winPath) const noexcept {
    const DWORD a = attributesIfAny(winPath);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

std::vector<DirEntry> listWindowsFolder(std::string_view winDir, bool details) {
    std::string dir = absolutePath(winDir);
    if (dir.back() != '\\')
        dir += '\\';
    NoDiskDialogs quiet;
    WIN32_FIND_DATAA found{};
    // Without short names and in large fetches where Windows knows them (7 on), else the
    // standard listing.
    HANDLE h = FindFirstFileExA((dir + "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        h = FindFirstFileA((dir + "*").c_str(), &found);
    std::vector<DirEntry> entries;
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only an empty drive root has no entry at all; a missing folder, or a file in the
        // folder's place, is "path not found".
        const DWORD a = attributesOf(dir.substr(0, dir.size() > 3 ? dir.size() - 1 : dir.size()));
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && error == ERROR_FILE_NOT_FOUND)
            return entries;
        if (a != INVALID_FILE_ATTRIBUTES || error == ERROR_FILE_NOT_FOUND)
            throw VbError(vberr::PathNotFound);
        throw VbError(win32::vbErrorOf(error));
    }
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        DirEntry e;
        e.name = name;
        e.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (details) {
            e.attributes = fromWindows(found.dwFileAttributes) & ~fileattr::Archive;
            e.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        } else {
            e.attributes = e.isDirectory ? fileattr::Directory : fileattr::Normal;
        }
        entries.push_back(std::move(e));
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return lessIgnoreCase(a.name, b.name); });
    return entries;
}

// Vista's name of an open handle; null on 2000 and XP.
using FinalPathName = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
FinalPathName finalPathName() {
    static const auto f = win32::laterFunction<FinalPathName>("kernel32.dll", "GetFinalPathNameByHandleA");
    return f;
}

// A folder's handle, as a C runtime descriptor (what an open folder keeps). Throws VbError.
// Where Windows cannot name a handle, nobody may rename or delete the folder while it is open,
// so the path it was opened by stays its name.
int openDirectory(const std::string& path) {
    NoDiskDialogs quiet;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (finalPathName() ? FILE_SHARE_DELETE : 0);
    HANDLE h = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, share, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throw VbError(error == ERROR_FILE_NOT_FOUND ? vberr::PathNotFound : win32::vbErrorOf(error));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY);
    if (fd < 0) {
        CloseHandle(h);
        throw VbError(vberr::PathFileAccessError);
    }
    return fd;
}

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The Windows path of an open folder ("C:\a\b"), as Windows names it now.
std::string pathOf(int fd, const std::string& openedBy) {
    const FinalPathName name = finalPathName();
    if (!name)
        return openedBy;
    char buffer[4 * MAX_PATH] = {};
    const DWORD n = name(handleOf(fd), buffer, sizeof buffer, 0); // 0: FILE_NAME_NORMALIZED
    if (n == 0 || n >= sizeof buffer)
        throw VbError(vberr::PathFileAccessError);
    std::string p(buffer, n);
    constexpr std::string_view unc = "\\\\?\\UNC\\", local = "\\\\?\\";
    if (startsWith(p, unc))
        return std::string(2, '\\') + p.substr(unc.size());
    if (startsWith(p, local))
        return p.substr(local.size());
    return p;
}

// A folder path with the name of an entry in it.
std::string within(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder + std::string(name);
}

} // namespace

std::vector<DirEntry> FileSystem::listFolder(std::string_view winDir, bool details) const {
    return listWindowsFolder(winDir, details);
}

OpenFolder FileSystem::openFolder(std::string_view winDir) const {
    const std::string dir = absolutePath(winDir);
    const DWORD a = attributesOf(dir);
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY))
        throw VbError(vberr::PathNotFound);
    return OpenFolder(openDirectory(dir), false, dir);
}

void FileLock::release() noexcept {
    if (m_fd >= 0)
        _close(m_fd); // closes the file's handle, which nobody else could open meanwhile
    m_fd = -1;
}

FileLock FileSystem::lock(std::string_view winPath, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string path = absolutePath(winPath);
    for (;;) {
        // Shared with nobody: a second opener gets a sharing violation until the first closes.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR);
            if (fd < 0) {
                CloseHandle(h);
                return {};
            }
            return FileLock(fd);
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline)
            return {};
        Sleep(20);
    }
}

void OpenFolder::release() noexcept {
    if (m_fd >= 0)
        _close(m_fd); // closes the folder's handle too
    m_fd = -1;
}

const OpenFolder::Identity& OpenFolder::identity() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!m_identityKnown && m_fd >= 0 && GetFileInformationByHandle(handleOf(m_fd), &info)) {
        m_identity = {info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        m_identityKnown = true;
    }
    return m_identity;
}

std::vector<DirEntry> OpenFolder::listNames() const {
    if (m_fd < 0)
        throw VbError(vberr::PathNotFound);
    std::vector<DirEntry> entries = listWindowsFolder(pathOf(m_fd, m_path), false);
    // A name without a code-page form comes back with '?', which no path can hold.
    std::erase_if(entries, [](const DirEntry& e) { return e.name.find('?') != std::string::npos; });
    return entries;
}

OpenFolder OpenFolder::open(std::string_view name) const {
    if (m_fd < 0)
        throw VbError(vberr::PathNotFound);
    const std::string path = within(pathOf(m_fd, m_path), name);
    const DWORD a = attributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        throw VbError(a == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED
                          ? vberr::PermissionDenied
                          : vberr::PathNotFound);
    return OpenFolder(openDirectory(path), (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0, path);
}

std::optional<OpenFolder> OpenFolder::openParent(const Identity& expected) const {
    if (m_fd < 0)
        return std::nullopt;
    try {
        const std::string path = pathOf(m_fd, m_path);
        const std::size_t slash = path.find_last_of('\\', path.size() > 3 ? path.size() - 2 : 0);
        if (path.size() <= 3 || slash == std::string::npos)
            return std::nullopt;
        const std::string up = slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
        OpenFolder parent(openDirectory(up), false, up);
        if (!(parent.identity() == expected))
            return std::nullopt;
        return parent;
    } catch (const VbError&) {
        return std::nullopt;
    }
}

std::string FileSystem::readFile(std::string_view winPath) const {
    const std::string p = absolutePath(winPath);
    win32::Handle file(CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        throwLastError();
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    return bytes;
}

void FileSystem::writeFileAtomic(std::string_view winPath, std::string_view bytes) {
    const std::string target = absolutePath(winPath);
    const std::string tmp = target + ".korva-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    {
        win32::Handle file(CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid())
            throwLastError();
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size() || !FlushFileBuffers(file.get())) {
            const DWORD error = GetLastError();
            DeleteFileA(tmp.c_str());
            throw VbError(win32::vbErrorOf(error));
        }
    }
    if (!MoveFileExA(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileA(tmp.c_str());
        throw VbError(win32::vbErrorOf(error));
    }
}

void FileSystem::createDirectory(std::string_view winPath) {
    const std::string p = absolutePath(winPath);
    for (std::size_t at = 3; at <= p.size(); ++at) {
        if (at != p.size() && p[at] != '\\')
            continue;
        const std::string part = p.substr(0, at);
        if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            throwLastError();
    }
    if (!directoryExists(p))
        throw VbError(vberr::PathFileAccessError); // a file stands in the way
}

void FileSystem::removeFile(std::string_view winPath) {
    if (!DeleteFileA(absolutePath(winPath).c_str()))
        throwLastError();
}

// Windows' own writes leave nothing behind when they are cut off.
void FileSystem::removeOrphanWrites(std::string_view) {}

void FileSystem::removeDirectory(std::string_view winPath) {
    const std::string p = absolutePath(winPath);
    const DWORD a = attributesOf(p);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        throw VbError(vberr::PathNotFound);
    if (a & FILE_ATTRIBUTE_READONLY)
        throw VbError(vberr::PathFileAccessError);
    if (!RemoveDirectoryA(p.c_str())) {
        const DWORD error = GetLastError();
        throw VbError(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                          ? vberr::PathNotFound
                          : vberr::PathFileAccessError);
    }
}

void FileSystem::rename(std::string_view from, std::string_view to) {
    // No replacing and no copying: a target that exists, or one on another drive, fails.
    if (!MoveFileExA(absolutePath(from).c_str(), absolutePath(to).c_str(), 0)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            throw VbError(vberr::PathFileAccessError);
        throw VbError(win32::vbErrorOf(error));
    }
}

void FileSystem::copyFile(std::string_view from, std::string_view to) {
    if (!CopyFileA(absolutePath(from).c_str(), absolutePath(to).c_str(), FALSE))
        throwLastError();
}

unsigned FileSystem::attributes(std::string_view winPath) const {
    const DWORD a = attributesOf(absolutePath(winPath));
    if (a == INVALID_FILE_ATTRIBUTES)
        throwLastError();
    return fromWindows(a) & ~fileattr::Archive;
}

void FileSystem::setAttributes(std::string_view winPath, unsigned attributes) {
    constexpr unsigned settable =
        fileattr::ReadOnly | fileattr::Hidden | fileattr::System | fileattr::Archive;
    const DWORD a = attributes & settable ? static_cast<DWORD>(attributes & settable) : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesA(absolutePath(winPath).c_str(), a))
        throwLastError();
}

const std::vector<DriveInfo>& FileSystem::drives() const {
    NoDiskDialogs quiet;
    m_drives.clear();
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i)))
            continue;
        DriveInfo d;
        d.letter = static_cast<char>('A' + i);
        const std::string root = std::string(1, d.letter) + ":\\";
        d.type = driveTypeOf(GetDriveTypeA(root.c_str()));
        char label[MAX_PATH + 1] = {};
        d.ready =
            GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0);
        d.label = label;
        m_drives.push_back(std::move(d));
    }
    return m_drives;
}

} // namespace korva
