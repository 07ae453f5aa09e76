// The folders are rooms: a file includes only its own folder and the folders below it, and code
// outside the platform sees the platform only through its public headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first. Folders on one line are side by side: neither includes the other.
const std::vector<std::vector<std::string>> kRooms = {
    {"platform/include"},
    {"platform/machine", "platform/forms", "platform/automation"},
    {"platform/qt", "platform/win32", "platform/win32ui", "platform/windowless", "platform/testing"},
    {"korvalib"},
    {"suite/core", "setup", "tools"},
    {"suite/sysinfo"},
    {"suite/scripts"},
    {"suite/detect"},
    {"suite/mysql"},
    {"suite/install"},
    {"suite/shell"},
    {"suite"}, // main.cpp, the program
};

// The room of a folder (relative, '/'-separated): the longest room name it lies in.
std::string roomOf(const std::string& folder) {
    std::string best;
    for (const auto& level : kRooms)
        for (const auto& room : level)
            if ((folder == room || folder.starts_with(room + "/")) && room.size() > best.size())
                best = room;
    return best;
}

int levelOf(const std::string& room) {
    for (std::size_t i = 0; i < kRooms.size(); ++i)
        if (std::ranges::find(kRooms[i], room) != kRooms[i].end())
            return static_cast<int>(i);
    return -1;
}

// The folder a quoted include names, as the build's include paths resolve it.
std::string includedFolder(const std::string& path) {
    if (path.starts_with("korva/platform/"))
        return "platform/include";
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isPosixHeader(const std::string& h) {
    static const std::regex posix(
        R"(^(unistd|fcntl|dlfcn|dirent|pthread|signal|spawn|poll|termios|pwd|grp|libgen|syslog)\.h$|^(sys|arpa|netinet)/)");
    return std::regex_search(h, posix);
}

// One line per fault: "file: includes X (why)".
std::vector<std::string> layoutFaults(const fs::path& root) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<std::string> faults;
    for (const char* top : {"platform", "korvalib", "setup", "suite", "tools"}) {
        if (!fs::exists(root / top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string folder = fs::path(file).parent_path().generic_string();
            const std::string room = roomOf(folder);
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, includeLine))
                    continue;
                const std::string header = m[2];
                auto fault = [&](const std::string& why) {
                    faults.push_back(file + ": includes " + header + " (" + why + ")");
                };
                if (m[1] == "<") {
                    if (room.starts_with("suite") && (header.starts_with("Q") || isPosixHeader(header)))
                        fault("suite code calls the platform, not Qt or POSIX");
                    else if (room.starts_with("suite") && header == "filesystem")
                        fault("suite code asks the machine's FileSystem, not the host's");
                    continue;
                }
                const std::string target = roomOf(includedFolder(header));
                if (target.empty() || target == room || room.empty())
                    continue;
                // A program's Windows-only part (korvalib/win32) works with the Windows back end.
                const bool windowsPair = target == "platform/win32" && folder.ends_with("/win32");
                if (!room.starts_with("platform") && target.starts_with("platform/") &&
                    target != "platform/include" && !windowsPair)
                    fault("outside the platform only its public headers");
                else if (levelOf(target) >= levelOf(room))
                    fault(target + " is not below " + room);
            }
        }
    }
    std::ranges::sort(faults);
    return faults;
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

// The check itself, on a small tree with one fault of each kind beside lines that are fine.
TEST(IncludeOrder, FindsEveryKindOfFault) {
    std::string folder = (fs::temp_directory_path() / "korva-layout-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(folder.data()));
    const fs::path root = folder;
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &root, [](const fs::path* p) { fs::remove_all(*p); });
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("suite/scripts/Up.cpp", "#include \"suite/scripts/Utility.h\"\n"
                                  "#include \"suite/core/Suite.h\"\n"
                                  "  #  include \"suite/mysql/MySQLSetup.h\"\n"
                                  "// a comment naming \"suite/shell/Main.h\" is no include\n");
    write("suite/detect/Side.h", "#include \"suite/detect/Detection.h\"\n#include <string>\n"
                                 "#include <QString>\n#include <sys/stat.h>\n#include <filesystem>\n");
    write("suite/mysql/Qt.cpp", "#include \"platform/qt/QtUi.h\"\n#include \"korva/platform/Ui.h\"\n");
    write("platform/machine/Shell.cpp",
          "#include \"platform/forms/Form.h\"\n#include \"korva/platform/Shell.h\"\n");
    write("platform/include/korva/platform/Start.h", "#include \"platform/qt/QtUi.h\"\n");
    write("setup/main.cpp", "#include \"suite/core/Suite.h\"\n#include \"setup/modRegisterOCX.h\"\n");
    write("suite/main.cpp", "#include \"suite/shell/Main.h\"\n");
    write("korvalib/win32/Server.cpp",
          "#include \"platform/win32/Bridge.h\"\n#include \"korvalib/clsKORVALib.h\"\n");
    write("korvalib/Registration.cpp", "#include \"platform/win32/Bridge.h\"\n");

    EXPECT_EQ(
        joined(layoutFaults(root)),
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
