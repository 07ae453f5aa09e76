#pragma once
// A Windows Installer package as msiexec installs it: the tables it acts on, read through
// libmsi, and the files of its cabinets. Texts are code page 1252, as the machine keeps them.
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva::msi {

// The package cannot be opened or read: a missing file, not a package, a damaged cabinet.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The package opens but breaks the rules of a package (a product code that is no GUID, a
// number column holding text): Windows Installer's 1620.
class InvalidPackage : public PackageError {
public:
    using PackageError::PackageError;
};

struct DirectoryRow {
    std::string id, parent, defaultDir;
};
struct ComponentRow {
    std::string id, componentId, directory;
    int attributes = 0;
    std::string condition, keyPath;
};
struct FileRow {
    std::string key, component, fileName;
    int attributes = 0;
    int sequence = 0;
};
struct RegistryRow {
    std::string id;
    int root = 2;
    std::string key;
    std::optional<std::string> name, value;
    std::string component;
};
struct ShortcutRow {
    std::string id, directory, name, component, target, arguments, description, workingDirectory, icon;
    int iconIndex = 0;
};
struct UpgradeRow {
    std::string upgradeCode, versionMin, versionMax, language;
    int attributes = 0;
    std::string actionProperty;
};
struct LaunchConditionRow {
    std::string condition, description;
};
struct SequenceRow {
    std::string action, condition;
    int sequence = 0;
};
struct CustomActionRow {
    std::string action;
    int type = 0;
    std::string source, target;
};
struct ServiceInstallRow {
    std::string id, name, displayName;
    int serviceType = 0, startType = 0, errorControl = 0;
    std::string arguments, component;
};
struct ServiceControlRow {
    std::string id, name;
    int event = 0;
    std::string arguments;
    bool wait = false;
    std::string component;
};
// An AppSearch row whose signature is a RegLocator of a raw value: the property it sets.
struct RegistrySearchRow {
    std::string property;
    int root = 2;
    std::string key, name;
    bool native = false; // the 64-bit view
};
struct RemoveFileRow {
    std::string id, component, fileName, directory;
    int installMode = 0;
};

// The tables of a package as read, before they mean anything: each row's fields as text
// (numbers in decimal, a stream's bytes), a null field as none.
using TableRow = std::vector<std::optional<std::string>>;
using Tables = std::map<std::string, std::vector<TableRow>>;

struct Package {
    std::map<std::string, std::string> properties;
    std::vector<DirectoryRow> directories;
    std::vector<ComponentRow> components; // of the features that install at the install level
    std::vector<std::string> features;    // the features that install
    std::vector<FileRow> files;
    std::vector<RegistryRow> registry;
    std::vector<ShortcutRow> shortcuts;
    std::vector<std::pair<std::string, std::string>> createFolders; // directory, component
    std::vector<UpgradeRow> upgrades;
    std::vector<LaunchConditionRow> launchConditions;
    std::vector<SequenceRow> executeSequence; // in sequence order
    std::map<std::string, CustomActionRow> customActions;
    std::vector<ServiceInstallRow> serviceInstalls;
    std::vector<ServiceControlRow> serviceControls;
    std::vector<RemoveFileRow> removeFiles;
    std::vector<RegistrySearchRow> registrySearches;
    std::vector<std::string> unsupportedTables;  // tables with rows that this installer does not carry out
    std::map<std::string, std::string> fileData; // file key -> bytes
    std::map<std::string, std::string> icons;    // Icon table: name -> bytes
    bool is64Bit = false;                        // the summary's platform is x64 or Intel64

    std::string property(const std::string& name) const {
        auto it = properties.find(name);
        return it == properties.end() ? std::string() : it->second;
    }
};

// Reads the package at a host path. libmsi and the cabinet reader run in a child process, so
// that a damaged package that crashes them fails as a package that cannot be opened.
// External cabinets are plain file names beside the package. installLevel, when given,
// replaces the package's INSTALLLEVEL.
Package readPackage(const std::filesystem::path& hostPath, std::optional<int> installLevel = std::nullopt);

// The raw tables of a package, read in this process (readPackage's child).
Tables readTables(const std::filesystem::path& hostPath);
// What the tables mean; throws InvalidPackage for tables that break a package's rules.
Package packageFromTables(const Tables& tables, std::optional<int> installLevel = std::nullopt);

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} in upper case, as a product code must be.
bool isGuid(const std::string& text);

} // namespace korva::msi
