// Bad input met by the whole suite: the shipped installation up to a step, then the suite started
// again, the button whose installer meets the bad input pressed, Refresh and the status column
// dumped. What the user saw, what Refresh said, and what was installed before, read from outside.
#include "tests/e2e/InstallRun.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korva::Machine;
using korva::testing::InstallRun;
using korva::testing::readHostFile;

constexpr const char* kJava = "C:\\Program Files (x86)\\Java";
constexpr const char* kMySQL = "C:\\Program Files (x86)\\MySQL\\MySQL Server 5.1";
constexpr const char* kMySQLPrograms = "C:\\Program Files (x86)\\MySQL\\MySQL Server 5.1\\bin";
// The status column of the System Information tab, as dumped.
const char* const kStatus[] = {"lblStatusJavaDirectory", "lblStatusMySQLDirectory", "lblStatusKORVADirectory",
                               "lblStatusKORVADB"};

class WholeSuiteBadInput;

// Where a message is seen: a box of the transcript, the output of a program the suite started
// without a console of its own, a script's console.
enum class Seen { Box, Output, Console };

struct Case {
    const char* name;
    const char* upTo;                   // the shipped steps run before: up to this comment
    void (*spoil)(WholeSuiteBadInput&); // the bad input, put in place after them
    const char* steps;                  // the suite started again: the button, Refresh, ...
    std::vector<std::pair<Seen, std::string>> seen;
    std::vector<const char*> unsaid; // boxes that would be untrue
    std::vector<const char*> status; // the captions of kStatus after the last Refresh
    std::vector<const char*> kept;   // folders installed before, unchanged
    std::vector<const char*> keys;   // registry keys written before, unchanged
    bool served;                     // the server installed before still answers
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class WholeSuiteBadInput : public ::testing::TestWithParam<Case> {
public:
    fs::path host(const std::string& winPath) const { return m_run->host(winPath); }
    void write(const std::string& winPath, const std::string& bytes) const {
        std::ofstream(host(winPath), std::ios::binary | std::ios::trunc) << bytes;
    }
    // A small disk of its own at the folder, so that what is written below it fills it.
    void smallDisk(const std::string& winFolder) {
        const fs::path folder = host(winFolder);
        fs::create_directories(folder);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        m_mounted = folder;
    }

protected:
    void SetUp() override {
        m_run = std::make_unique<InstallRun>("win7-64", std::string("bad-") + GetParam().name);
        ASSERT_TRUE(m_run->ready()) << m_run->setupLog();
    }
    void TearDown() override {
        if (!m_mounted.empty())
            ::umount(m_mounted.c_str());
        m_run.reset();
    }

    // The files below the folders and the registry's values below the keys.
    std::set<std::string> installed(const Case& c) const {
        std::set<std::string> all;
        for (const char* folder : c.kept)
            for (const std::string& entry : korva::testing::snapshot(host(folder)))
                all.insert(std::string(folder) + "\\" + entry);
        auto machine = Machine::open(m_run->folder());
        for (const char* key : c.keys)
            values(machine->registry(), key, all);
        return all;
    }
    static void values(const korva::Registry& registry, const std::string& key, std::set<std::string>& out) {
        for (const std::string& name : registry.valueNames(key))
            out.insert(key + "\\" + name + "=" + registry.queryValue(key, name)->data);
        for (const std::string& sub : registry.subKeys(key))
            values(registry, key + "\\" + sub, out);
    }

    // The consoles of the machine's scripts, one after another.
    std::string consoles() const {
        std::map<std::string, std::string> byNumber;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_run->folder() / "consoles", ec))
            byNumber[e.path().filename().string()] = readHostFile(e.path());
        std::string all;
        for (const auto& [name, text] : byNumber)
            all += "--- " + name + "\n" + text;
        return all;
    }

    std::unique_ptr<InstallRun> m_run;
    fs::path m_mounted;
};

const Case kCases[] = {
    {"truncated_package",
     "# Setup MySQL",
     [](WholeSuiteBadInput& t) {
         const std::string package = "D:\\MySQL5132\\mysql-5.1.32-win32.msi";
         t.write(package, readHostFile(t.host(package)).substr(0, fs::file_size(t.host(package)) / 2));
     },
     "tab 3\nclick cmdExecuteInstallMySQL\nwait\n",
     {{Seen::Box,
       "box critical OK \"Windows Installer\" \"This installation package could not be opened. Verify "
       "that the package exists and that you can access it, or contact the application vendor to "
       "verify that this is a valid Windows Installer package.\" -> OK"}},
     {},
     {"Installed", "Unknown", "Unknown", "Unknown"},
     {kJava},
     {"SOFTWARE\\JavaSoft", "SOFTWARE\\MySQL AB"},
     false},
    {"full_disk",
     "# Setup MySQL",
     [](WholeSuiteBadInput& t) { t.smallDisk("C:\\Program Files (x86)\\MySQL"); },
     "tab 3\nclick cmdExecuteInstallMySQL\nwait\n",
     {{Seen::Box, "box critical OK \"MySQL Server 5.1\" \"Error 1310. Error writing to file: " +
                      std::string(kMySQL) + "\\bin\\"}},
     {},
     {"Installed", "Unknown", "Unknown", "Unknown"},
     {kJava, "C:\\Program Files (x86)\\MySQL"}, // the full disk is empty again
     {"SOFTWARE\\JavaSoft", "SOFTWARE\\MySQL AB"},
     false},
    {"refused_folder",
     "# Install KORVA",
     [](WholeSuiteBadInput& t) { t.write("C:\\Users\\Public\\KORVA20100826", "not a folder"); },
     "tab 4\nclick cmdInstallKORVA\nwait\n",
     // The installer is a console program: it says so in its own console.
     {{Seen::Console,
       "KORVAInstallationPackage: The folder 'C:\\Users\\Public\\KORVA20100826' cannot be created: a "
       "file named 'KORVA20100826' is in the way."}},
     {},
     {"Installed", "Installed", "Unknown", "Unknown"},
     {kJava, kMySQLPrograms, "C:\\Users\\Public"},
     {"SOFTWARE\\JavaSoft", "SOFTWARE\\MySQL AB"},
     true},
    {"database_no_archive",
     "# Install KORVA",
     [](WholeSuiteBadInput& t) { t.write("D:\\data\\korvadb.jar", "not an archive\r\n"); },
     "tab 4\nclick cmdInstallKORVA\nwait\nclick cmdFresh\nwait\nanswer No \"Would you like to reinstall "
     "it?\"\n",
     {{Seen::Console, "java.util.zip.ZipException"},
      {Seen::Box, "\"KORVA configuration was not done successfully. Please try again."},
      {Seen::Box, "box exclamation OK \"suiterun\" \"Error: Table 'agecategory' was not found in the KORVA "
                  "default database.\" -> OK"}},
     {"Configuring KORVA has been completed."},
     {"Installed", "Installed", "Installed", "Unknown"},
     {kJava, kMySQLPrograms},
     {"SOFTWARE\\JavaSoft", "SOFTWARE\\MySQL AB"},
     true},
};

TEST_P(WholeSuiteBadInput, TheUserIsToldRefreshTellsTheTruthAndNothingInstalledIsDamaged) {
    const Case& c = GetParam();
    ASSERT_TRUE(m_run->installUpTo(c.upTo)) << m_run->transcript() << m_run->stderrText();
    c.spoil(*this);
    if (IsSkipped())
        return;
    const auto before = installed(c);
    std::string refresh = "click cmdFresh\nwait\n";
    for (const char* label : kStatus)
        refresh += std::string("dump ") + label + "\n";
    ASSERT_TRUE(m_run->suite(c.steps + refresh)) << m_run->transcript() << m_run->stderrText();

    const std::string t = m_run->transcript();
    for (const auto& [where, text] : c.seen) {
        const std::string& in = where == Seen::Box      ? t
                                : where == Seen::Output ? m_run->stderrText()
                                                        : consoles();
        EXPECT_NE(in.find(text), std::string::npos) << text << "\n" << in;
    }
    // What the user sees names no folder of the host.
    EXPECT_EQ((t + m_run->stderrText()).find(m_run->dir().string()), std::string::npos)
        << t << m_run->stderrText();
    for (const char* box : c.unsaid)
        EXPECT_EQ(t.find(box), std::string::npos) << box << "\n" << t;
    for (std::size_t i = 0; i < c.status.size(); ++i) {
        const std::string line =
            std::string("control AutoLoad.") + kStatus[i] + " caption=\"" + c.status[i] + "\"";
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    }
    EXPECT_EQ(installed(c), before);
    if (c.served) {
        std::string out;
        EXPECT_EQ(m_run->program(std::string(kMySQL) + "\\bin\\mysql.exe", "-e \"show databases\"", &out), 0)
            << out;
        EXPECT_NE(out.find("mysql"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeSuiteBadInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& instance) { return instance.param.name; });

} // namespace
