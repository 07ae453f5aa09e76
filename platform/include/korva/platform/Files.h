#pragma once
// Windows paths over <machine>/drives/X/. Each component matches ignoring case, names keep
// their case, listings come in case-insensitive alphabetical order. Attributes live in the
// extended attribute user.dosattrib as letters HSR. Failures throw VbError:
// 76 path not found (also a path outside any drive), 71 disk not ready (a drive without a
// folder), 53 file not found, 70 permission denied, 61 disk full, 75 path/file access error.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

namespace fileattr {
inline constexpr unsigned Normal = 0;
inline constexpr unsigned ReadOnly = 1;
inline constexpr unsigned Hidden = 2;
inline constexpr unsigned System = 4;
inline constexpr unsigned Directory = 16;
inline constexpr unsigned Archive = 32;
} // namespace fileattr

struct DirEntry {
    std::string name; // code page 1252, real case
    bool isDirectory = false;
    unsigned attributes = fileattr::Normal; // ReadOnly | Hidden | System (| Directory)
    std::uint64_t size = 0;
};

enum class DriveType { Removable, Fixed, Remote, CdRom, RamDisk };

struct DriveInfo {
    char letter = 'C'; // upper case
    DriveType type = DriveType::Fixed;
    bool ready = false; // a folder drives/X exists
    std::string label;  // volume label, may be empty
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

    std::string readFile(std::string_view winPath) const;
    // Written to a temporary file in the same folder, flushed, then renamed over the target:
    // a crash leaves the old file or the new one. Throws 76 when the folder is missing.
    void writeFileAtomic(std::string_view winPath, std::string_view bytes);
    void createDirectory(std::string_view winPath); // parents too
    void removeFile(std::string_view winPath);
    // An empty folder only: throws 75 when it holds anything, 76 when it is missing.
    void removeDirectory(std::string_view winPath);
    void copyFile(std::string_view from, std::string_view to); // replaces the target

    unsigned attributes(std::string_view winPath) const; // throws 53/76
    void setAttributes(std::string_view winPath, unsigned attributes);

    // The [drives] table; ready reflects whether the drive's folder exists now.
    const std::vector<DriveInfo>& drives() const;

private:
    struct Resolved;
    Resolved resolve(std::string_view winPath) const;
    // The host path taken letter for letter, or nullopt when the path has "." or ".."; throws
    // as hostPath does for a malformed path or an unknown drive.
    std::optional<std::filesystem::path> exactHostPath(std::string_view winPath) const;
    std::vector<DirEntry> listFolder(std::string_view winDir, bool details) const;
    unsigned attributesAt(int dirFd, const char* name, const std::filesystem::path& host) const;
    void writeHost(const std::filesystem::path& target, std::string_view bytes, unsigned mode) const;

    std::filesystem::path m_root;
    mutable std::vector<DriveInfo> m_drives;
};

} // namespace korva
