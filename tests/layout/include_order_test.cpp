// The folders are rooms: a file includes only its own folder and the folders below it, code
// outside the platform sees the platform only through its public headers, and every folder has
// its place in the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first. Rooms on one line are side by side: neither includes the other. A room is a
// folder with its subfolders, one file, or "dir/*": each folder directly in dir a room of its own.
const std::vector<std::vector<std::string>> kRooms = {
    {"platform/include"}, // the public headers that no source implements: header-only helpers
    {"platform/common"},
    {"platform/machine", "platform/win32"},
    {"platform/forms"},
    {"platform/automation"},
    {"platform/qt", "platform/win32ui", "platform/windowless", "platform/testing"},
    {"platform/include/korva/platform/ProgramStart.h", "platform/stop-machine"}, // a program's start
    {"korvalib"},
    {"tools/shared"},
    {"suite/core", "setup", "tools/*"},
    {"suite/sysinfo"},
    {"suite/scripts"},
    {"suite/detect"},
    {"suite/mysql"},
    {"suite/install"},
    {"suite/shell"},
    {"suite/main.cpp"}, // the program
};

const std::string kPublic = "platform/include/korva/platform/";

bool within(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

int levelOf(const std::string& room) {
    for (std::size_t i = 0; i < kRooms.size(); ++i)
        if (std::ranges::find(kRooms[i], room) != kRooms[i].end())
            return static_cast<int>(i);
    const auto slash = room.rfind('/');
    for (std::size_t i = 0; slash != std::string::npos && i < kRooms.size(); ++i)
        if (std::ranges::find(kRooms[i], room.substr(0, slash) + "/*") != kRooms[i].end())
            return static_cast<int>(i);
    return -1;
}

// The room of a file (relative, '/'-separated): the longest room it lies in; none when the
// order does not list its folder.
std::string roomOf(const std::string& file) {
    std::string best;
    for (const auto& level : kRooms)
        for (const auto& room : level) {
            std::string name = room;
            if (room.ends_with("/*")) {
                const std::string dir = room.substr(0, room.size() - 1);
                const auto slash = file.find('/', dir.size());
                if (!file.starts_with(dir) || slash == std::string::npos)
                    continue;
                name = file.substr(0, slash);
            } else if (!within(file, room)) {
                continue;
            }
            if (name.size() > best.size())
                best = name;
        }
    return best;
}

bool isPosixHeader(const std::string& h) {
    static const std::regex posix(
        R"(^(unistd|fcntl|dlfcn|dirent|pthread|signal|spawn|poll|termios|pwd|grp|libgen|syslog)\.h$|^(sys|arpa|netinet)/)");
    return std::regex_search(h, posix);
}

const std::regex& includeLine() {
    static const std::regex line(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    return line;
}

std::string joinedRooms(const std::vector<std::string>& rooms) {
    std::string out;
    for (const auto& r : rooms)
        out += (out.empty() ? "" : " | ") + r;
    return out;
}

class Layout {
public:
    explicit Layout(fs::path root) : m_root(std::move(root)) {
        for (const auto& file : sources())
            if (file.starts_with("platform/") && !file.starts_with("platform/include/") &&
                file.ends_with(".cpp"))
                noteImplementer(file);
    }

    // One line per fault: "file: includes X (why)".
    std::vector<std::string> faults() const {
        std::vector<std::string> faults;
        for (const auto& file : sources()) {
            const auto rooms = roomsOf(file);
            if (rooms.empty()) {
                faults.push_back(file + ": lies in a folder the order does not list");
                continue;
            }
            const std::string folder = fs::path(file).parent_path().generic_string();
            std::ifstream in(m_root / file);
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, includeLine()))
                    continue;
                const std::string header = m[2];
                auto fault = [&](const std::string& why) {
                    faults.push_back(file + ": includes " + header + " (" + why + ")");
                };
                const bool suite = file.starts_with("suite/");
                if (m[1] == "<") {
                    if (suite && (header.starts_with("Q") || isPosixHeader(header)))
                        fault("suite code calls the platform, not Qt or POSIX");
                    else if (suite && header == "filesystem")
                        fault("suite code asks the machine's FileSystem, not the host's");
                    continue;
                }
                const std::string target = resolve(folder, header);
                if (target.starts_with("..")) {
                    fault("a file outside the tree");
                    continue;
                }
                if (!inTree(target))
                    continue;
                const auto targetRooms = roomsOf(target);
                if (targetRooms.empty()) {
                    fault(target + " lies in a folder the order does not list");
                    continue;
                }
                // A program's Windows-only part (korvalib/win32) works with the Windows back end.
                const bool windowsPair =
                    std::ranges::find(targetRooms, "platform/win32") != targetRooms.end() &&
                    folder.ends_with("/win32");
                if (!file.starts_with("platform/") && target.starts_with("platform/") &&
                    !target.starts_with("platform/include/") && !windowsPair) {
                    fault("outside the platform only its public headers");
                } else if (!file.starts_with("tools/") && target.starts_with("tools/")) {
                    fault("only the machine's programs include tools/");
                } else if (std::ranges::find_first_of(rooms, targetRooms) == rooms.end() &&
                           lowest(targetRooms).second >= lowest(rooms).second) {
                    fault(lowest(targetRooms).first + " is not below " + lowest(rooms).first);
                }
            }
        }
        std::ranges::sort(faults);
        return faults;
    }

private:
    std::vector<std::string> sources() const {
        std::vector<std::string> files;
        for (const char* top : {"platform", "korvalib", "setup", "suite", "tools"}) {
            if (!fs::exists(m_root / top))
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(m_root / top)) {
                const auto ext = entry.path().extension();
                if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                    files.push_back(fs::relative(entry.path(), m_root).generic_string());
            }
        }
        std::ranges::sort(files);
        return files;
    }

    // The file a quoted include names, as the compiler finds it: beside the including file, then
    // on the build's include paths (the tree, the public headers, korvalib's interface). A file
    // not there (in a small test tree) is taken from how the include is written.
    std::string resolve(const std::string& folder, const std::string& header) const {
        const std::string beside = (fs::path(folder) / header).lexically_normal().generic_string();
        if (fs::exists(m_root / beside))
            return beside;
        for (const char* dir : {"", "platform/include/", "korvalib/"})
            if (fs::exists(m_root / (dir + header)))
                return (fs::path(dir) / header).lexically_normal().generic_string();
        if (header.starts_with("korva/platform/"))
            return "platform/include/" + header;
        if (header.starts_with(".") || header.find('/') == std::string::npos)
            return beside;
        return fs::path(header).lexically_normal().generic_string();
    }

    bool inTree(const std::string& file) const {
        return fs::exists(m_root / file) || fs::is_directory(m_root / file.substr(0, file.find('/')));
    }

    // A source implements the public header of its own name; one without such a header (a
    // part of one, like ShellScripts.cpp) implements the header it includes first.
    void noteImplementer(const std::string& file) {
        const std::string room = roomOf(file);
        if (room.empty())
            return; // a fault of its own: it cannot place a header
        const std::string own = kPublic + fs::path(file).stem().string() + ".h";
        m_implementers[own].push_back(room);
        if (fs::exists(m_root / own))
            return;
        std::ifstream in(m_root / file);
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, includeLine())) {
                if (m[1] == "\"")
                    m_implementers[resolve(fs::path(file).parent_path().generic_string(), m[2])].push_back(
                        room);
                break;
            }
    }

    // The rooms a file belongs to: its own, or for a public header the rooms that implement it.
    std::vector<std::string> roomsOf(const std::string& file) const {
        const std::string room = roomOf(file);
        const auto implementers = m_implementers.find(file);
        if (room == "platform/include" && implementers != m_implementers.end())
            return implementers->second;
        if (room.empty())
            return {};
        return {room};
    }

    // The lowest of the rooms, named with those side by side with it.
    static std::pair<std::string, int> lowest(const std::vector<std::string>& rooms) {
        int level = std::numeric_limits<int>::max();
        for (const auto& r : rooms)
            level = std::min(level, levelOf(r));
        std::vector<std::string> names;
        for (const auto& r : rooms)
            if (levelOf(r) == level && std::ranges::find(names, r) == names.end())
                names.push_back(r);
        std::ranges::sort(names);
        return {joinedRooms(names), level};
    }

    fs::path m_root;
    std::map<std::string, std::vector<std::string>> m_implementers;
};

std::vector<std::string> layoutFaults(const fs::path& root) {
    return Layout(root).faults();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

} // namespace

TEST(IncludeOrder, NoFileIncludesAFolderAboveItsOwn) {
    const auto faults = layoutFaults(KORVA_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// The check itself runs on small trees, with faults beside lines that are fine.
class SmallTree {
public:
    SmallTree() {
        std::string folder = (fs::temp_directory_path() / "korva-layout-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("no temporary folder");
        m_root = folder;
    }
    ~SmallTree() { fs::remove_all(m_root); }
    SmallTree(const SmallTree&) = delete;
    SmallTree& operator=(const SmallTree&) = delete;

    void write(const std::string& file, const std::string& text) const {
        fs::create_directories((m_root / file).parent_path());
        std::ofstream(m_root / file) << text;
    }
    std::string faults() const { return joined(layoutFaults(m_root)); }

private:
    fs::path m_root;
};

TEST(IncludeOrder, FindsEveryKindOfFault) {
    const SmallTree tree;
    tree.write("suite/scripts/Up.cpp", "#include \"suite/scripts/Utility.h\"\n"
                                       "#include \"suite/core/Suite.h\"\n"
                                       "  #  include \"suite/mysql/MySQLSetup.h\"\n"
                                       "// a comment naming \"suite/shell/Main.h\" is no include\n");
    tree.write("suite/detect/Side.h", "#include \"suite/detect/Detection.h\"\n#include <string>\n"
                                      "#include <QString>\n#include <sys/stat.h>\n#include <filesystem>\n");
    tree.write("suite/mysql/Qt.cpp", "#include \"platform/qt/QtUi.h\"\n#include \"korva/platform/Ui.h\"\n");
    tree.write("platform/machine/Shell.cpp",
               "#include \"platform/forms/Form.h\"\n#include \"korva/platform/Shell.h\"\n");
    tree.write("platform/include/korva/platform/Start.h", "#include \"platform/qt/QtUi.h\"\n");
    tree.write("setup/main.cpp", "#include \"suite/core/Suite.h\"\n#include \"setup/modRegisterOCX.h\"\n");
    tree.write("suite/main.cpp", "#include \"suite/shell/Main.h\"\n");
    tree.write("korvalib/win32/Server.cpp",
               "#include \"platform/win32/Bridge.h\"\n#include \"korvalib/clsKORVALib.h\"\n");
    tree.write("korvalib/Registration.cpp", "#include \"platform/win32/Bridge.h\"\n");

    EXPECT_EQ(
        tree.faults(),
        "korvalib/Registration.cpp: includes platform/win32/Bridge.h (outside the platform only its public "
        "headers)\n"
        "platform/include/korva/platform/Start.h: includes platform/qt/QtUi.h (platform/qt is not below "
        "platform/include)\n"
        "platform/machine/Shell.cpp: includes platform/forms/Form.h (platform/forms is not below "
        "platform/machine)\n"
        "setup/main.cpp: includes suite/core/Suite.h (suite/core is not below setup)\n"
        "suite/detect/Side.h: includes QString (suite code calls the platform, not Qt or POSIX)\n"
        "suite/detect/Side.h: includes filesystem (suite code asks the machine's FileSystem, not the "
        "host's)\n"
        "suite/detect/Side.h: includes sys/stat.h (suite code calls the platform, not Qt or POSIX)\n"
        "suite/mysql/Qt.cpp: includes platform/qt/QtUi.h (outside the platform only its public headers)\n"
        "suite/scripts/Up.cpp: includes suite/mysql/MySQLSetup.h (suite/mysql is not below suite/scripts)\n");
}

// Relative includes, folders the order does not list, and the order inside the platform, where
// a public header belongs to the folders whose sources implement it.
TEST(IncludeOrder, SeesRelativeIncludesNewFoldersAndThePlatformInside) {
    const SmallTree tree;
    tree.write("suite/mysql/Rel.cpp", "#include \"../install/Installers.h\"\n#include \"../core/Suite.h\"\n"
                                      "#include \"../../../elsewhere.h\"\n");
    tree.write("suite/report/Report.cpp", "#include \"suite/core/Suite.h\"\n");
    tree.write("suite/detect/Uses.cpp", "#include \"suite/report/Report.h\"\n");
    tree.write("platform/forms/Form.cpp",
               "#include \"korva/platform/Form.h\"\n#include \"korva/platform/Shell.h\"\n");
    tree.write("platform/include/korva/platform/Form.h", "#include \"korva/platform/Automation.h\"\n");
    tree.write("platform/automation/Automation.cpp", "#include \"korva/platform/Automation.h\"\n");
    // Shell.h: the machine's Shell.cpp and a common part of it; Com.h: both back ends.
    tree.write("platform/machine/Shell.cpp", "#include \"korva/platform/Shell.h\"\n");
    tree.write("platform/common/ShellScripts.cpp", "#include \"korva/platform/Shell.h\"\n");
    tree.write("platform/common/Text.cpp",
               "#include \"korva/platform/Text.h\"\n#include \"korva/platform/Shell.h\"\n"
               "#include \"korva/platform/Form.h\"\n");
    tree.write("platform/machine/ChildProcess.cpp", "#include \"korva/platform/ChildProcess.h\"\n");
    tree.write("platform/machine/Com.cpp", "#include \"korva/platform/Com.h\"\n");
    tree.write("platform/win32/Com.cpp",
               "#include \"korva/platform/Com.h\"\n#include \"korva/platform/ChildProcess.h\"\n");
    tree.write("tools/shared/msi/MsiInstall.h", "#include \"korva/platform/Machine.h\"\n");
    tree.write("tools/jdkinstall/main.cpp",
               "#include \"tools/shared/msi/MsiInstall.h\"\n#include \"tools/msiexec/Engine.h\"\n");
    tree.write("tools/regsvr32.cpp", "#include \"korva/platform/Com.h\"\n");
    tree.write("setup/main.cpp", "#include \"tools/shared/msi/MsiInstall.h\"\n");

    EXPECT_EQ(
        tree.faults(),
        "platform/common/Text.cpp: includes korva/platform/Form.h (platform/forms is not below "
        "platform/common)\n"
        "platform/include/korva/platform/Form.h: includes korva/platform/Automation.h (platform/automation "
        "is not below platform/forms)\n"
        "platform/win32/Com.cpp: includes korva/platform/ChildProcess.h (platform/machine is not below "
        "platform/win32)\n"
        "setup/main.cpp: includes tools/shared/msi/MsiInstall.h (only the machine's programs include "
        "tools/)\n"
        "suite/detect/Uses.cpp: includes suite/report/Report.h (suite/report/Report.h lies in a folder the "
        "order does not list)\n"
        "suite/mysql/Rel.cpp: includes ../../../elsewhere.h (a file outside the tree)\n"
        "suite/mysql/Rel.cpp: includes ../install/Installers.h (suite/install is not below suite/mysql)\n"
        "suite/report/Report.cpp: lies in a folder the order does not list\n"
        "tools/jdkinstall/main.cpp: includes tools/msiexec/Engine.h (tools/msiexec is not below "
        "tools/jdkinstall)\n"
        "tools/regsvr32.cpp: lies in a folder the order does not list\n");
}
