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

struct DirectoryRow {
    std::string id, parent, defaultDir;
};
struct ComponentRow {
    std::string id, directory;
    int attributes = 0;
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
    std::string id, directory, name, component, target, arguments, description, workingDirectory;
};

struct Package {
    std::map<std::string, std::string> properties;
    std::vector<DirectoryRow> directories;
    std::vector<ComponentRow> components; // of the features that install by default
    std::vector<FileRow> files;
    std::vector<RegistryRow> registry;
    std::vector<ShortcutRow> shortcuts;
    std::vector<std::pair<std::string, std::string>> createFolders; // directory, component
    std::map<std::string, std::string> fileData;                    // file key -> bytes
    bool is64Bit = false; // the summary's platform is x64 or Intel64

    std::string property(const std::string& name) const {
        auto it = properties.find(name);
        return it == properties.end() ? std::string() : it->second;
    }
};

// Reads the package at a host path; external cabinets are looked for next to it.
Package readPackage(const std::filesystem::path& hostPath);

} // namespace korva::msi
