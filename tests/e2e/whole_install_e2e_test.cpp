// The whole installation (examples/install.ctl) from Setup on a bare, unregistered machine, then
// its end state read from outside the suite: registry, files, Path, the shortcut, the database
// as the machine's server serves it, what the clean-up left, and no process after the stop.
#include "tests/e2e/InstallRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using korva::Machine;
using korva::testing::readHostFile;

struct Profile {
    const char* name;
    const char* programFiles32; // where the 32-bit packages install
    const char* desktop;        // the all-users desktop the shortcut goes to
    const char* korva;          // the folder the KORVA installer proposes
};

const Profile kProfiles[] = {
    {"win7-64", "C:\\Program Files (x86)", "C:\\Users\\Public\\Desktop", "C:\\Users\\Public\\KORVA20100826"},
    {"xp-32", "C:\\Program Files", "C:\\Documents and Settings\\All Users\\Desktop",
     "C:\\Documents and Settings\\KORVA20100826"},
    {"win2000-32", "C:\\Program Files", "C:\\Documents and Settings\\All Users\\Desktop",
     "C:\\Documents and Settings\\KORVA20100826"},
};

// Test names and failures show the profile, not its bytes.
void PrintTo(const Profile& p, std::ostream* os) {
    *os << p.name;
}

class WholeInstall : public ::testing::TestWithParam<Profile> {
protected:
    void SetUp() override {
        m_run = std::make_unique<korva::testing::InstallRun>(GetParam().name, GetParam().name);
        ASSERT_TRUE(m_run->ready()) << m_run->setupLog();
    }
    void TearDown() override { m_run.reset(); }

    fs::path machine() const { return m_run->folder(); }
    fs::path host(const std::string& winPath) const { return m_run->host(winPath); }
    std::string transcript(int run = 1) const { return m_run->transcript(run); }
    bool install() { return m_run->install(); }

    std::string value(const std::string& key, const std::string& name) const {
        const auto v = Machine::open(machine())->registry().queryValue(key, name);
        if (!v)
            return "(no " + key + " " + name + ")";
        std::string text = v->data;
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    std::string mysqlFolder() const {
        return std::string(GetParam().programFiles32) + "\\MySQL\\MySQL Server 5.1";
    }

    std::set<std::string> names(const std::string& winFolder, const std::string& extension) const {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(host(winFolder), m_ec))
            if (e.path().extension() == extension)
                found.insert(e.path().filename().string());
        return found;
    }

    // The machine as its files and registry hold it, outside what the server keeps (read
    // through the server instead) and what every run writes anew: the journal, the consoles,
    // Setup's registration script and the MySQL test's output.
    std::map<std::string, std::string> snapshot() const {
        static const std::set<std::string> anew = {"journal.log",     "services",
                                                   "consoles",        "drives/C/MySQL/data",
                                                   "RegisterOCX.bat", "xtestMySQL.txt"};
        std::map<std::string, std::string> files;
        for (auto e = fs::recursive_directory_iterator(machine()); e != fs::recursive_directory_iterator();
             ++e) {
            const std::string name = fs::relative(e->path(), machine()).generic_string();
            if (anew.count(name) || anew.count(e->path().filename().string())) {
                if (e->is_directory())
                    e.disable_recursion_pending();
                files[name] = "(written anew)";
            } else if (e->is_regular_file()) {
                files[name] = readHostFile(e->path());
            }
        }
        return files;
    }

    std::unique_ptr<korva::testing::InstallRun> m_run;
    mutable std::error_code m_ec;
};

TEST_P(WholeInstall, FromABareMachineToAConfiguredKORVA) {
    const Profile& p = GetParam();
    ASSERT_TRUE(install()) << transcript() << m_run->stderrText();
    const std::string t = transcript();
    EXPECT_EQ(t.substr(t.size() >= 4 ? t.size() - 4 : 0), "end\n") << t;
    for (const char* absent :
         {"\nexit ", "\nerror ", "can't create object", "Error:", "not done successfully"})
        EXPECT_EQ(t.find(absent), std::string::npos) << absent << "\n" << t;
    // The short option file of Windows 2000 has no sizes to tune: it is only checked.
    const char* tuned = std::string(p.name) == "win2000-32"
                            ? "MySQL has been checked for KORVA. No change is needed."
                            : "MySQL has been tuned for KORVA.";
    for (const char* seen : {"MySQL configuration ended.", "\"MySQL has been installed on your machine.\"",
                             tuned, "\"Configuring KORVA has been completed.\""})
        EXPECT_NE(t.find(seen), std::string::npos) << seen << "\n" << t;

    // What detection reads.
    const std::string mysql = mysqlFolder();
    EXPECT_EQ(value("SOFTWARE\\MySQL AB\\MySQL Server 5.1", "Location"), mysql + "\\");
    EXPECT_EQ(value("SOFTWARE\\MySQL AB\\MySQL Server 5.1", "Version"), "5.1.32");
    EXPECT_EQ(value("SOFTWARE\\JavaSoft\\Java Development Kit", "CurrentVersion"), "1.6");
    const std::string jdk = std::string(p.programFiles32) + "\\Java\\jdk1.6.0_12";
    EXPECT_EQ(value("SOFTWARE\\JavaSoft\\Java Development Kit\\1.6", "JavaHome"), jdk + "\\");
    EXPECT_NE(value("SOFTWARE\\Classes\\KORVALib.clsKORVALib\\CLSID", ""), "");

    const auto system = Machine::open(machine())->system().systemDirectory();
    for (const std::string& file :
         {system + "\\KORVALib.dll", system + "\\TABCTL32.ocx", jdk + "\\bin\\java.exe",
          jdk + "\\bin\\jar.exe", mysql + "\\bin\\mysqld.exe", mysql + "\\bin\\mysql.exe",
          std::string(p.korva) + "\\KORVAMaster.bat", std::string(p.korva) + "\\setenv.bat",
          std::string(p.korva) + "\\ant\\bin\\ant.bat", std::string(p.desktop) + "\\StartMySQLClient.bat",
          std::string(p.programFiles32) + "\\MySQL\\Connector ODBC 3.51\\README.txt",
          std::string(p.programFiles32) + "\\MySQL\\MySQL Tools for 5.0\\README.txt",
          std::string("C:\\MySQL\\KORVA.ini")})
        EXPECT_TRUE(fs::is_regular_file(host(file))) << file;
    EXPECT_NE(readHostFile(host(std::string(p.korva) + "\\setenv.bat")).find(p.korva), std::string::npos);
    const std::string path =
        value("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path");
    EXPECT_NE(path.find(";" + mysql + "\\bin"), std::string::npos) << path;

    // The machine's server serves the default database.
    std::string out;
    EXPECT_EQ(m_run->program(mysql + "\\bin\\mysql.exe",
                             "-e \"select count(*) from information_schema.tables where "
                             "table_schema='korvadb20100830'\"",
                             &out),
              0)
        << out;
    EXPECT_EQ(out, "count(*)\r\n140\r\n");
    // KORVA's configuration ran on the unpacked database, not beside its extraction.
    int configurations = 0;
    for (const auto& e : fs::directory_iterator(machine() / "consoles"))
        if (e.path().filename().string().ends_with("xConfigureKORVA.bat.txt")) {
            ++configurations;
            const std::string console = readHostFile(e.path());
            EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;
            EXPECT_NE(console.find("Done - configure KORVA."), std::string::npos) << console;
        }
    EXPECT_EQ(configurations, 1); // the Configure KORVA button's, once

    // The clean-up stops where it deletes itself: what it names after that line stays.
    EXPECT_EQ(names(mysql, ".bat"),
              (std::set<std::string>{"MDMySQL.bat", "StartMySQLClient.bat", "xCopySMC.bat"}));
    EXPECT_EQ(names(mysql, ".sql"), std::set<std::string>{});
    EXPECT_EQ(names("C:\\MySQL", ".bat"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(host(std::string(p.korva) + "\\xConfigureKORVA.bat")));

    // Only the server outlives the run, and the stop ends it.
    EXPECT_FALSE(korva::machineProcesses(machine()).empty());
    korva::stopMachine(machine());
    EXPECT_TRUE(korva::machineProcesses(machine()).empty());
    EXPECT_FALSE(fs::exists(machine() / "services/MySQL.pid"));
}

TEST_P(WholeInstall, ASecondRunFindsEverythingInstalledAndChangesNothing) {
    ASSERT_TRUE(install()) << transcript() << m_run->stderrText();
    const std::string mysql = mysqlFolder() + "\\bin\\mysql.exe";
    const std::string query = "-e \"select count(*) from information_schema.tables where "
                              "table_schema='korvadb20100830'; show create table "
                              "korvadb20100830.pollutantprocessmodelyear\"";
    std::string served;
    ASSERT_EQ(m_run->program(mysql, query, &served), 0) << served;
    const auto before = snapshot();

    ASSERT_TRUE(m_run->install(2)) << transcript(2) << m_run->stderrText();
    const std::string t = transcript(2);
    EXPECT_EQ(t.substr(t.size() >= 4 ? t.size() - 4 : 0), "end\n") << t;
    for (const char* absent : {"\nexit ", "\nerror ", "Error:", "not done successfully", "does not exist.",
                               "is either not installed or corrupted", "Backup existing MySQL data"})
        EXPECT_EQ(t.find(absent), std::string::npos) << absent << "\n" << t;
    // Setup MySQL only asks, the buttons a new MySQL needs are not offered, the tuning finds
    // nothing to change, and the database is not unpacked again.
    const auto keep = t.find("\"MySQL 5.1.32 has been installed successfully. No further install action(s)");
    ASSERT_NE(keep, std::string::npos) << t;
    EXPECT_EQ(t.substr(t.find('\n', keep) - 6, 7), " -> No\n") << t;
    for (const char* seen :
         {"\"click cmdUpdateSytem if enabled\": AutoLoad.cmdUpdateSytem is disabled",
          "\"click frmSelectDataDirectory.cmdYes if enabled\": frmSelectDataDirectory is not shown",
          "for KORVA. No change is needed", "\"Configuring KORVA has been completed.\""})
        EXPECT_NE(t.find(seen), std::string::npos) << seen << "\n" << t;
    EXPECT_EQ(t.find("x_ExtractDBJARFile.bat"), std::string::npos) << t;

    const auto after = snapshot();
    for (const auto& [name, content] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            ADD_FAILURE() << name << " is gone";
        else
            EXPECT_TRUE(found->second == content) << name << " changed";
    }
    for (const auto& [name, content] : after)
        EXPECT_TRUE(before.count(name)) << name << " is new";
    std::string servedAfter;
    EXPECT_EQ(m_run->program(mysql, query, &servedAfter), 0) << servedAfter;
    EXPECT_EQ(servedAfter, served);
}

INSTANTIATE_TEST_SUITE_P(Profiles, WholeInstall, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<Profile>& instance) {
                             std::string name = instance.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
