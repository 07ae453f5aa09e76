#pragma once
// Installing and removing a package on the machine, as Windows Installer does: folders, files,
// registry values (a 32-bit component writes the 32-bit view), shortcuts, and the product's
// record under ...\CurrentVersion\Uninstall\{ProductCode} (native view) with the package
// cached in <Windows>\Installer\{ProductCode}.msi for a later removal. Related products are
// found by upgrade code, launch conditions are checked, and each component records the
// products that hold it, so that a shared component stays while one of them is installed.
// Everything goes through the machine's files and registry. A failed install undoes what it
// did; one cut off is undone at the next start (recoverInterruptedInstall).
#include "tools/shared/msi/MsiPackage.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva {
class Machine;
class Registry;
} // namespace korva

namespace korva::msi {

inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Where Windows Installer keeps which products hold a component, and each upgrade code's products.
inline constexpr const char* kComponentsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components\\";
inline constexpr const char* kUpgradeCodesKey = "SOFTWARE\\Classes\\Installer\\UpgradeCodes\\";

// A failure with Windows Installer's error number and the text its box shows.
class InstallError : public std::runtime_error {
public:
    InstallError(int code, const std::string& text) : std::runtime_error(text), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

using LogLine = std::function<void(const std::string&)>;

class Installation {
public:
    // properties: public properties of the command line, over the package's own.
    Installation(Machine& machine, const Package& package, LogLine log,
                 std::map<std::string, std::string> properties = {});

    // A directory of the package, ending in a backslash (throws InstallError for an unknown id).
    std::string directory(const std::string& id) const;
    // A formatted text: [Property], [Directory], [#FileKey], [$Component], [\x], [~].
    std::string format(const std::string& text) const;
    std::string property(const std::string& name) const;

    // packageWinPath: where the package was started from (kept as its source and cached).
    // The older products that the package replaces are removed (RemoveExistingProducts).
    void install(const std::string& packageWinPath);
    // Removes what the package installs; what is gone already is skipped, what the user added
    // to its folders stays, and a component another product holds stays too. A file that a
    // running process holds stays until the next restart of Windows (rebootRequired).
    void remove();
    // A restart of Windows completes the run (files in use, ScheduleReboot): Windows Installer's 3010.
    bool rebootRequired() const { return m_rebootRequired; }

private:
    void setProperty(const std::string& name, const std::string& value);
    void resolveDirectories();
    std::optional<bool> condition(const std::string& text) const;
    std::string filePath(const FileRow& file) const;
    const ComponentRow* component(const std::string& id) const;
    bool is64BitComponent(const std::string& component) const;
    std::string keyPathOf(const ComponentRow& c) const;
    std::string shortcutTarget(const ShortcutRow& s) const;
    std::string iconPath(const std::string& icon) const;
    // The immediate part of the sequence: related products, launch conditions, the actions
    // that set properties, and a refusal of what cannot be carried out. Changes nothing.
    void prepare(bool removing);
    std::vector<std::string> productsToRemove() const;
    // The ServiceControl rows' events of this run: stop (2), delete (8), start (1).
    void controlServices(bool removing, int event);
    bool removeExistingFirst() const;

    Machine& m_machine;
    const Package& m_package;
    LogLine m_log;
    std::map<std::string, std::string> m_properties; // the package's, the machine's folders, directories
    std::set<std::string> m_fixed;                   // properties set by name, which a directory keeps
    std::set<std::string> m_sharedComponents;        // held by another product: a removal keeps them
    bool m_rebootRequired = false;
};

bool productInstalled(const Registry& registry, const std::string& productCode);
// The cached package of an installed product, from its record.
std::optional<std::string> cachedPackage(const Registry& registry, const std::string& productCode);
// The installed products recorded for an upgrade code.
std::vector<std::string> relatedProducts(const Registry& registry, const std::string& upgradeCode);

// A GUID in the packed form of Windows Installer's keys, and back.
std::string packedGuid(const std::string& guid);
std::string unpackedGuid(const std::string& packed);

// One installation at a time on a machine, as Windows Installer allows: held for the whole run
// of an installer, so that none undoes the rollback script of one still running.
class InstallerLock {
public:
    // Waits up to limitSeconds for another installer to end.
    InstallerLock(const Machine& machine, int limitSeconds = 60);
    ~InstallerLock();
    InstallerLock(const InstallerLock&) = delete;
    InstallerLock& operator=(const InstallerLock&) = delete;
    // False when another installation still ran at the limit: Windows Installer's 1618.
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// Undoes an install that was cut off (its rollback script is still on disk); true when there
// was one. Call it holding the InstallerLock.
bool recoverInterruptedInstall(Machine& machine, const LogLine& log);

// A folder path with one final backslash, and without (a drive's root keeps its own).
std::string withBackslash(std::string path);
std::string withoutBackslash(std::string path);

// A shell link (.lnk) to target, in the binary form Windows' shell reads; icon is a file whose
// iconIndex-th icon the link shows.
std::string shellLink(const std::string& target, const std::string& arguments, const std::string& workingDir,
                      const std::string& description, const std::string& icon = "", int iconIndex = 0);

} // namespace korva::msi
