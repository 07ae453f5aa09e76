#pragma once
// Installing and removing a package on the machine, as Windows Installer does: folders, files,
// registry values (a 32-bit component writes the 32-bit view), shortcuts, and the product's
// record under ...\CurrentVersion\Uninstall\{ProductCode} (native view) with the package
// cached in <Windows>\Installer\{ProductCode}.msi for a later removal. Everything goes through
// the machine's files and registry. A failed install undoes what it did.
#include "tools/shared/msi/MsiPackage.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace korva {
class Machine;
class Registry;
} // namespace korva

namespace korva::msi {

inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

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
    Installation(Machine& machine, const Package& package, LogLine log);

    // A directory of the package, ending in a backslash (throws InstallError for an unknown id).
    std::string directory(const std::string& id) const;
    // A formatted text: [Property], [Directory], [#FileKey], [$Component], [\x], [~].
    std::string format(const std::string& text) const;

    // packageWinPath: where the package was started from (kept as its source and cached).
    void install(const std::string& packageWinPath);
    // Removes what the package installs; what is gone already is skipped, what the user added
    // to its folders stays.
    void remove();

private:
    std::string filePath(const FileRow& file) const;
    bool is64BitComponent(const std::string& component) const;

    Machine& m_machine;
    const Package& m_package;
    LogLine m_log;
    std::map<std::string, std::string> m_properties; // the package's, the machine's folders, directories
};

bool productInstalled(const Registry& registry, const std::string& productCode);
// The cached package of an installed product, from its record.
std::optional<std::string> cachedPackage(const Registry& registry, const std::string& productCode);

// A folder path with one final backslash, and without (a drive's root keeps its own).
std::string withBackslash(std::string path);
std::string withoutBackslash(std::string path);

// A shell link (.lnk) to target, in the binary form Windows' shell reads.
std::string shellLink(const std::string& target, const std::string& arguments, const std::string& workingDir,
                      const std::string& description);

} // namespace korva::msi
