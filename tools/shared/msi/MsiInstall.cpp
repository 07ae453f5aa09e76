#include "tools/shared/msi/MsiInstall.h"

#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace korva::msi {

namespace {

// "SHORT~1|Long name" -> "Long name"; the target part of "target:source".
std::string longName(const std::string& name) {
    std::string target = name.substr(0, name.find(':'));
    const std::size_t bar = target.find('|');
    return bar == std::string::npos ? target : target.substr(bar + 1);
}

std::string parentKey(const std::string& key) {
    const std::size_t slash = key.find_last_of('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// The folders Windows Installer names by property, for a 32-bit package on this machine.
std::map<std::string, std::string> machineFolders(const Machine& machine) {
    const SystemQueries& sys = machine.system();
    const std::string windows = withBackslash(sys.windowsDirectory());
    const std::string drive = windows.substr(0, 3);
    const bool vista = sys.version().major >= 6;
    const std::string programFiles = drive + (sys.is64Bit() ? "Program Files (x86)\\" : "Program Files\\");
    const std::string allUsers =
        vista ? drive + "ProgramData\\" : drive + "Documents and Settings\\All Users\\";
    const std::string programs = allUsers + (vista ? "Microsoft\\Windows\\Start Menu\\" : "Start Menu\\");
    std::map<std::string, std::string> f{
        {"ROOTDRIVE", drive},
        {"WindowsVolume", drive},
        {"WindowsFolder", windows},
        {"SystemFolder", sys.is64Bit() ? windows + "SysWOW64\\" : withBackslash(sys.systemDirectory())},
        {"TempFolder", windows + "Temp\\"},
        {"ProgramFilesFolder", programFiles},
        {"CommonFilesFolder", programFiles + "Common Files\\"},
        {"CommonAppDataFolder", vista ? allUsers : allUsers + "Application Data\\"},
        {"DesktopFolder", vista ? drive + "Users\\Public\\Desktop\\" : allUsers + "Desktop\\"},
        {"StartMenuFolder", programs},
        {"ProgramMenuFolder", programs + "Programs\\"},
        {"StartupFolder", programs + "Programs\\Startup\\"},
    };
    if (sys.is64Bit()) {
        f["System64Folder"] = withBackslash(sys.systemDirectory());
        f["ProgramFiles64Folder"] = drive + "Program Files\\";
        f["CommonFiles64Folder"] = drive + "Program Files\\Common Files\\";
    }
    return f;
}

// What an install did, undone in reverse order when a later step fails.
class Rollback {
public:
    ~Rollback() {
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
            try {
                (*it)();
            } catch (const std::exception&) {
                // Undo what can be undone; one step that fails must not keep the others.
            }
        }
    }
    void add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void commit() { m_steps.clear(); }

private:
    std::vector<std::function<void()>> m_steps;
};

// Creates a folder and its missing parents, noting each one made for the rollback.
void makeFolder(FileSystem& files, const std::string& dir, Rollback& rollback) {
    std::vector<std::string> missing;
    for (std::string d = withoutBackslash(dir); d.size() > 3 && !files.directoryExists(d); d = parentKey(d))
        missing.push_back(d);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        try {
            files.createDirectory(*it);
        } catch (const VbError&) {
            throw InstallError(1310, "Error 1310. Error writing to file: " + *it +
                                         ".  Verify that you have access to that directory.");
        }
        rollback.add([&files, d = *it] { files.removeDirectory(d); });
    }
}

// Writes a file, keeping what was there for the rollback.
void writeFile(FileSystem& files, const std::string& path, const std::string& bytes, unsigned attributes,
               Rollback& rollback) {
    std::optional<std::string> before;
    unsigned beforeAttributes = 0;
    if (files.fileExists(path)) {
        before = files.readFile(path);
        beforeAttributes =
            files.attributes(path) & (fileattr::ReadOnly | fileattr::Hidden | fileattr::System);
    }
    try {
        if (before && beforeAttributes)
            files.setAttributes(path, fileattr::Normal); // a repair replaces a read-only file too
        files.writeFileAtomic(path, bytes);
        if (attributes)
            files.setAttributes(path, attributes);
    } catch (const VbError&) {
        throw InstallError(1310, "Error 1310. Error writing to file: " + path +
                                     ".  Verify that you have access to that directory.");
    }
    rollback.add([&files, path, before, beforeAttributes] {
        files.setAttributes(path, fileattr::Normal);
        if (before) {
            files.writeFileAtomic(path, *before);
            files.setAttributes(path, beforeAttributes);
        } else {
            files.removeFile(path);
        }
    });
}

// Registry value text: "#123" a number, "#x0A0B" bytes, "#%..." expandable, "[~]" a list.
RegValue registryValue(const std::string& formatted, bool list) {
    if (formatted.size() >= 2 && formatted[0] == '#' && formatted[1] == '#')
        return RegValue::text(formatted.substr(1));
    if (!formatted.empty() && formatted[0] == '#') {
        if (formatted.size() >= 2 && (formatted[1] == 'x' || formatted[1] == 'X')) {
            RegValue v{regtype::REG_BINARY, {}};
            for (std::size_t i = 2; i + 1 < formatted.size(); i += 2)
                v.data += static_cast<char>(std::stoi(formatted.substr(i, 2), nullptr, 16));
            return v;
        }
        if (formatted.size() >= 2 && formatted[1] == '%')
            return RegValue::text(formatted.substr(2), regtype::REG_EXPAND_SZ);
        return RegValue::dword(static_cast<std::uint32_t>(std::stol(formatted.substr(1))));
    }
    if (list) {
        std::string data;
        for (const std::string& piece : splitNonEmpty(formatted, '\0'))
            data += piece + '\0';
        return RegValue::text(data, regtype::REG_MULTI_SZ);
    }
    return RegValue::text(formatted);
}

std::string registryError(const std::string& key) {
    return "Error 1402. Could not open key: HKEY_LOCAL_MACHINE\\" + key +
           ".  Verify that you have sufficient access to that key, or contact your support personnel.";
}

void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

} // namespace

std::string withBackslash(std::string path) {
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

std::string withoutBackslash(std::string path) {
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

std::string shellLink(const std::string& target, const std::string& arguments, const std::string& workingDir,
                      const std::string& description) {
    enum : std::uint32_t { HasLinkInfo = 0x2, HasName = 0x4, HasWorkingDir = 0x10, HasArguments = 0x20 };
    std::uint32_t flags = HasLinkInfo;
    if (!description.empty())
        flags |= HasName;
    if (!workingDir.empty())
        flags |= HasWorkingDir;
    if (!arguments.empty())
        flags |= HasArguments;
    std::string s;
    put32(s, 0x4C);
    s += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    put32(s, flags);
    put32(s, 0x20);          // the target is an archive-flagged file
    s += std::string(24, 0); // creation, access and write times
    put32(s, 0);             // file size
    put32(s, 0);             // icon index
    put32(s, 1);             // shown normally
    s += std::string(12, 0); // hot key and reserved fields

    // LinkInfo: a fixed drive (the volume) and the local path.
    const std::string volume = [] {
        std::string v;
        put32(v, 0x11);
        put32(v, 3); // fixed drive
        put32(v, 0); // serial number
        put32(v, 0x10);
        v += '\0'; // no label
        return v;
    }();
    const std::uint32_t header = 0x1C;
    const std::uint32_t basePath = header + static_cast<std::uint32_t>(volume.size());
    const std::uint32_t suffix = basePath + static_cast<std::uint32_t>(target.size()) + 1;
    put32(s, suffix + 1);
    put32(s, header);
    put32(s, 1); // volume and local base path
    put32(s, header);
    put32(s, basePath);
    put32(s, 0);
    put32(s, suffix);
    s += volume;
    s += target + '\0';
    s += '\0';

    for (const std::string* text : {&description, &workingDir, &arguments}) {
        if (text->empty())
            continue;
        put16(s, static_cast<std::uint16_t>(text->size()));
        s += *text;
    }
    put32(s, 0); // terminal block
    return s;
}

Installation::Installation(Machine& machine, const Package& package, LogLine log)
    : m_machine(machine), m_package(package), m_log(std::move(log)), m_properties(package.properties) {
    for (const auto& [name, value] : machineFolders(machine))
        m_properties.emplace(name, value);
    if (!m_properties.count("TARGETDIR"))
        m_properties["TARGETDIR"] = m_properties["ROOTDRIVE"];
    // Each directory is a property holding its path, resolved parent first.
    std::map<std::string, const DirectoryRow*> rows;
    for (const DirectoryRow& d : package.directories)
        rows[d.id] = &d;
    std::set<std::string> resolving;
    std::function<std::string(const std::string&)> resolve = [&](const std::string& id) -> std::string {
        if (auto it = m_properties.find(id); it != m_properties.end())
            return it->second = withBackslash(it->second);
        auto row = rows.find(id);
        if (row == rows.end() || !resolving.insert(id).second)
            throw InstallError(1603, "The directory " + id + " of the package cannot be resolved.");
        const std::string base = row->second->parent.empty() || row->second->parent == id
                                     ? m_properties["TARGETDIR"]
                                     : resolve(row->second->parent);
        const std::string name = longName(row->second->defaultDir);
        const std::string path = name == "." || name == "SourceDir" ? base : base + name + "\\";
        return m_properties[id] = path;
    };
    for (const DirectoryRow& d : package.directories)
        resolve(d.id);
}

std::string Installation::directory(const std::string& id) const {
    auto it = m_properties.find(id);
    if (it == m_properties.end())
        throw InstallError(1603, "The directory " + id + " of the package cannot be resolved.");
    return it->second;
}

std::string Installation::filePath(const FileRow& file) const {
    for (const ComponentRow& c : m_package.components)
        if (c.id == file.component)
            return directory(c.directory) + longName(file.fileName);
    throw InstallError(1603, "The file " + file.key + " belongs to no component of the package.");
}

bool Installation::is64BitComponent(const std::string& component) const {
    for (const ComponentRow& c : m_package.components)
        if (c.id == component)
            return (c.attributes & 0x100) != 0;
    return false;
}

std::string Installation::format(const std::string& text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '[' ? text.find(']', i + 1) : std::string::npos;
        if (close == std::string::npos) {
            out += text[i];
            continue;
        }
        const std::string inner = text.substr(i + 1, close - i - 1);
        if (inner.size() >= 2 && inner[0] == '\\') {
            out += inner.substr(1);
        } else if (inner == "~") {
            out += '\0';
        } else if (!inner.empty() && (inner[0] == '#' || inner[0] == '!')) {
            for (const FileRow& f : m_package.files)
                if (f.key == inner.substr(1))
                    out += filePath(f);
        } else if (!inner.empty() && inner[0] == '$') {
            for (const ComponentRow& c : m_package.components)
                if (c.id == inner.substr(1))
                    out += directory(c.directory);
        } else if (auto it = m_properties.find(inner); it != m_properties.end()) {
            out += it->second;
        }
        i = close;
    }
    return out;
}

void Installation::install(const std::string& packageWinPath) {
    FileSystem& files = m_machine.files();
    Registry& registry = m_machine.registry();
    const std::string code = m_package.property("ProductCode");
    const std::string product = m_package.property("ProductName");
    Rollback rollback;

    m_log("Action start: CreateFolders.");
    for (const auto& [dir, component] : m_package.createFolders)
        makeFolder(files, directory(dir), rollback);

    m_log("Action start: InstallFiles.");
    for (const FileRow& f : m_package.files) {
        const std::string path = filePath(f);
        makeFolder(files, parentKey(path), rollback);
        m_log("File: " + path);
        writeFile(files, path, m_package.fileData.at(f.key),
                  static_cast<unsigned>(f.attributes) &
                      (fileattr::ReadOnly | fileattr::Hidden | fileattr::System),
                  rollback);
    }

    m_log("Action start: WriteRegistryValues.");
    for (const RegistryRow& r : m_package.registry) {
        if (r.root == 1 || r.root == 3) {
            m_log("Registry: " + r.key + " is of the user's hive, which this machine does not keep; skipped");
            continue;
        }
        const std::string key = withoutBackslash((r.root == 0 ? "SOFTWARE\\Classes\\" : "") + format(r.key));
        const RegView view = is64BitComponent(r.component) ? RegView::Native : RegView::Program;
        if (!registry.openKey(key, RegAccess::Read, view)) {
            std::string top = key;
            while (!parentKey(top).empty() && !registry.openKey(parentKey(top), RegAccess::Read, view))
                top = parentKey(top);
            registry.createKey(key, view);
            rollback.add([&registry, top, view] { registry.deleteKey(top, view); });
        }
        if (!registry.openKey(key, RegAccess::ReadWrite, view))
            throw InstallError(1402, registryError(key));
        const std::string name = r.name.value_or("");
        if (!r.value && (name == "+" || name == "*" || name == "-" || name.empty()))
            continue; // the key alone
        const std::string formatted = format(r.value.value_or(""));
        const bool list = r.value && r.value->find("[~]") != std::string::npos;
        const std::optional<RegValue> before = registry.queryValue(key, name, view);
        m_log("Registry: " + registry.storedPath(key, view) + " " + name + " = " + formatted);
        if (!registry.setValue(key, name, registryValue(formatted, list), view))
            throw InstallError(1402, registryError(key));
        rollback.add([&registry, key, name, before, view] {
            if (before)
                registry.setValue(key, name, *before, view);
            else
                registry.deleteValue(key, name, view);
        });
    }

    m_log("Action start: CreateShortcuts.");
    for (const ShortcutRow& s : m_package.shortcuts) {
        const std::string dir = directory(s.directory);
        makeFolder(files, dir, rollback);
        const std::string path = dir + longName(s.name) + ".lnk";
        m_log("Shortcut: " + path);
        writeFile(files, path,
                  shellLink(format(s.target), format(s.arguments),
                            s.workingDirectory.empty() ? std::string()
                                                       : withoutBackslash(directory(s.workingDirectory)),
                            s.description),
                  0, rollback);
    }

    m_log("Action start: RegisterProduct.");
    const std::string installer = directory("WindowsFolder") + "Installer";
    const std::string cache = installer + "\\" + code + ".msi";
    if (!equalsIgnoreCase(cache, packageWinPath)) {
        makeFolder(files, installer, rollback);
        writeFile(files, cache, files.readFile(packageWinPath), 0, rollback);
    }
    const std::string record = kUninstallKey + code;
    const bool recorded = registry.openKey(record, RegAccess::Read, RegView::Native);
    registry.createKey(record, RegView::Native);
    if (!recorded)
        rollback.add([&registry, record] { registry.deleteKey(record, RegView::Native); });
    const DateTime now = m_machine.clock().now();
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);
    const std::string source = packageWinPath.substr(0, packageWinPath.find_last_of('\\') + 1);
    const std::pair<const char*, RegValue> values[] = {
        {"DisplayName", RegValue::text(product)},
        {"DisplayVersion", RegValue::text(m_package.property("ProductVersion"))},
        {"Publisher", RegValue::text(m_package.property("Manufacturer"))},
        {"InstallLocation", RegValue::text(format(m_package.property("ARPINSTALLLOCATION")))},
        {"InstallSource", RegValue::text(source)},
        {"InstallDate", RegValue::text(date)},
        {"LocalPackage", RegValue::text(cache)},
        {"ModifyPath", RegValue::text("MsiExec.exe /I" + code)},
        {"UninstallString", RegValue::text("MsiExec.exe /X" + code)},
        {"WindowsInstaller", RegValue::dword(1)},
    };
    for (const auto& [name, value] : values)
        if (!registry.setValue(record, name, value, RegView::Native))
            throw InstallError(1402, registryError(record));
    rollback.commit();
    m_log("Product: " + product + " -- Installation completed successfully.");
}

void Installation::remove() {
    FileSystem& files = m_machine.files();
    Registry& registry = m_machine.registry();
    const std::string code = m_package.property("ProductCode");

    auto removeFile = [&](const std::string& path) {
        if (!files.fileExists(path))
            return;
        try {
            files.setAttributes(path, fileattr::Normal);
            files.removeFile(path);
            m_log("Removed: " + path);
        } catch (const VbError& e) {
            m_log("Could not remove " + path + ": " + e.description());
        }
    };
    m_log("Action start: RemoveShortcuts.");
    for (const ShortcutRow& s : m_package.shortcuts)
        removeFile(directory(s.directory) + longName(s.name) + ".lnk");
    m_log("Action start: RemoveFiles.");
    for (const FileRow& f : m_package.files)
        removeFile(filePath(f));

    m_log("Action start: RemoveRegistryValues.");
    std::set<std::pair<std::string, RegView>> keys;
    for (const RegistryRow& r : m_package.registry) {
        if (r.root == 1 || r.root == 3)
            continue;
        const std::string key = withoutBackslash((r.root == 0 ? "SOFTWARE\\Classes\\" : "") + format(r.key));
        const RegView view = is64BitComponent(r.component) ? RegView::Native : RegView::Program;
        if (r.value)
            registry.deleteValue(key, r.name.value_or(""), view);
        keys.insert({key, view});
    }
    // Keys left empty go, up to the maker's key ("SOFTWARE\MySQL AB"), never a top key.
    for (const auto& [start, view] : keys) {
        for (std::string key = start; std::count(key.begin(), key.end(), '\\') >= 1; key = parentKey(key)) {
            if (!registry.openKey(key, RegAccess::Read, view) || !registry.subKeys(key, view).empty() ||
                !registry.valueNames(key, view).empty())
                break;
            registry.deleteKey(key, view);
            m_log("Removed key: " + registry.storedPath(key, view));
        }
    }

    // The package's own folders, deepest first, when nothing else is left in them.
    std::set<std::string> standard;
    for (const auto& [name, path] : machineFolders(m_machine))
        standard.insert(vbUCase(path));
    standard.insert(vbUCase(directory("TARGETDIR")));
    std::vector<std::string> folders;
    for (const DirectoryRow& d : m_package.directories) {
        const std::string path = directory(d.id);
        if (!standard.count(vbUCase(path)))
            folders.push_back(withoutBackslash(path));
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
    });
    for (const std::string& folder : folders) {
        try {
            if (files.directoryExists(folder) && files.listNames(folder).empty()) {
                files.removeDirectory(folder);
                m_log("Removed folder: " + folder);
            }
        } catch (const VbError&) {
        }
    }

    m_log("Action start: UnregisterProduct.");
    const std::optional<std::string> cache = cachedPackage(registry, code);
    registry.deleteKey(kUninstallKey + code, RegView::Native);
    if (cache)
        removeFile(*cache);
    m_log("Product: " + m_package.property("ProductName") + " -- Removal completed successfully.");
}

bool productInstalled(const Registry& registry, const std::string& productCode) {
    return !productCode.empty() &&
           registry.openKey(kUninstallKey + productCode, RegAccess::Read, RegView::Native);
}

std::optional<std::string> cachedPackage(const Registry& registry, const std::string& productCode) {
    auto v = registry.queryValue(kUninstallKey + productCode, "LocalPackage", RegView::Native);
    if (!v || v->type != regtype::REG_SZ || v->data.empty())
        return std::nullopt;
    std::string path = v->data;
    if (path.back() == '\0')
        path.pop_back();
    return path;
}

} // namespace korva::msi
