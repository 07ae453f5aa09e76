#include "tools/shared/msi/MsiInstall.h"

#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"
#include "tools/shared/msi/Condition.h"
#include "tools/shared/service/Services.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

// The user the installer runs for; the machine has one, its administrator, unless Winlogon names another.
std::string logonUser(const Registry& registry) {
    auto v = registry.queryValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                                 "DefaultUserName", RegView::Native);
    std::string name = v && v->type == regtype::REG_SZ ? v->data : std::string();
    while (!name.empty() && name.back() == '\0')
        name.pop_back();
    return name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos ? "Administrator" : name;
}

// The folders Windows Installer names by property, for a 32-bit package on this machine's
// Windows: the shell's folders of the user, or of all users for a per-machine install.
std::map<std::string, std::string> standardFolders(const Machine& machine, bool perMachine,
                                                   const std::string& user) {
    const SystemQueries& sys = machine.system();
    const std::string windows = withBackslash(sys.windowsDirectory());
    const std::string drive = windows.substr(0, 3);
    const bool vista = sys.version().major >= 6;
    const std::string programFiles = drive + (sys.is64Bit() ? "Program Files (x86)\\" : "Program Files\\");
    std::map<std::string, std::string> f{
        {"ROOTDRIVE", drive},
        {"WindowsVolume", drive},
        {"WindowsFolder", windows},
        {"SystemFolder", sys.is64Bit() ? windows + "SysWOW64\\" : withBackslash(sys.systemDirectory())},
        {"System16Folder", windows + "system\\"},
        {"FontsFolder", windows + "Fonts\\"},
        {"ProgramFilesFolder", programFiles},
        {"CommonFilesFolder", programFiles + "Common Files\\"},
    };
    if (sys.is64Bit()) {
        f["System64Folder"] = withBackslash(sys.systemDirectory());
        f["ProgramFiles64Folder"] = drive + "Program Files\\";
        f["CommonFiles64Folder"] = drive + "Program Files\\Common Files\\";
    }
    std::string startMenu, desktop, templates;
    if (vista) {
        const std::string profile = drive + "Users\\" + user + "\\";
        const std::string roaming = profile + "AppData\\Roaming\\";
        const std::string shell = roaming + "Microsoft\\Windows\\";
        f["AppDataFolder"] = roaming;
        f["LocalAppDataFolder"] = profile + "AppData\\Local\\";
        f["TempFolder"] = profile + "AppData\\Local\\Temp\\";
        f["PersonalFolder"] = profile + "Documents\\";
        f["MyPicturesFolder"] = profile + "Pictures\\";
        f["FavoritesFolder"] = profile + "Favorites\\";
        f["NetHoodFolder"] = shell + "Network Shortcuts\\";
        f["PrintHoodFolder"] = shell + "Printer Shortcuts\\";
        f["RecentFolder"] = shell + "Recent\\";
        f["SendToFolder"] = shell + "SendTo\\";
        f["CommonAppDataFolder"] = drive + "ProgramData\\";
        const std::string common = drive + "ProgramData\\Microsoft\\Windows\\";
        startMenu = (perMachine ? common : shell) + "Start Menu\\";
        templates = (perMachine ? common : shell) + "Templates\\";
        desktop = perMachine ? drive + "Users\\Public\\Desktop\\" : profile + "Desktop\\";
    } else {
        const std::string profiles = drive + "Documents and Settings\\";
        const std::string profile = profiles + user + "\\";
        const std::string allUsers = profiles + "All Users\\";
        f["AppDataFolder"] = profile + "Application Data\\";
        f["LocalAppDataFolder"] = profile + "Local Settings\\Application Data\\";
        f["TempFolder"] = profile + "Local Settings\\Temp\\";
        f["PersonalFolder"] = profile + "My Documents\\";
        f["MyPicturesFolder"] = profile + "My Documents\\My Pictures\\";
        f["FavoritesFolder"] = profile + "Favorites\\";
        f["NetHoodFolder"] = profile + "NetHood\\";
        f["PrintHoodFolder"] = profile + "PrintHood\\";
        f["RecentFolder"] = profile + "Recent\\";
        f["SendToFolder"] = profile + "SendTo\\";
        f["CommonAppDataFolder"] = allUsers + "Application Data\\";
        const std::string base = perMachine ? allUsers : profile;
        startMenu = base + "Start Menu\\";
        templates = base + "Templates\\";
        desktop = base + "Desktop\\";
    }
    f["StartMenuFolder"] = startMenu;
    f["ProgramMenuFolder"] = startMenu + "Programs\\";
    f["StartupFolder"] = startMenu + "Programs\\Startup\\";
    f["AdminToolsFolder"] = startMenu + "Programs\\Administrative Tools\\";
    f["DesktopFolder"] = desktop;
    f["TemplateFolder"] = templates;
    return f;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

std::string rollbackFolder(const Machine& machine) {
    return withBackslash(machine.system().windowsDirectory()).substr(0, 3) + "Config.Msi";
}

// What an install did, undone in reverse order when a later step fails. Each step is written
// to the rollback script on the machine's disk before its change is made (with a copy of a
// file it replaces), so that an install cut off is undone at the next start.
class Rollback {
public:
    Rollback(FileSystem& files, Registry& registry, std::string folder)
        : m_files(files), m_registry(registry), m_folder(std::move(folder)) {}
    ~Rollback() {
        if (m_script.empty())
            return;
        replay(m_files, m_registry, m_script);
        clear();
    }
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;

    static std::string scriptPath(const std::string& folder) { return folder + "\\rollback.rbs"; }

    void folderMade(const std::string& dir) { add("D\t" + hex(dir)); }
    void keyMade(const std::string& key, RegView view) { add("K\t" + hex(key) + "\t" + viewCode(view)); }
    // Before a file is written or removed: what it holds now.
    void fileChanging(const std::string& path) {
        if (!m_files.fileExists(path)) {
            add("F\t" + hex(path) + "\t-\t0");
            return;
        }
        const unsigned attributes =
            m_files.attributes(path) & (fileattr::ReadOnly | fileattr::Hidden | fileattr::System);
        open();
        const std::string backup = m_folder + "\\" + std::to_string(++m_backups) + ".rbf";
        m_files.writeFileAtomic(backup, m_files.readFile(path));
        add("F\t" + hex(path) + "\t" + hex(backup) + "\t" + std::to_string(attributes));
    }
    // Before a value is set or deleted: what it is now.
    void valueChanging(const std::string& key, const std::string& name, RegView view) {
        const std::optional<RegValue> before = m_registry.queryValue(key, name, view);
        add("V\t" + hex(key) + "\t" + hex(name) + "\t" + viewCode(view) +
            (before ? "\t" + std::to_string(before->type) + "\t" + hex(before->data) : std::string()));
    }
    void commit() { clear(); }

    // Undoes a script's steps, last first; a step that fails does not keep the others.
    static void replay(FileSystem& files, Registry& registry, const std::string& script) {
        std::vector<std::string> lines = splitNonEmpty(script, '\n');
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            try {
                undo(files, registry, splitOn(*it, '\t'));
            } catch (const std::exception&) {
            }
        }
    }

private:
    static std::string viewCode(RegView view) { return view == RegView::Native ? "n" : "p"; }
    static RegView viewOf(const std::string& code) {
        return code == "n" ? RegView::Native : RegView::Program;
    }

    static void undo(FileSystem& files, Registry& registry, const std::vector<std::string>& f) {
        if (f[0] == "D" && f.size() >= 2) {
            const std::string dir = unhex(f[1]);
            if (files.directoryExists(dir) && files.listNames(dir).empty())
                files.removeDirectory(dir);
        } else if (f[0] == "K" && f.size() >= 3) {
            registry.deleteKey(unhex(f[1]), viewOf(f[2]));
        } else if (f[0] == "F" && f.size() >= 4) {
            const std::string path = unhex(f[1]);
            files.removeOrphanWrites(parentKey(path)); // a write of ours cut off by a kill
            if (files.fileExists(path))
                files.setAttributes(path, fileattr::Normal);
            if (f[2] == "-") {
                if (files.fileExists(path))
                    files.removeFile(path);
                return;
            }
            files.writeFileAtomic(path, files.readFile(unhex(f[2])));
            files.setAttributes(path, static_cast<unsigned>(std::stoul(f[3])));
        } else if (f[0] == "V" && f.size() >= 4) {
            const std::string key = unhex(f[1]), name = unhex(f[2]);
            if (f.size() >= 6)
                registry.setValue(key, name,
                                  RegValue{static_cast<std::uint32_t>(std::stoul(f[4])), unhex(f[5])},
                                  viewOf(f[3]));
            else
                registry.deleteValue(key, name, viewOf(f[3]));
        }
    }

    void open() {
        if (m_opened)
            return;
        m_madeFolder = !m_files.directoryExists(m_folder);
        if (m_madeFolder)
            m_files.createDirectory(m_folder);
        m_opened = true;
    }
    void add(const std::string& line) {
        open();
        m_script += line + "\n";
        m_files.writeFileAtomic(scriptPath(m_folder), m_script);
    }
    void clear() {
        try {
            if (m_opened)
                m_files.removeFile(scriptPath(m_folder));
            for (int i = 1; i <= m_backups; ++i)
                m_files.removeFile(m_folder + "\\" + std::to_string(i) + ".rbf");
            if (m_madeFolder && m_files.listNames(m_folder).empty())
                m_files.removeDirectory(m_folder);
        } catch (const std::exception&) {
        }
        m_script.clear();
        m_backups = 0;
        m_opened = false;
    }

    FileSystem& m_files;
    Registry& m_registry;
    std::string m_folder;
    std::string m_script;
    int m_backups = 0;
    bool m_opened = false, m_madeFolder = false;
};

// Creates a folder and its missing parents, noting each one made for the rollback.
void makeFolder(FileSystem& files, const std::string& dir, Rollback& rollback) {
    std::vector<std::string> missing;
    for (std::string d = withoutBackslash(dir); d.size() > 3 && !files.directoryExists(d); d = parentKey(d))
        missing.push_back(d);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        rollback.folderMade(*it);
        try {
            files.createDirectory(*it);
        } catch (const VbError&) {
            throw InstallError(1310, "Error 1310. Error writing to file: " + *it +
                                         ".  Verify that you have access to that directory.");
        }
    }
}

// Writes a file, keeping what was there for the rollback.
void writeFile(FileSystem& files, const std::string& path, const std::string& bytes, unsigned attributes,
               Rollback& rollback) {
    try {
        rollback.fileChanging(path);
        if (files.fileExists(path) &&
            files.attributes(path) & (fileattr::ReadOnly | fileattr::Hidden | fileattr::System))
            files.setAttributes(path, fileattr::Normal); // a repair replaces a read-only file too
        files.writeFileAtomic(path, bytes);
        if (attributes)
            files.setAttributes(path, attributes);
    } catch (const VbError&) {
        throw InstallError(1310, "Error 1310. Error writing to file: " + path +
                                     ".  Verify that you have access to that directory.");
    }
}

// A file name pattern of the RemoveFile table: * any run, ? one character, any case.
bool wildcardMatch(const std::string& pattern, const std::string& name) {
    const std::string p = vbUCase(pattern), n = vbUCase(name);
    std::size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// Version text "a.b.c" as numbers; Windows Installer compares the first three fields.
std::vector<long> versionOf(const std::string& text) {
    std::vector<long> v;
    for (const std::string& field : splitOn(text, '.')) {
        if (v.size() == 3)
            break;
        v.push_back(std::strtol(field.c_str(), nullptr, 10));
    }
    v.resize(3, 0);
    return v;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

// The host files that running processes hold: their programs, mapped files and open files.
std::set<std::filesystem::path> heldFiles() {
    namespace fs = std::filesystem;
    std::set<fs::path> held;
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code e;
        if (auto exe = fs::read_symlink(process.path() / "exe", e); !e)
            held.insert(exe);
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", e)) {
            std::error_code f;
            if (auto target = fs::read_symlink(fd.path(), f); !f)
                held.insert(target);
        }
        std::ifstream maps(process.path() / "maps");
        for (std::string line; std::getline(maps, line);)
            if (const std::size_t slash = line.find('/'); slash != std::string::npos)
                held.insert(line.substr(slash));
    }
    return held;
}

// Runs the machine's net.exe for a service and waits for it; its exit status, -1 when it cannot run.
int runNet(Machine& machine, const std::string& verb, const std::string& service) {
    const auto net =
        machine.files().existingHostPath(withBackslash(machine.system().systemDirectory()) + "net.exe");
    if (!net)
        return -1;
    const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ChildStart start;
    start.program = *net;
    start.args = {verb, service};
    start.directory = net->parent_path();
    start.machine = machine.folder();
    start.input = start.output = start.error = quiet;
    const std::optional<int> status = runChild(start);
    if (quiet >= 0)
        ::close(quiet);
    return status.value_or(-1);
}

// Deletes a key left empty and its empty parents, never a top key such as SOFTWARE.
void pruneEmptyKeys(Registry& registry, std::string key, RegView view, const LogLine& log) {
    for (; std::count(key.begin(), key.end(), '\\') >= 1; key = parentKey(key)) {
        if (!registry.openKey(key, RegAccess::Read, view) || !registry.subKeys(key, view).empty() ||
            !registry.valueNames(key, view).empty())
            break;
        registry.deleteKey(key, view);
        log("Removed key: " + registry.storedPath(key, view));
    }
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
                      const std::string& description, const std::string& icon, int iconIndex) {
    enum : std::uint32_t {
        HasLinkInfo = 0x2,
        HasName = 0x4,
        HasWorkingDir = 0x10,
        HasArguments = 0x20,
        HasIconLocation = 0x40
    };
    std::uint32_t flags = HasLinkInfo;
    if (!description.empty())
        flags |= HasName;
    if (!workingDir.empty())
        flags |= HasWorkingDir;
    if (!arguments.empty())
        flags |= HasArguments;
    if (!icon.empty())
        flags |= HasIconLocation;
    std::string s;
    put32(s, 0x4C);
    s += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    put32(s, flags);
    put32(s, 0x20);          // the target is an archive-flagged file
    s += std::string(24, 0); // creation, access and write times
    put32(s, 0);             // file size
    put32(s, static_cast<std::uint32_t>(iconIndex));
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

    for (const std::string* text : {&description, &workingDir, &arguments, &icon}) {
        if (text->empty())
            continue;
        put16(s, static_cast<std::uint16_t>(text->size()));
        s += *text;
    }
    put32(s, 0); // terminal block
    return s;
}

Installation::Installation(Machine& machine, const Package& package, LogLine log,
                           std::map<std::string, std::string> properties)
    : m_machine(machine), m_package(package), m_log(std::move(log)), m_properties(package.properties) {
    for (auto& [name, value] : properties)
        m_properties[name] = std::move(value);
    for (const auto& [name, value] : m_properties)
        m_fixed.insert(name);
    const SystemQueries& sys = machine.system();
    // ALLUSERS=2 is per-machine for an administrator, unless a Windows 7 install asks per-user.
    const std::string allUsers = property("ALLUSERS");
    const bool perMachine =
        allUsers == "1" ||
        (allUsers == "2" && !(sys.version().major >= 6 && property("MSIINSTALLPERUSER") == "1"));
    const std::string user = logonUser(machine.registry());
    for (const auto& [name, value] : standardFolders(machine, perMachine, user))
        if (m_properties.emplace(name, value).second)
            m_fixed.insert(name);
    const std::string versionNT = std::to_string(sys.version().major * 100 + sys.version().minor);
    std::map<std::string, std::string> facts{
        {"VersionNT", versionNT},
        {"WindowsBuild", std::to_string(sys.version().build)},
        {"ServicePackLevel",
         std::to_string(std::max(
             0, std::atoi(sys.version().csd.substr(sys.version().csd.find_last_of(' ') + 1).c_str())))},
        {"LogonUser", user},
        {"Privileged", "1"},
        {"AdminUser", "1"},
        {"Intel", "6"},
    };
    if (sys.is64Bit())
        facts["VersionNT64"] = versionNT;
    if (productInstalled(machine.registry(), property("ProductCode"))) {
        facts["Installed"] = "1";
        facts["ProductState"] = "5";
    } else {
        facts["ProductState"] = "-1";
    }
    for (const auto& [name, value] : facts)
        if (m_properties.emplace(name, value).second)
            m_fixed.insert(name);
    if (!perMachine)
        m_properties["ALLUSERS"] = "";
    if (!m_properties.count("TARGETDIR")) {
        m_properties["TARGETDIR"] = m_properties["ROOTDRIVE"];
        m_fixed.insert("TARGETDIR");
    }
    resolveDirectories();
}

std::string Installation::property(const std::string& name) const {
    auto it = m_properties.find(name);
    return it == m_properties.end() ? std::string() : it->second;
}

void Installation::setProperty(const std::string& name, const std::string& value) {
    m_properties[name] = value;
    m_fixed.insert(name);
}

// Each directory is a property holding its path, resolved parent first; one set by name
// (the command line, an action) keeps its value and moves the folders below it.
void Installation::resolveDirectories() {
    std::map<std::string, const DirectoryRow*> rows;
    for (const DirectoryRow& d : m_package.directories) {
        rows[d.id] = &d;
        if (!m_fixed.count(d.id))
            m_properties.erase(d.id);
    }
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
    for (const DirectoryRow& d : m_package.directories)
        resolve(d.id);
}

std::string Installation::directory(const std::string& id) const {
    auto it = m_properties.find(id);
    if (it == m_properties.end())
        throw InstallError(1603, "The directory " + id + " of the package cannot be resolved.");
    return it->second;
}

const ComponentRow* Installation::component(const std::string& id) const {
    for (const ComponentRow& c : m_package.components)
        if (c.id == id)
            return &c;
    return nullptr;
}

std::string Installation::filePath(const FileRow& file) const {
    if (const ComponentRow* c = component(file.component))
        return directory(c->directory) + longName(file.fileName);
    throw InstallError(1603, "The file " + file.key + " belongs to no component of the package.");
}

bool Installation::is64BitComponent(const std::string& id) const {
    const ComponentRow* c = component(id);
    return c && (c->attributes & 0x100) != 0;
}

// What a component's record names: its key file, else its folder.
std::string Installation::keyPathOf(const ComponentRow& c) const {
    for (const FileRow& f : m_package.files)
        if (f.key == c.keyPath && f.component == c.id)
            return filePath(f);
    return directory(c.directory);
}

// An advertised shortcut names a feature: it starts its component's key file.
std::string Installation::shortcutTarget(const ShortcutRow& s) const {
    auto isFeature = [&] {
        return std::find(m_package.features.begin(), m_package.features.end(), s.target) !=
               m_package.features.end();
    };
    if (s.target.find('[') == std::string::npos && isFeature()) {
        if (const ComponentRow* c = component(s.component))
            return keyPathOf(*c);
    }
    return format(s.target);
}

std::string Installation::iconPath(const std::string& icon) const {
    return directory("WindowsFolder") + "Installer\\" + property("ProductCode") + "\\" + icon;
}

std::optional<bool> Installation::condition(const std::string& text) const {
    return evaluateCondition(text, [this](const std::string& symbol) -> std::string {
        switch (symbol[0]) {
        case '%': {
            const char* v = std::getenv(symbol.substr(1).c_str());
            return v ? v : "";
        }
        case '$': // what this run does to the component: 3 local, 2 absent, -1 nothing
            return !component(symbol.substr(1)) ? "-1" : property("REMOVE") == "ALL" ? "2" : "3";
        case '?':
        case '!':
            return property("Installed").empty() ? "2" : "3";
        case '&':
            return property("REMOVE") == "ALL" ? "2" : "3";
        default:
            return property(symbol);
        }
    });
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
            if (const ComponentRow* c = component(inner.substr(1)))
                out += directory(c->directory);
        } else if (auto it = m_properties.find(inner); it != m_properties.end()) {
            out += it->second;
        }
        i = close;
    }
    return out;
}

namespace {

// A registry search's value as Windows Installer sets its property: "#123" a number, "#x.."
// bytes, "#%..." an expandable text, "[~]" between the texts of a list.
std::optional<std::string> registrySearch(const Registry& registry, const RegistrySearchRow& s) {
    if (s.root == 1 || s.root == 3) // the user's hive, which this machine does not keep
        return std::nullopt;
    const std::string key = (s.root == 0 ? "SOFTWARE\\Classes\\" : "") + s.key;
    const auto v = registry.queryValue(key, s.name, s.native ? RegView::Native : RegView::Program);
    if (!v)
        return std::nullopt;
    std::string text = v->data;
    switch (v->type) {
    case regtype::REG_DWORD: {
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < 4 && i < text.size(); ++i)
            n |= std::uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
        return "#" + std::to_string(n);
    }
    case regtype::REG_BINARY:
        return "#x" + hex(text);
    case regtype::REG_MULTI_SZ: {
        std::string out;
        for (const std::string& piece : splitNonEmpty(text, '\0'))
            out += (out.empty() ? "" : "[~]") + piece;
        return out;
    }
    default:
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (v->type == regtype::REG_EXPAND_SZ)
            return "#%" + text;
        return !text.empty() && text[0] == '#' ? "#" + text : text;
    }
}

// Why a custom action of this type cannot run here, as Windows Installer words that failure.
InstallError notRun(const CustomActionRow& a) {
    const int kind = a.type & 0x3F;
    const int source = kind & 0x7;
    if (source == 1)
        return InstallError(1723,
                            "There is a problem with this Windows Installer package. A DLL required for this "
                            "install to complete could not be run. Contact your support personnel or package "
                            "vendor.  Action " +
                                a.action + ", entry: " + a.target + ", library: " + a.source);
    if (source == 5 || source == 6)
        return InstallError(1720,
                            "There is a problem with this Windows Installer package. A script required for "
                            "this install to complete could not be run. Contact your support personnel or "
                            "package vendor.  Custom action " +
                                a.action + " script error");
    return InstallError(
        1721, "There is a problem with this Windows Installer package. A program required for "
              "this install to complete could not be run. Contact your support personnel or package "
              "vendor. Action: " +
                  a.action + ", location: " + a.source + ", command: " + a.target);
}

} // namespace

void Installation::prepare(bool removing) {
    if (removing)
        setProperty("REMOVE", "ALL");
    if (!removing && !m_package.unsupportedTables.empty()) {
        m_log("Error: the package uses the tables " + joined(m_package.unsupportedTables, ", ") +
              ", which this installer does not carry out; nothing is installed.");
        throw InstallError(1603, "This installation package uses the " +
                                     joined(m_package.unsupportedTables, ", ") +
                                     " table, which this Windows Installer does not carry out.");
    }
    for (const ServiceControlRow& c : m_package.serviceControls)
        if (c.event & 0x8 && !removing) { // a deletion at install could not be rolled back
            m_log("Error: ServiceControl " + c.id + " deletes the service " + c.name +
                  " at install, which this installer does not carry out; nothing is installed.");
            throw InstallError(1603, "This installation package deletes the service " + c.name +
                                         " as it installs, which this Windows Installer does not carry out.");
        }
    std::vector<SequenceRow> sequence = m_package.executeSequence;
    if (sequence.empty()) // a package without a sequence gets the standard one
        sequence = {
            {"FindRelatedProducts", "", 25}, {"LaunchConditions", "", 100}, {"CostFinalize", "", 1000}};
    for (const SequenceRow& step : sequence) {
        const std::optional<bool> run = condition(step.condition);
        if (!run) {
            m_log("Error: the condition of " + step.action + " is not valid: " + step.condition);
            throw InstallError(1603, "The condition of the action " + step.action +
                                         " in this installation package is not valid.");
        }
        if (!*run)
            continue;
        if (step.action == "FindRelatedProducts") {
            for (const UpgradeRow& u : m_package.upgrades) {
                const std::vector<long> low = versionOf(u.versionMin), high = versionOf(u.versionMax);
                for (const std::string& code : relatedProducts(m_machine.registry(), u.upgradeCode)) {
                    if (code == property("ProductCode"))
                        continue;
                    auto v = m_machine.registry().queryValue(kUninstallKey + code, "DisplayVersion",
                                                             RegView::Native);
                    std::string text = v ? v->data : std::string();
                    while (!text.empty() && text.back() == '\0')
                        text.pop_back();
                    const std::vector<long> version = versionOf(text);
                    if (!u.versionMin.empty() &&
                        (version < low || (version == low && !(u.attributes & 0x100))))
                        continue;
                    if (!u.versionMax.empty() &&
                        (version > high || (version == high && !(u.attributes & 0x200))))
                        continue;
                    const std::string before = property(u.actionProperty);
                    if (before.find(code) != std::string::npos)
                        continue;
                    setProperty(u.actionProperty, before.empty() ? code : before + ";" + code);
                    m_log("FindRelatedProducts: Found application: " + code + " (" + text + "), " +
                          u.actionProperty + " = " + property(u.actionProperty));
                }
            }
        } else if (step.action == "LaunchConditions") {
            if (removing)
                continue;
            for (const LaunchConditionRow& c : m_package.launchConditions) {
                const std::optional<bool> met = condition(c.condition);
                if (!met || !*met) {
                    m_log("Error: launch condition not met: " + c.condition);
                    throw InstallError(1603, format(c.description));
                }
            }
        } else if (step.action == "AppSearch") {
            for (const RegistrySearchRow& search : m_package.registrySearches)
                if (auto found = registrySearch(m_machine.registry(), search); found && !found->empty()) {
                    setProperty(search.property, *found);
                    m_log("AppSearch: " + search.property + " = " + *found);
                }
        } else if (step.action == "CostFinalize") {
            resolveDirectories();
        } else if (step.action == "ScheduleReboot" || step.action == "ForceReboot") {
            m_log(step.action + ": the run ends asking for a restart of Windows (3010).");
            m_rebootRequired = true;
        } else if (auto it = m_package.customActions.find(step.action); it != m_package.customActions.end()) {
            const CustomActionRow& a = it->second;
            const int kind = a.type & 0x3F;
            if (kind == 51 || kind == 35) { // a property or a directory set
                setProperty(a.source, format(a.target));
                m_log("Action " + a.action + ": " + a.source + " = " + property(a.source));
                if (kind == 35)
                    resolveDirectories();
            } else if (kind == 19) { // the package's own refusal
                m_log("Error: " + a.action + ": " + format(a.target));
                throw InstallError(1603, format(a.target));
            } else if (a.type & 0x40) { // Return="ignore": its result does not matter
                m_log("Action " + a.action + ": a custom action of type " + std::to_string(a.type) +
                      ", which this installer does not run; the package ignores its result.");
            } else {
                m_log("Error: " + a.action + " is a custom action of type " + std::to_string(a.type) +
                      ", which this installer cannot run; the package needs its result, so nothing is " +
                      (removing ? "removed." : "installed."));
                throw notRun(a);
            }
        }
    }
    resolveDirectories();
}

std::vector<std::string> Installation::productsToRemove() const {
    std::vector<std::string> codes;
    for (const UpgradeRow& u : m_package.upgrades) {
        if (u.attributes & 0x2) // only detected
            continue;
        for (const std::string& code : splitOn(property(u.actionProperty), ';'))
            if (isGuid(code) && std::find(codes.begin(), codes.end(), code) == codes.end())
                codes.push_back(code);
    }
    return codes;
}

// RemoveExistingProducts scheduled before the files are installed removes the old product
// first; later, the new one is installed first and keeps the components both hold.
bool Installation::removeExistingFirst() const {
    int remove = -1, files = -1;
    for (const SequenceRow& s : m_package.executeSequence) {
        if (s.action == "RemoveExistingProducts")
            remove = s.sequence;
        if (s.action == "InstallFiles")
            files = s.sequence;
    }
    return remove >= 0 && files >= 0 && remove < files;
}

void Installation::controlServices(bool removing, int event) {
    Registry& registry = m_machine.registry();
    for (const ServiceControlRow& c : m_package.serviceControls) {
        const int events = removing ? c.event >> 4 : c.event;
        if (!(events & event) || m_sharedComponents.count(c.component))
            continue;
        const std::string name = format(c.name);
        const std::optional<std::string> service = services::findService(registry, name);
        if (!service)
            continue;
        const std::string shown = services::displayName(registry, *service);
        const bool running = services::runningPid(m_machine.folder(), *service).has_value();
        if (event == 2 && running) {
            m_log("StopServices: " + *service);
            runNet(m_machine, "stop", *service);
            if (services::runningPid(m_machine.folder(), *service))
                throw InstallError(1921,
                                   "Error 1921. Service '" + shown + "' (" + *service +
                                       ") could not be stopped.  Verify that you have sufficient privileges "
                                       "to stop system services.");
        } else if (event == 8) {
            if (running)
                throw InstallError(1921,
                                   "Error 1921. Service '" + shown + "' (" + *service +
                                       ") could not be stopped.  Verify that you have sufficient privileges "
                                       "to stop system services.");
            m_log("DeleteServices: " + *service);
            registry.deleteKey(services::serviceKey(*service), RegView::Native);
        } else if (event == 1 && !running) {
            m_log("StartServices: " + *service);
            if (runNet(m_machine, "start", *service) != 0)
                throw InstallError(1920,
                                   "Error 1920. Service '" + shown + "' (" + *service +
                                       ") failed to start.  Verify that you have sufficient privileges to "
                                       "start system services.");
        }
    }
}

void Installation::install(const std::string& packageWinPath) {
    FileSystem& files = m_machine.files();
    Registry& registry = m_machine.registry();
    const std::string code = property("ProductCode");
    const std::string product = property("ProductName");
    prepare(false);
    const bool replaces =
        std::any_of(m_package.executeSequence.begin(), m_package.executeSequence.end(),
                    [](const SequenceRow& s) { return s.action == "RemoveExistingProducts"; });
    const std::vector<std::string> older = replaces ? productsToRemove() : std::vector<std::string>();
    auto removeOlder = [&] {
        for (const std::string& old : older) {
            m_log("Action start: RemoveExistingProducts: " + old);
            const std::optional<std::string> cache = cachedPackage(registry, old);
            std::optional<std::filesystem::path> host;
            if (cache)
                host = files.existingHostPath(*cache);
            if (!host)
                throw InstallError(1603, "The older version " + old +
                                             " cannot be removed: its cached package is missing.");
            const Package oldPackage = readPackage(*host);
            Installation(m_machine, oldPackage, m_log).remove();
        }
    };
    if (removeExistingFirst())
        removeOlder();

    Rollback rollback(files, registry, rollbackFolder(m_machine));
    // A key made here is undone from the topmost key that did not exist before.
    auto ensureKey = [&](const std::string& key, RegView view) {
        if (registry.openKey(key, RegAccess::Read, view))
            return;
        std::string top = key;
        while (!parentKey(top).empty() && !registry.openKey(parentKey(top), RegAccess::Read, view))
            top = parentKey(top);
        rollback.keyMade(top, view);
        registry.createKey(key, view);
    };
    auto setValue = [&](const std::string& key, const std::string& name, const RegValue& value,
                        RegView view) {
        ensureKey(key, view);
        if (!registry.openKey(key, RegAccess::ReadWrite, view))
            throw InstallError(1402, registryError(key));
        rollback.valueChanging(key, name, view);
        if (!registry.setValue(key, name, value, view))
            throw InstallError(1402, registryError(key));
    };

    m_log("Action start: StopServices.");
    controlServices(false, 2);
    m_log("Action start: RemoveFiles.");
    for (const RemoveFileRow& r : m_package.removeFiles) {
        if (!(r.installMode & 1) || r.fileName.empty())
            continue;
        const std::string dir = withBackslash(property(r.directory));
        if (dir.size() <= 1 || !files.directoryExists(dir))
            continue;
        for (const DirEntry& e : files.listNames(dir))
            if (!e.isDirectory && wildcardMatch(longName(r.fileName), e.name)) {
                rollback.fileChanging(dir + e.name);
                files.setAttributes(dir + e.name, fileattr::Normal);
                files.removeFile(dir + e.name);
                m_log("Removed: " + dir + e.name);
            }
    }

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

    const bool perMachine = !property("ALLUSERS").empty();
    m_log("Action start: WriteRegistryValues.");
    for (const RegistryRow& r : m_package.registry) {
        if (r.root == 1 || r.root == 3 || (r.root == -1 && !perMachine)) {
            m_log("Registry: " + r.key + " is of the user's hive, which this machine does not keep; skipped");
            continue;
        }
        const std::string key = withoutBackslash((r.root == 0 ? "SOFTWARE\\Classes\\" : "") + format(r.key));
        const RegView view = is64BitComponent(r.component) ? RegView::Native : RegView::Program;
        const std::string name = r.name.value_or("");
        if (!r.value && (name == "+" || name == "*" || name == "-" || name.empty())) {
            ensureKey(key, view);
            continue; // the key alone
        }
        const std::string formatted = format(r.value.value_or(""));
        const bool list = r.value && r.value->find("[~]") != std::string::npos;
        m_log("Registry: " + registry.storedPath(key, view) + " " + name + " = " + formatted);
        setValue(key, name, registryValue(formatted, list), view);
    }

    m_log("Action start: CreateShortcuts.");
    std::set<std::string> icons;
    if (!property("ARPPRODUCTICON").empty())
        icons.insert(property("ARPPRODUCTICON"));
    for (const ShortcutRow& s : m_package.shortcuts)
        if (!s.icon.empty())
            icons.insert(s.icon);
    for (const std::string& icon : icons) {
        auto bytes = m_package.icons.find(icon);
        if (bytes == m_package.icons.end())
            throw InstallError(1603, "The icon " + icon + " is not in the package's Icon table.");
        makeFolder(files, parentKey(iconPath(icon)), rollback);
        writeFile(files, iconPath(icon), bytes->second, 0, rollback);
    }
    for (const ShortcutRow& s : m_package.shortcuts) {
        const std::string dir = directory(s.directory);
        makeFolder(files, dir, rollback);
        const std::string path = dir + longName(s.name) + ".lnk";
        const std::string target = shortcutTarget(s);
        m_log("Shortcut: " + path + " -> " + target);
        writeFile(files, path,
                  shellLink(target, format(s.arguments),
                            s.workingDirectory.empty() ? std::string()
                                                       : withoutBackslash(directory(s.workingDirectory)),
                            s.description, s.icon.empty() ? std::string() : iconPath(s.icon), s.iconIndex),
                  0, rollback);
    }

    m_log("Action start: InstallServices.");
    for (const ServiceInstallRow& si : m_package.serviceInstalls) {
        const ComponentRow* c = component(si.component);
        if (!c)
            continue;
        const std::string key = services::serviceKey(format(si.name));
        const std::string arguments = format(si.arguments);
        m_log("InstallServices: " + format(si.name));
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, RegValue>>{
                 {"ImagePath",
                  RegValue::text("\"" + keyPathOf(*c) + "\"" + (arguments.empty() ? "" : " " + arguments),
                                 regtype::REG_EXPAND_SZ)},
                 {"DisplayName", RegValue::text(format(si.displayName.empty() ? si.name : si.displayName))},
                 {"Type", RegValue::dword(static_cast<std::uint32_t>(si.serviceType))},
                 {"Start", RegValue::dword(static_cast<std::uint32_t>(si.startType))},
                 {"ErrorControl", RegValue::dword(static_cast<std::uint32_t>(si.errorControl))},
                 {"ObjectName", RegValue::text("LocalSystem")}})
            setValue(key, name, value, RegView::Native);
    }
    m_log("Action start: StartServices.");
    controlServices(false, 1);

    m_log("Action start: RegisterProduct.");
    // Each component records that this product holds it, with its key path.
    for (const ComponentRow& c : m_package.components)
        if (!c.componentId.empty())
            setValue(kComponentsKey + packedGuid(c.componentId), packedGuid(code),
                     RegValue::text(keyPathOf(c)), RegView::Native);
    if (const std::string upgrade = property("UpgradeCode"); !upgrade.empty())
        setValue(kUpgradeCodesKey + packedGuid(upgrade), packedGuid(code), RegValue::text(""),
                 RegView::Native);
    const std::string installer = directory("WindowsFolder") + "Installer";
    const std::string cache = installer + "\\" + code + ".msi";
    if (!equalsIgnoreCase(cache, packageWinPath)) {
        makeFolder(files, installer, rollback);
        writeFile(files, cache, files.readFile(packageWinPath), 0, rollback);
    }
    const std::string record = kUninstallKey + code;
    const DateTime now = m_machine.clock().now();
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);
    const std::string source = packageWinPath.substr(0, packageWinPath.find_last_of('\\') + 1);
    const std::vector<long> version = versionOf(property("ProductVersion"));
    const auto versionNumber = static_cast<std::uint32_t>(
        ((version[0] & 0xFF) << 24) | ((version[1] & 0xFF) << 16) | (version[2] & 0xFFFF));
    std::vector<std::pair<std::string, RegValue>> values = {
        {"DisplayName", RegValue::text(product)},
        {"DisplayVersion", RegValue::text(property("ProductVersion"))},
        {"Publisher", RegValue::text(property("Manufacturer"))},
        {"InstallLocation", RegValue::text(format(property("ARPINSTALLLOCATION")))},
        {"InstallSource", RegValue::text(source)},
        {"InstallDate", RegValue::text(date)},
        {"LocalPackage", RegValue::text(cache)},
        {"ModifyPath", RegValue::text("MsiExec.exe /I" + code)},
        {"UninstallString", RegValue::text("MsiExec.exe /X" + code)},
        {"Version", RegValue::dword(versionNumber)},
        {"VersionMajor", RegValue::dword(static_cast<std::uint32_t>(version[0]))},
        {"VersionMinor", RegValue::dword(static_cast<std::uint32_t>(version[1]))},
        {"WindowsInstaller", RegValue::dword(1)},
    };
    // The Add or Remove Programs entry's properties, as the package sets them.
    for (const auto& [prop, name] :
         std::initializer_list<std::pair<const char*, const char*>>{{"ARPCOMMENTS", "Comments"},
                                                                    {"ARPCONTACT", "Contact"},
                                                                    {"ARPHELPLINK", "HelpLink"},
                                                                    {"ARPHELPTELEPHONE", "HelpTelephone"},
                                                                    {"ARPREADME", "Readme"},
                                                                    {"ARPURLINFOABOUT", "URLInfoAbout"},
                                                                    {"ARPURLUPDATEINFO", "URLUpdateInfo"}})
        if (!property(prop).empty())
            values.emplace_back(name, RegValue::text(format(property(prop))));
    for (const auto& [prop, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ARPNOMODIFY", "NoModify"},
             {"ARPNOREPAIR", "NoRepair"},
             {"ARPNOREMOVE", "NoRemove"},
             {"ARPSYSTEMCOMPONENT", "SystemComponent"}})
        if (!property(prop).empty())
            values.emplace_back(name, RegValue::dword(1));
    if (!property("ARPPRODUCTICON").empty())
        values.emplace_back("DisplayIcon", RegValue::text(iconPath(property("ARPPRODUCTICON"))));
    if (property("ARPNOMODIFY").empty())
        values.emplace_back("NoModify", RegValue::dword(0));
    for (const auto& [name, value] : values)
        setValue(record, name, value, RegView::Native);
    if (!removeExistingFirst())
        removeOlder();
    rollback.commit();
    m_log("Product: " + product + " -- Installation completed successfully.");
}

void Installation::remove() {
    FileSystem& files = m_machine.files();
    Registry& registry = m_machine.registry();
    const std::string code = property("ProductCode");
    prepare(true);

    // A component that another product holds stays as it is.
    m_log("Action start: ProcessComponents.");
    for (const ComponentRow& c : m_package.components) {
        if (c.componentId.empty()) {
            m_sharedComponents.insert(c.id); // not registered: Windows Installer never removes it
            m_log("Component " + c.id + " has no ComponentId; it is left installed.");
            continue;
        }
        const std::string key = kComponentsKey + packedGuid(c.componentId);
        // The folder it went to, which a property of the install's command line may have moved.
        if (auto v = registry.queryValue(key, packedGuid(code), RegView::Native);
            v && v->type == regtype::REG_SZ) {
            std::string path = v->data;
            while (!path.empty() && path.back() == '\0')
                path.pop_back();
            const std::string expected = keyPathOf(c);
            if (expected.back() != '\\' && path.size() > 3 && path.back() != '\\')
                path = parentKey(path);
            if (!path.empty() && !m_fixed.count(c.directory) &&
                vbUCase(withBackslash(path)) != vbUCase(directory(c.directory)))
                setProperty(c.directory, withBackslash(path));
        }
        registry.deleteValue(key, packedGuid(code), RegView::Native);
        if (registry.openKey(key, RegAccess::Read, RegView::Native) &&
            !registry.valueNames(key, RegView::Native).empty()) {
            m_sharedComponents.insert(c.id);
            m_log("Component " + c.id + " is kept: another product holds it.");
        }
        pruneEmptyKeys(registry, key, RegView::Native, m_log);
    }
    resolveDirectories();
    auto kept = [&](const std::string& component) { return m_sharedComponents.count(component) > 0; };

    m_log("Action start: StopServices.");
    controlServices(true, 2);
    m_log("Action start: DeleteServices.");
    controlServices(true, 8);

    // A file a process still holds cannot go while it runs: Windows deletes it at its next start.
    const std::set<std::filesystem::path> held = heldFiles();
    std::string pending;
    auto removeFile = [&](const std::string& path) {
        if (!files.fileExists(path))
            return;
        std::error_code canonical;
        if (held.count(std::filesystem::weakly_canonical(files.hostPath(path), canonical))) {
            m_log("Info 1903. Scheduling reboot operation: Deleting file " + path +
                  ". Must reboot to complete "
                  "operation.");
            pending += "\\??\\" + path + std::string(1, '\0') + std::string(1, '\0');
            return;
        }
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
        if (!kept(s.component))
            removeFile(directory(s.directory) + longName(s.name) + ".lnk");
    std::set<std::string> icons;
    if (!property("ARPPRODUCTICON").empty())
        icons.insert(property("ARPPRODUCTICON"));
    for (const ShortcutRow& s : m_package.shortcuts)
        if (!s.icon.empty())
            icons.insert(s.icon);
    for (const std::string& icon : icons)
        removeFile(iconPath(icon));
    m_log("Action start: RemoveFiles.");
    for (const FileRow& f : m_package.files)
        if (!kept(f.component))
            removeFile(filePath(f));
    for (const RemoveFileRow& r : m_package.removeFiles) {
        const std::string dir = withBackslash(property(r.directory));
        if (!(r.installMode & 2) || kept(r.component) || r.fileName.empty() || !files.directoryExists(dir))
            continue;
        for (const DirEntry& e : files.listNames(dir))
            if (!e.isDirectory && wildcardMatch(longName(r.fileName), e.name))
                removeFile(dir + e.name);
    }

    m_log("Action start: RemoveRegistryValues.");
    std::set<std::pair<std::string, RegView>> keys;
    const bool perMachine = !property("ALLUSERS").empty();
    for (const RegistryRow& r : m_package.registry) {
        if (r.root == 1 || r.root == 3 || (r.root == -1 && !perMachine) || kept(r.component))
            continue;
        const std::string key = withoutBackslash((r.root == 0 ? "SOFTWARE\\Classes\\" : "") + format(r.key));
        const RegView view = is64BitComponent(r.component) ? RegView::Native : RegView::Program;
        if (r.value)
            registry.deleteValue(key, r.name.value_or(""), view);
        keys.insert({key, view});
    }
    // Keys left empty go, up to the maker's key ("SOFTWARE\MySQL AB"), never a top key.
    for (const auto& [start, view] : keys)
        pruneEmptyKeys(registry, start, view, m_log);

    // The package's own folders, deepest first, when nothing else is left in them.
    std::set<std::string> standard;
    for (const bool perMachineFolders : {true, false})
        for (const auto& [name, path] : standardFolders(m_machine, perMachineFolders, property("LogonUser")))
            standard.insert(vbUCase(path));
    standard.insert(vbUCase(directory("TARGETDIR")));
    std::vector<std::string> folders;
    for (const DirectoryRow& d : m_package.directories) {
        const std::string path = directory(d.id);
        if (!standard.count(vbUCase(path)))
            folders.push_back(withoutBackslash(path));
    }
    if (!icons.empty())
        folders.push_back(withoutBackslash(parentKey(iconPath(*icons.begin()))));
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

    if (!pending.empty()) {
        const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
        const std::optional<RegValue> before =
            registry.queryValue(key, "PendingFileRenameOperations", RegView::Native);
        std::string list = before && before->type == regtype::REG_MULTI_SZ ? before->data : std::string();
        while (!list.empty() && list.back() == '\0')
            list.pop_back();
        if (!list.empty())
            list += '\0';
        registry.createKey(key, RegView::Native);
        registry.setValue(key, "PendingFileRenameOperations",
                          RegValue{regtype::REG_MULTI_SZ, list + pending + '\0'}, RegView::Native);
        m_rebootRequired = true;
    }

    m_log("Action start: UnregisterProduct.");
    if (const std::string upgrade = property("UpgradeCode"); !upgrade.empty()) {
        const std::string key = kUpgradeCodesKey + packedGuid(upgrade);
        registry.deleteValue(key, packedGuid(code), RegView::Native);
        pruneEmptyKeys(registry, key, RegView::Native, m_log);
    }
    const std::optional<std::string> cache = cachedPackage(registry, code);
    registry.deleteKey(kUninstallKey + code, RegView::Native);
    if (cache)
        removeFile(*cache);
    m_log("Product: " + property("ProductName") + " -- Removal completed successfully.");
}

bool productInstalled(const Registry& registry, const std::string& productCode) {
    return isGuid(productCode) &&
           registry.openKey(kUninstallKey + productCode, RegAccess::Read, RegView::Native);
}

std::optional<std::string> cachedPackage(const Registry& registry, const std::string& productCode) {
    if (!isGuid(productCode))
        return std::nullopt;
    auto v = registry.queryValue(kUninstallKey + productCode, "LocalPackage", RegView::Native);
    if (!v || v->type != regtype::REG_SZ || v->data.empty())
        return std::nullopt;
    std::string path = v->data;
    if (path.back() == '\0')
        path.pop_back();
    return path;
}

std::vector<std::string> relatedProducts(const Registry& registry, const std::string& upgradeCode) {
    std::vector<std::string> codes;
    if (!isGuid(upgradeCode))
        return codes;
    for (const std::string& packed :
         registry.valueNames(kUpgradeCodesKey + packedGuid(upgradeCode), RegView::Native))
        if (const std::string code = unpackedGuid(packed); productInstalled(registry, code))
            codes.push_back(code);
    return codes;
}

// {12345678-ABCD-EF01-2345-6789ABCDEF01} -> 87654321DCBA10FE32547698BADCFE10
std::string packedGuid(const std::string& guid) {
    std::string hexDigits;
    for (char c : guid)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hexDigits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (hexDigits.size() != 32)
        return hexDigits;
    std::string out;
    for (auto [at, length] : {std::pair{0, 8}, {8, 4}, {12, 4}})
        out.append(hexDigits.rbegin() + (32 - at - length), hexDigits.rbegin() + (32 - at));
    for (std::size_t i = 16; i < 32; i += 2) {
        out += hexDigits[i + 1];
        out += hexDigits[i];
    }
    return out;
}

std::string unpackedGuid(const std::string& packed) {
    if (packed.size() != 32)
        return {};
    std::string h;
    for (auto [at, length] : {std::pair{0, 8}, {8, 4}, {12, 4}})
        h.append(packed.rbegin() + (32 - at - length), packed.rbegin() + (32 - at));
    for (std::size_t i = 16; i < 32; i += 2) {
        h += packed[i + 1];
        h += packed[i];
    }
    return "{" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20) + "}";
}

InstallerLock::InstallerLock(const Machine& machine, int limitSeconds) {
    m_fd = ::open((machine.folder() / "installer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return;
    for (int waited = 0; waited <= limitSeconds * 20; ++waited) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        ::usleep(50000);
    }
}

InstallerLock::~InstallerLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool recoverInterruptedInstall(Machine& machine, const LogLine& log) {
    FileSystem& files = machine.files();
    const std::string folder = rollbackFolder(machine);
    if (!files.directoryExists(folder))
        return false;
    const std::string script = Rollback::scriptPath(folder);
    const bool cutOff = files.fileExists(script);
    if (cutOff) {
        log("An installation was cut off: undoing it from " + script + ".");
        Rollback::replay(files, machine.registry(), files.readFile(script));
    }
    // What a cut-off install kept for its rollback (the folder may be all it made).
    for (const DirEntry& e : files.listNames(folder))
        if (!e.isDirectory && (equalsIgnoreCase(e.name, "rollback.rbs") || endsWith(vbUCase(e.name), ".RBF")))
            files.removeFile(folder + "\\" + e.name);
    files.removeOrphanWrites(folder);
    if (files.listNames(folder).empty())
        files.removeDirectory(folder);
    return cutOff;
}

} // namespace korva::msi
