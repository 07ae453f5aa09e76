#pragma once
// Windows paths over <machine>/drives/X/. Each component matches ignoring case, names keep
// their case, listings come in case-insensitive alphabetical order. Attributes live in the
// extended attribute user.dosattrib as letters HSR. Failures throw VbError:
// 76 path not found (also a path outside any drive), 71 disk not ready (a drive without a
// folder), 53 file not found, 70 permission denied, 61 disk full, 75 path/file access error.
#include "korva/platform/Text.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korva {

namespace fileattr {
inline constexpr unsigned Normal = 0;
inline constexpr unsigned ReadOnly = 1;
inline constexpr unsigned Hidden = 2;
inline constexpr unsigned System = 4;
inline constexpr unsigned Directory = 16;
inline constexpr unsigned Archive = 32;
inline constexpr unsigned ReparsePoint = 1024; // a link: a folder's is removed, never entered
} // namespace fileattr

struct DirEntry {
    std::string name; // code page 1252, real case
    bool isDirectory = false;
    unsigned attributes = fileattr::Normal; // ReadOnly | Hidden | System (| Directory) (| ReparsePoint)
    std::uint64_t size = 0;
};

// Whether a listing shows fileName as a file list control does: normal, read-only and archive
// files only (no folders, hidden or system files), names trimmed and compared ignoring case.
inline bool listsFile(const std::vector<DirEntry>& entries, std::string_view fileName) {
    const std::string wanted = vbUCase(fileName);
    for (const DirEntry& e : entries)
        if (!e.isDirectory && (e.attributes & (fileattr::Hidden | fileattr::System)) == 0 &&
            vbUCase(vbTrim(e.name)) == wanted)
            return true;
    return false;
}

enum class DriveType { Removable, Fixed, Remote, CdRom, RamDisk };

struct DriveInfo {
    char letter = 'C'; // upper case
    DriveType type = DriveType::Fixed;
    bool ready = false; // a folder drives/X exists
    std::string label;  // volume label, may be empty
};

// A folder held open for a walk over many folders: a subfolder opens relative to its parent,
// so a step of the walk costs the same at any depth. Move-only.
class OpenFolder {
public:
    // What tells two folders apart, kept after close(): a folder link that leads back to a
    // folder already on a walk has that folder's identity.
    struct Identity {
        std::uint64_t device = 0, inode = 0;
        bool operator==(const Identity&) const = default;
    };

    OpenFolder() = default;
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    bool isOpen() const { return m_fd >= 0; }
    // Read when first asked (or on close), as most folders of a walk never need it.
    const Identity& identity() const;
    // Reached through a folder link (the name opened was a symbolic link).
    bool isLink() const { return m_link; }
    // Releases the folder; identity() stays.
    void close();

    // The entries as FileSystem::listNames gives them, less those whose names no Windows path
    // can hold (no code-page-1252 form, or a character Windows forbids in names): the machine
    // could not name them, so a walk passes them over. Throws VbError as listNames does.
    std::vector<DirEntry> listNames() const;
    // A subfolder by a name listNames gave. Throws VbError: 76 missing or not a folder, 70
    // access denied (also when this folder may be read but not searched).
    OpenFolder open(std::string_view name) const;
    // The folder that holds this one, when it is the folder with the identity given: nullopt
    // when this folder was reached through a link from elsewhere, or ".." cannot be opened.
    std::optional<OpenFolder> openParent(const Identity& expected) const;

private:
    friend class FileSystem;
    OpenFolder(int fd, bool link, std::string path = {}) // takes the descriptor
        : m_fd(fd), m_link(link), m_path(std::move(path)) {}
    void release() noexcept;

    int m_fd = -1;
    bool m_link = false;
    std::string m_path;            // Windows: the path it was opened by, where Windows cannot name a handle
    mutable bool m_listed = false; // the descriptor's position is past the start
    mutable bool m_identityKnown = false;
    mutable Identity m_identity;
};

// An exclusive hold on a lock file of the machine, given up when the object goes or its
// program ends: two programs that use the same generated files take it first. Move-only.
class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    bool held() const { return m_fd >= 0; }

private:
    friend class FileSystem;
    explicit FileLock(int fd) : m_fd(fd) {}
    void release() noexcept;

    int m_fd = -1;
};

class FileSystem {
public:
    // drivesRoot: <machine>/drives; drives: the [drives] table of machine.ini.
    FileSystem(std::filesystem::path drivesRoot, std::vector<DriveInfo> drives);

    // Host path of an existing or to-be-created item; the last component may be missing.
    // Accepts "C:\a\b", "c:/a/b", "C:\", "C:"; throws 76 for relative or unknown-drive paths,
    // 71 for a drive that is not ready.
    std::filesystem::path hostPath(std::string_view winPath) const;
    // Host path of an existing item, nullopt when it is missing; throws as hostPath does.
    std::optional<std::filesystem::path> existingHostPath(std::string_view winPath) const;
    // The host path of an item a program opens itself; throws 70 when the path leads out of the
    // machine's drives through a link, also a dangling one (no program of the machine reads or
    // writes outside its folder), and as hostPath does.
    std::filesystem::path confinedHostPath(std::string_view winPath) const;
    // Windows path of a host path under the drives folder (real case kept), or nullopt.
    std::optional<std::string> windowsPath(const std::filesystem::path& host) const;

    bool exists(std::string_view winPath) const noexcept;
    bool directoryExists(std::string_view winPath) const noexcept;
    bool fileExists(std::string_view winPath) const noexcept;

    // Entries of a folder, "." and ".." excluded, sorted ignoring case. Throws 76 / 71.
    std::vector<DirEntry> list(std::string_view winDir) const;
    // The same entries, order and errors as list, for walks over many folders: only the name
    // and isDirectory are read (attributes is Directory or Normal, size 0).
    std::vector<DirEntry> listNames(std::string_view winDir) const;
    // A folder opened for a walk; throws as list does.
    OpenFolder openFolder(std::string_view winDir) const;

    std::string readFile(std::string_view winPath) const;
    // Written to a temporary file in the same folder, flushed, then renamed over the target:
    // a crash leaves the old file or the new one. Throws 76 when the folder is missing.
    // A rewritten file keeps its mode; a new host program (ELF) gets its run bit.
    void writeFileAtomic(std::string_view winPath, std::string_view bytes);
    void createDirectory(std::string_view winPath); // parents too
    void removeFile(std::string_view winPath);
    // An empty folder only: throws 75 when it holds anything or is read-only, 76 when it is missing.
    // What a writer killed mid-write left in it does not count.
    void removeDirectory(std::string_view winPath);
    // Removes what writers killed mid-write left in a folder (no listing shows it).
    void removeOrphanWrites(std::string_view winDir);
    void copyFile(std::string_view from, std::string_view to); // replaces the target
    // Renames or moves a file or folder within its drive; 75 when the target exists.
    void rename(std::string_view from, std::string_view to);

    unsigned attributes(std::string_view winPath) const; // throws 53/76
    void setAttributes(std::string_view winPath, unsigned attributes);

    // Takes the lock file winPath (made when missing), waiting up to limit while another
    // program holds it; not held when the limit passed or the file cannot be made.
    FileLock lock(std::string_view winPath, std::chrono::milliseconds limit) const;

    // The [drives] table; ready reflects whether the drive's folder exists now.
    const std::vector<DriveInfo>& drives() const;

private:
    struct Resolved;
    Resolved resolve(std::string_view winPath) const;
    // The host path taken letter for letter, or nullopt when the path has "." or ".."; throws
    // as hostPath does for a malformed path or an unknown drive.
    std::optional<std::filesystem::path> exactHostPath(std::string_view winPath) const;
    // The open folder of a path (real case first, then resolved) and its host path.
    int openHostFolder(std::string_view winDir, std::filesystem::path& host) const;
    std::vector<DirEntry> listFolder(std::string_view winDir, bool details) const;
    void writeHost(const std::filesystem::path& target, std::string_view bytes, unsigned mode) const;
    // Throws 70 when host leads out of the drives through a link (through its last component
    // too when followLast).
    void confine(const std::filesystem::path& host, bool followLast) const;

    std::filesystem::path m_root;
    mutable std::vector<DriveInfo> m_drives;
};

} // namespace korva
