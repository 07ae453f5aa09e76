#include "platform/testing/MachineBuilder.h"

#include "korva/platform/Com.h"
#include "korva/platform/Text.h"
#include "platform/machine/MachineIni.h"
#include "platform/machine/MachineProcesses.h"
#include "platform/machine/RegFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace korva::testing {

namespace {

void writeHostFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("MachineBuilder: cannot write " + p.string());
}

// The build's names of Windows' own programs; each is placed as <name>.exe.
constexpr const char* kWindowsPrograms[] = {"cmd", "find", "net", "regsvr32", "msiexec"};

std::uint32_t usualBuild(std::uint32_t major, std::uint32_t minor) {
    struct Known {
        std::uint32_t major, minor, build;
    } known[] = {{5, 0, 2195}, {5, 1, 2600}, {5, 2, 3790}, {6, 0, 6002}, {6, 1, 7601}};
    for (const Known& k : known)
        if (k.major == major && k.minor == minor)
            return k.build;
    return 0;
}

} // namespace

std::string readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool setHostImmutable(const fs::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

std::set<std::string> snapshot(const fs::path& root) {
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (!it->is_regular_file() || it->is_symlink()) {
            out.insert(rel + "/");
        } else if (it->file_size() > 65536) {
            out.insert(rel + "=" + std::to_string(it->file_size()) + "@" +
                       std::to_string(it->last_write_time().time_since_epoch().count()));
        } else {
            out.insert(rel + "=" + readHostFile(it->path()));
        }
    }
    return out;
}

std::vector<std::string> TestMachine::starts() const {
    std::vector<std::string> out;
    std::ifstream in(m_folder / "journal.log");
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" start ");
        if (at != std::string::npos)
            out.push_back(line.substr(at + 7));
    }
    return out;
}

TestMachine::TestMachine(fs::path folder, std::unique_ptr<Machine> machine, ManualClock* clock)
    : m_folder(std::move(folder)), m_machine(std::move(machine)), m_clock(clock) {}

TestMachine::~TestMachine() {
    stopMachine(m_folder, std::chrono::seconds(2));
    m_machine.reset();
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

MachineBuilder::MachineBuilder() {
    memory(4ull << 30, 2ull << 30);
    m_drives = {{'C', DriveType::Fixed, true, {}}, {'D', DriveType::CdRom, true, {}}};
}

MachineBuilder& MachineBuilder::windows(uint32 major, uint32 minor, uint32 platformId, uint32 build,
                                        std::string csd) {
    m_facts.version = {major, minor, build ? build : usualBuild(major, minor), platformId, std::move(csd)};
    return *this;
}

MachineBuilder& MachineBuilder::bits(int b) {
    if (b != 32 && b != 64)
        throw std::invalid_argument("MachineBuilder::bits: 32 or 64");
    m_facts.bits = b;
    return *this;
}

MachineBuilder& MachineBuilder::memory(uint64 total, uint64 avail) {
    m_facts.totalMemory = MemoryFigure::number(total);
    m_facts.availableMemory = MemoryFigure::number(avail);
    return *this;
}

MachineBuilder& MachineBuilder::noMemory() {
    m_facts.totalMemory = m_facts.availableMemory = MemoryFigure::failing();
    return *this;
}

MachineBuilder& MachineBuilder::system(const SystemInfoRecord& record) {
    m_facts.system = record;
    return *this;
}

MachineBuilder& MachineBuilder::drive(char letter, DriveType type, bool ready) {
    letter = vbUCase(std::string(1, letter))[0];
    std::erase_if(m_drives, [&](const DriveInfo& d) { return d.letter == letter; });
    m_drives.push_back({letter, type, ready, {}});
    return *this;
}

MachineBuilder& MachineBuilder::win7x64() {
    windows(6, 1, 2, 7601, "Service Pack 1").bits(64);
    return dir("C:\\Program Files").dir("C:\\Program Files (x86)").dir("C:\\Users\\Public");
}

MachineBuilder& MachineBuilder::win7x32() {
    windows(6, 1, 2, 7601, "Service Pack 1").bits(32);
    return dir("C:\\Program Files").dir("C:\\Users\\Public");
}

MachineBuilder& MachineBuilder::xp32() {
    windows(5, 1, 2, 2600, "Service Pack 3").bits(32);
    return dir("C:\\Program Files").dir("C:\\Documents and Settings");
}

MachineBuilder& MachineBuilder::dir(const std::string& winPath) {
    m_dirs.push_back(winPath);
    return *this;
}

MachineBuilder& MachineBuilder::file(const std::string& winPath, const std::string& content,
                                     unsigned attributes) {
    m_files.push_back({winPath, content, attributes});
    return *this;
}

MachineBuilder::Key& MachineBuilder::key(const std::string& storedKey) {
    // Parents first, as an export lists them.
    std::string path;
    Key* found = nullptr;
    std::size_t start = 0;
    while (start <= storedKey.size()) {
        std::size_t slash = storedKey.find('\\', start);
        std::size_t end = slash == std::string::npos ? storedKey.size() : slash;
        if (end > start) {
            if (!path.empty())
                path += '\\';
            path.append(storedKey, start, end - start);
            auto [it, added] = m_keyIndex.try_emplace(vbUCase(path), m_keys.size());
            if (added)
                m_keys.push_back({path, {}});
            found = &m_keys[it->second];
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (!found)
        throw std::invalid_argument("MachineBuilder: empty registry key");
    return *found;
}

MachineBuilder& MachineBuilder::regKey(const std::string& storedKey) {
    key(storedKey);
    return *this;
}

MachineBuilder& MachineBuilder::regString(const std::string& storedKey, const std::string& name,
                                          const std::string& text, uint32 type) {
    return regValue(storedKey, name, RegValue::text(text, type));
}

MachineBuilder& MachineBuilder::regDword(const std::string& storedKey, const std::string& name,
                                         uint32 value) {
    return regValue(storedKey, name, RegValue::dword(value));
}

MachineBuilder& MachineBuilder::regValue(const std::string& storedKey, const std::string& name,
                                         const RegValue& v) {
    Key& k = key(storedKey);
    auto it = std::find_if(k.values.begin(), k.values.end(),
                           [&](const auto& nv) { return equalsIgnoreCase(nv.first, name); });
    if (it != k.values.end())
        it->second = v;
    else
        k.values.emplace_back(name, v);
    return *this;
}

MachineBuilder& MachineBuilder::readOnlyKey(const std::string& storedKey) {
    key(storedKey);
    m_readOnly.push_back(storedKey);
    return *this;
}

MachineBuilder& MachineBuilder::program(const std::string& winPath) {
    m_program = winPath;
    return *this;
}

MachineBuilder& MachineBuilder::registerKORVALib(const std::string& winPath) {
    m_korvaLib = winPath;
    return *this;
}

namespace {

// One argument of a Windows command line, as the machine's shell splits it back.
std::string windowsArgument(const std::string& text) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

} // namespace

MachineBuilder& MachineBuilder::shellAssociation(const std::string& ext, const std::string& hostCommand) {
    // The document reaches the shell as its first parameter, never as text of the command.
    std::string script;
    for (std::size_t i = 0; i < hostCommand.size(); ++i)
        if (hostCommand.compare(i, 2, "%1") == 0) {
            script += "\"$1\"";
            ++i;
        } else {
            script += hostCommand[i];
        }
    m_associations.emplace_back(ext, "/bin/sh -c " + windowsArgument(script) + " sh %1");
    return *this;
}

MachineBuilder& MachineBuilder::windowsPrograms() {
    m_windowsPrograms = true;
    return *this;
}

std::string MachineBuilder::machineIni() const {
    const WindowsFacts& f = m_facts;
    const SystemInfoRecord& s = f.system;
    std::string ini =
        "[windows]\nmajor=" + std::to_string(f.version.major) + "\nminor=" + std::to_string(f.version.minor) +
        "\nbuild=" + std::to_string(f.version.build) + "\nplatform=" + std::to_string(f.version.platformId) +
        "\ncsd=" + utf8FromCp1252(f.version.csd) + "\nbits=" + std::to_string(f.bits) +
        "\ndirectory=" + utf8FromCp1252(f.windowsDirectory) +
        "\nsystem_directory=" + utf8FromCp1252(f.systemDirectory) + "\n\n[system]\n";
    std::pair<const char*, std::uint32_t> fields[] = {
        {"OemId", s.OemId},
        {"PageSize", s.PageSize},
        {"MinimumApplicationAddress", s.MinimumApplicationAddress},
        {"MaximumApplicationAddress", s.MaximumApplicationAddress},
        {"ActiveProcessorMask", s.ActiveProcessorMask},
        {"NumberOfProcessors", s.NumberOfProcessors},
        {"ProcessorType", s.ProcessorType},
        {"AllocationGranularity", s.AllocationGranularity},
        {"Reserved", s.Reserved}};
    for (auto& [name, value] : fields)
        ini += std::string(name) + "=" + std::to_string(value) + "\n";
    auto figure = [](const MemoryFigure& m) {
        return m.source == MemoryFigure::Source::Number ? std::to_string(m.bytes)
               : m.source == MemoryFigure::Source::Fail ? std::string("fail")
                                                        : std::string("host");
    };
    ini += "\n[memory]\ntotal_bytes=" + figure(f.totalMemory) +
           "\navailable_bytes=" + figure(f.availableMemory) + "\n";
    ini += "\n[drives]\n";
    for (const DriveInfo& d : m_drives)
        ini += std::string(1, d.letter) + "=" + driveTypeName(d.type) + "\n";
    ini += "\n[shell]\n";
    for (auto& [ext, cmd] : m_associations)
        ini += ext + "=" + cmd + "\n";
    if (!m_windowsPrograms)
        for (const char* ext : {".bat", ".cmd", ".msi"})
            ini += std::string(ext) + "=/bin/true %1\n"; // after the test's own: those win
    return ini;
}

std::unique_ptr<TestMachine> MachineBuilder::build() {
    std::string templ = (fs::temp_directory_path() / "korva-machine-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("MachineBuilder: cannot create a temporary folder");
    fs::path folder = templ;
    // Removes the folder again if anything below fails.
    auto owner = std::make_unique<TestMachine>(folder, nullptr, nullptr);

    writeHostFile(folder / "machine.ini", machineIni());
    for (const DriveInfo& d : m_drives)
        if (d.ready)
            fs::create_directories(folder / "drives" / std::string(1, d.letter));
    if (!m_keys.empty()) {
        RegDocument doc;
        doc.preamble = "REGEDIT4\r\n\r\n";
        for (const Key& k : m_keys) {
            std::string full = "HKEY_LOCAL_MACHINE\\" + k.path;
            RegBlock b{full, formatRegKeyHeader(full), {}};
            for (const auto& [name, value] : k.values)
                b.entries.push_back({true, name, value, formatRegValue(name, value)});
            b.entries.push_back(RegEntry::textLine("\r\n"));
            doc.blocks.push_back(std::move(b));
        }
        writeHostFile(folder / "registry.reg", serializeRegFile(doc));
    }
    if (!m_readOnly.empty()) {
        std::string list;
        for (const std::string& k : m_readOnly)
            list += k + "\r\n";
        writeHostFile(folder / "registry.readonly", list);
    }

    std::unique_ptr<Machine> machine = Machine::open(folder);
    auto clock = std::make_unique<ManualClock>();
    ManualClock* clockPtr = clock.get();
    machine->setClock(std::move(clock));
    machine->setProgramPath(m_program);
    FileSystem& files = machine->files();
    if (files.directoryExists("C:\\"))
        files.createDirectory(m_facts.systemDirectory);
    for (const std::string& d : m_dirs)
        files.createDirectory(d);
    for (const File& f : m_files) {
        std::string parent = f.path.substr(0, f.path.find_last_of('\\'));
        if (parent.size() > 2)
            files.createDirectory(parent);
        files.writeFileAtomic(f.path, f.content);
        if (f.attributes)
            files.setAttributes(f.path, f.attributes);
    }
    if (m_windowsPrograms)
        for (const char* name : kWindowsPrograms) {
            const fs::path built = fs::path(KORVA_BIN_DIR) / name;
            if (fs::exists(built))
                fs::copy_file(built, files.hostPath(m_facts.systemDirectory + "\\" + name + ".exe"),
                              fs::copy_options::overwrite_existing);
        }
    if (m_korvaLib) {
        fs::path built = fs::path(KORVA_BIN_DIR) / "KORVALib.so";
        if (!fs::exists(built))
            throw std::runtime_error("MachineBuilder::registerKORVALib: " + built.string() +
                                     " is not built (build the KORVALib target)");
        std::string parent = m_korvaLib->substr(0, m_korvaLib->find_last_of('\\'));
        if (parent.size() > 2)
            files.createDirectory(parent);
        fs::path host = files.hostPath(*m_korvaLib);
        fs::copy_file(built, host, fs::copy_options::overwrite_existing);
        std::shared_ptr<void>& lib = machine->loadedLibrary(host.string());
        std::string why;
        lib = loadLibrary(host.string(), &why);
        if (!lib)
            throw std::runtime_error("MachineBuilder::registerKORVALib: " + why);
        auto reg = libraryEntry<ComRegisterFunction>(lib, "DllRegisterServer");
        if (!reg)
            throw std::runtime_error("MachineBuilder::registerKORVALib: no DllRegisterServer in " +
                                     host.string());
        if (long rc = reg(machine.get()); rc != 0)
            throw std::runtime_error("MachineBuilder::registerKORVALib: DllRegisterServer returned " +
                                     std::to_string(rc));
    }
    owner->m_machine = std::move(machine);
    owner->m_clock = clockPtr;
    return owner;
}

} // namespace korva::testing
