#pragma once
// HKEY_LOCAL_MACHINE of the simulated machine, kept in <machine>/registry.reg (REGEDIT4 text,
// code page 1252). Keys and value names match ignoring case and keep their case.
// Every read sees another process's last write; every change is a locked read-modify-write
// followed by an atomic replace of the file. A malformed file throws RegistryError naming
// file and line and is never overwritten.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// Type numbers as Windows reports them.
namespace regtype {
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr std::uint32_t REG_LINK = 6;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_RESOURCE_LIST = 8;
inline constexpr std::uint32_t REG_FULL_RESOURCE_DESCRIPTOR = 9;
inline constexpr std::uint32_t REG_RESOURCE_REQUIREMENTS_LIST = 10;
inline constexpr std::uint32_t REG_QWORD = 11;
} // namespace regtype

struct RegValue {
    std::uint32_t type = regtype::REG_NONE;
    std::string data; // raw bytes as stored; "text" values include their terminating NUL

    // Text stored with its terminating NUL, as Windows' own tools write it.
    static RegValue text(std::string_view s, std::uint32_t type = regtype::REG_SZ);
    static RegValue dword(std::uint32_t v);
    static RegValue qword(std::uint64_t v);
    bool operator==(const RegValue&) const = default;
};

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Program: the view of our 32-bit programs; on a 64-bit machine "SOFTWARE\X" is stored as
// "SOFTWARE\Wow6432Node\X" (and "SOFTWARE\Wow6432Node\X" is itself; "SOFTWARE\Classes" and
// "SYSTEM" are not redirected). Native: the stored layout, for tests and machine tools.
enum class RegView { Program, Native };
enum class RegAccess { Read, ReadWrite };

class Registry {
public:
    // file: the registry.reg path; is64Bit: whether redirection applies to the Program view.
    Registry(std::filesystem::path file, bool is64Bit);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const std::filesystem::path& file() const { return m_file; }

    // Key paths are relative to HKEY_LOCAL_MACHINE ("SOFTWARE\MySQL AB\MySQL Server 5.1").
    // False when the key is missing, or when ReadWrite is asked of a read-only key.
    bool openKey(std::string_view key, RegAccess access, RegView view = RegView::Program) const;
    std::optional<RegValue> queryValue(std::string_view key, std::string_view name,
                                       RegView view = RegView::Program) const;
    // Writes (creating the value, not the key). False when the key is missing or read-only.
    bool setValue(std::string_view key, std::string_view name, const RegValue& value,
                  RegView view = RegView::Program);
    // Creates the key and its missing parents.
    void createKey(std::string_view key, RegView view = RegView::Program);
    // Removes a key with its subtree; false when missing.
    bool deleteKey(std::string_view key, RegView view = RegView::Program);
    bool deleteValue(std::string_view key, std::string_view name, RegView view = RegView::Program);
    std::vector<std::string> subKeys(std::string_view key, RegView view = RegView::Program) const;
    std::vector<std::string> valueNames(std::string_view key, RegView view = RegView::Program) const;
    // A read-only key refuses ReadWrite opens and writes (an access right the process lacks).
    void setKeyReadOnly(std::string_view key, bool readOnly, RegView view = RegView::Program);

    // The stored key path for a key in a view.
    std::string storedPath(std::string_view key, RegView view) const;

private:
    struct Hive;
    // The parsed file, reloaded when the file changed since the last look (compared by inode,
    // size and modification time; a change of the read-only list rewrites the file too).
    // Caller holds m_mutex.
    const Hive& current() const;
    void reload(bool locked) const;
    template <class F> auto modify(F&& change);

    std::filesystem::path m_file;
    std::filesystem::path m_readOnlyFile; // registry.readonly: stored paths of read-only keys
    std::filesystem::path m_lockFile;     // registry.reg.lock: flock'ed by every writer
    bool m_is64Bit;
    int m_folderFd = -1; // the machine folder, so the per-access stat walks one name only
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Hive> m_cache;
};

} // namespace korva
