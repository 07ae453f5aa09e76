// msiexec.exe and the JDK installer on throw-away machines with the distribution's built
// packages: what they install is what the suite's detection finds, removal gives the machine
// back as it was, and a package that cannot be opened or installed changes nothing.
#include "tests/suite/SuiteFixture.h"
#include "tests/tools/ServerBed.h"
#include "tests/tools/ToolRun.h"

#include "korva/platform/Files.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "tools/shared/msi/MsiInstall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kMySQL = "{72C8997C-7DE4-406B-A342-39E952A55773}";
constexpr const char* kODBC = "{DC97B08E-17A2-41FF-B897-6C804E59FA18}";
constexpr const char* kBrowser = "{05C833D2-D669-4C96-A456-0E0B93754AD1}";
constexpr const char* kJdk = "{00E96F0E-8E78-4264-9352-4C5CB48282E5}";
constexpr int kLow = 0xFF; // a host exit status holds the low byte of Windows' code
// The build's part of the distribution.
const fs::path kDistribution = fs::path(KORVA_BIN_DIR).parent_path() / "distribution";

// The folders and keys every Windows of the profile has before anything is installed.
MachineBuilder windowsOf(MachineBuilder b, bool vista) {
    b.dir("C:\\Windows\\Installer").dir("C:\\Windows\\Temp").regKey(msi::kUninstallKey);
    if (vista) // and 64-bit
        return b.regKey("SOFTWARE\\Wow6432Node")
            .dir("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs")
            .dir("C:\\Users\\Public\\Desktop");
    return b.dir("C:\\Documents and Settings\\All Users\\Application Data")
        .dir("C:\\Documents and Settings\\All Users\\Start Menu\\Programs")
        .dir("C:\\Documents and Settings\\All Users\\Desktop");
}

// A machine with Windows' own programs in its system folder and the built installers on drive D.
class InstallBed {
public:
    explicit InstallBed(MachineBuilder builder) : bed(std::move(builder.windowsPrograms())) {
        auto& files = bed.machine().files();
        for (std::string installer :
             {"MySQL5132/mysql-5.1.32-win32.msi", "ODBC_3.51/mysql-connector-odbc-3.51.14-win32.msi",
              "MySQL_Query_Browser/mysql-gui-tools-5.0-r16-win32.msi",
              "Java_1.6.0_12/jdk-6u12-windows-i586-p.exe"}) {
            const fs::path built = kDistribution / installer;
            std::replace(installer.begin(), installer.end(), '/', '\\');
            files.createDirectory("D:\\" + installer.substr(0, installer.find('\\')));
            fs::copy_file(built, files.hostPath("D:\\" + installer));
        }
        m_msiexec = files.hostPath(bed.machine().system().systemDirectory() + "\\msiexec.exe");
    }

    // Started from drive D with no display, answered by control lines when given.
    ToolResult run(const fs::path& program, const std::vector<std::string>& args,
                   const std::string& control = "") {
        std::map<std::string, std::string> env{{"KORVA_UI", "headless"},
                                               {"KORVA_MACHINE", bed.test().folder().string()},
                                               {"KORVA_TRANSCRIPT", transcript().string()},
                                               {"KORVA_CONTROL", ""}};
        if (!control.empty()) {
            std::ofstream(bed.test().folder() / "control.txt") << control;
            env["KORVA_CONTROL"] = (bed.test().folder() / "control.txt").string();
        }
        return runTool(program, args, bed.machine().files().hostPath("D:\\"), env);
    }
    ToolResult msiexec(const std::vector<std::string>& args, const std::string& control = "") {
        return run(m_msiexec, args, control);
    }

    fs::path transcript() { return bed.test().folder() / "transcript.txt"; }
    std::string transcriptText() { return readHostFile(transcript()); }

    // Every folder and file of drive C with its size, and the registry as stored.
    std::string snapshot() {
        std::vector<std::string> entries;
        const fs::path c = bed.machine().files().hostPath("C:\\");
        for (const auto& e : fs::recursive_directory_iterator(c))
            entries.push_back(fs::relative(e.path(), c).string() + " " +
                              (e.is_regular_file() ? std::to_string(e.file_size()) : "dir"));
        std::sort(entries.begin(), entries.end());
        std::string text = readHostFile(bed.machine().registry().file());
        for (const auto& e : entries)
            text += "\n" + e;
        return text;
    }

    SuiteBed bed;

private:
    fs::path m_msiexec;
};

struct Profile {
    const char* name;
    MachineBuilder (*builder)();
    std::string programFiles, appData, programs, odbcKey;
};

const Profile kProfiles[] = {
    {"win7-64", [] { return windowsOf(MachineBuilder().win7x64(), true); }, "C:\\Program Files (x86)",
     "C:\\ProgramData", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
     "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Connector/ODBC 3.51"},
    {"xp-32", [] { return windowsOf(MachineBuilder().xp32(), false); }, "C:\\Program Files",
     "C:\\Documents and Settings\\All Users\\Application Data",
     "C:\\Documents and Settings\\All Users\\Start Menu\\Programs",
     "SOFTWARE\\MySQL AB\\MySQL Connector/ODBC 3.51"},
};

TEST(Msiexec, InstalledPackagesAreDetectedAndRemovalRestoresTheMachine) {
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(p.name);
        InstallBed m(p.builder());
        Suite& suite = m.bed.suite;
        const std::string before = m.snapshot();

        for (const char* package :
             {"MySQL5132\\mysql-5.1.32-win32.msi", "ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi",
              "MySQL_Query_Browser\\mysql-gui-tools-5.0-r16-win32.msi"}) {
            auto r =
                m.msiexec({"/i", std::string("D:\\") + package, "/qn", "/l*v", "C:\\Windows\\Temp\\msi.log"});
            ASSERT_EQ(r.status, 0) << package << r.output;
        }
        // Run twice, as a second run of the installation does: the second repairs what the first did.
        const fs::path jdkInstaller =
            m.bed.machine().files().hostPath("D:\\Java_1.6.0_12\\jdk-6u12-windows-i586-p.exe");
        auto jdk = m.run(jdkInstaller, {});
        ASSERT_EQ(jdk.status, 0) << jdk.output;
        const std::string once = m.snapshot();
        jdk = m.run(jdkInstaller, {"/s"});
        ASSERT_EQ(jdk.status, 0) << jdk.output;
        EXPECT_EQ(m.snapshot(), once);
        EXPECT_NE(m.transcriptText().find("box information OK \"Java Development Kit 6 Update 12\" \"Java "
                                          "Development Kit 1.6.0_12 has been installed in '" +
                                          p.programFiles + "\\Java\\jdk1.6.0_12'.\" -> OK"),
                  std::string::npos)
            << m.transcriptText();
        EXPECT_NE(m.bed.machine()
                      .files()
                      .readFile("C:\\Windows\\Temp\\msi.log")
                      .find("Product: MySQL Tools for 5.0 -- Installation completed successfully."),
                  std::string::npos);

        EXPECT_TRUE(CheckUpdateMySQL51(suite, true));
        EXPECT_EQ(suite.status.strMySQLDirectory, p.programFiles + "\\MySQL\\MySQL Server 5.1");
        EXPECT_EQ(suite.status.strMySQLVersion, "5.1.32");
        EXPECT_EQ(suite.status.strMySQLDataDirectory, p.appData + "\\MySQL\\MySQL Server 5.1");
        EXPECT_EQ(suite.status.strStatusMySQLDataDirectory, "Installed");
        EXPECT_TRUE(
            m.bed.machine().files().fileExists(suite.status.strMySQLDirectory + "\\bin\\mysqladmin.exe"));
        EXPECT_TRUE(m.bed.machine().files().directoryExists(suite.status.strMySQLDataDirectory));
        EXPECT_TRUE(CheckUpdateJava16(suite, true));
        EXPECT_EQ(suite.status.strJavaDirectory, p.programFiles + "\\Java\\jdk1.6.0_12");
        EXPECT_TRUE(m.bed.machine().files().fileExists(suite.status.strJavaDirectory + "\\bin\\javaw.exe"));
        EXPECT_TRUE(m.bed.machine().files().fileExists(suite.status.strJavaDirectory + "\\bin\\jar.exe"));
        CheckQueryBrowser(suite, true);
        EXPECT_EQ(suite.status.strMySQLBrowserDirectory, p.programFiles + "\\MySQL\\MySQL Tools for 5.0");
        EXPECT_EQ(suite.status.strMySQLBrowserVersion, "1.2.17");
        CheckODBC(suite, true);
        EXPECT_EQ(suite.status.strMySQLODBCDirectory, p.odbcKey);
        EXPECT_EQ(suite.status.strMySQLODBCVersion, "3.51.14");
        // The client's shortcut is a shell link to the installed client.
        const std::string link = m.bed.machine().files().readFile(
            p.programs + "\\MySQL\\MySQL Server 5.1\\MySQL Command Line Client.lnk");
        EXPECT_EQ(link.substr(0, 4), std::string("\x4C\0\0\0", 4));
        EXPECT_NE(link.find(p.programFiles + "\\MySQL\\MySQL Server 5.1\\bin\\mysql.exe"), std::string::npos);

        for (const char* code : {kMySQL, kODBC, kBrowser, kJdk}) {
            auto r = m.msiexec({"/x", code, "/qn"});
            EXPECT_EQ(r.status, 0) << code << r.output;
        }
        EXPECT_FALSE(CheckUpdateMySQL51(suite, true));
        EXPECT_FALSE(CheckUpdateJava16(suite, true));
        m.bed.machine().files().removeFile("C:\\Windows\\Temp\\msi.log");
        EXPECT_EQ(m.snapshot(), before);
    }
}

// An installed product's package started again asks what to do, and the answer is done.
TEST(Msiexec, InstalledProductAsksRepairOrRemove) {
    struct Case {
        const char* answer;
        int status;
        bool installedAfter;
    };
    for (const Case& c : {Case{"Yes", 0, true}, Case{"No", 0, false}, Case{"Cancel", 1602 & kLow, true}}) {
        SCOPED_TRACE(c.answer);
        InstallBed m(windowsOf(MachineBuilder().win7x64(), true));
        ASSERT_EQ(m.msiexec({"/i", "MySQL5132\\mysql-5.1.32-win32.msi", "/qn"}).status, 0);
        const std::string client = "C:\\Program Files (x86)\\MySQL\\MySQL Server 5.1\\bin\\mysql.exe";
        m.bed.machine().files().removeFile(client); // damage that a repair mends

        auto r =
            m.msiexec({"/i", "MySQL5132\\mysql-5.1.32-win32.msi"},
                      std::string("answer ") + c.answer + " \"is already installed\"\nclick cmdNothing\n");
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_EQ(m.transcriptText(),
                  std::string(
                      "box question YesNoCancel \"MySQL Server 5.1\" \"MySQL Server 5.1 is already installed "
                      "on this computer.\\r\\n\\r\\nClick 'Yes' to repair it, 'No' to remove it, or 'Cancel' "
                      "to leave it as it is.\" -> ") +
                      c.answer + "\n");
        EXPECT_EQ(msi::productInstalled(m.bed.machine().registry(), kMySQL), c.installedAfter);
        EXPECT_EQ(m.bed.machine().files().fileExists(client), c.answer == std::string("Yes"));
        EXPECT_TRUE(fs::exists(m.bed.test().folder() / "control.txt")); // the starter's lines stay its own
    }
    // Unattended with nothing to answer the box: the run ends as for any unanswered box.
    InstallBed m(windowsOf(MachineBuilder().win7x64(), true));
    ASSERT_EQ(m.msiexec({"/i", "MySQL5132\\mysql-5.1.32-win32.msi", "/qn"}).status, 0);
    EXPECT_EQ(m.msiexec({"/i", "MySQL5132\\mysql-5.1.32-win32.msi"}).status, 3);
    EXPECT_TRUE(msi::productInstalled(m.bed.machine().registry(), kMySQL));
}

// What cannot be installed gives Windows Installer's message and leaves the machine as it was.
TEST(Msiexec, BadInputChangesNothing) {
    InstallBed m(windowsOf(MachineBuilder().win7x64(), true));
    auto& files = m.bed.machine().files();
    const std::string package = files.readFile("D:\\MySQL5132\\mysql-5.1.32-win32.msi");
    files.writeFileAtomic("D:\\truncated.msi", package.substr(0, package.size() / 2));
    files.writeFileAtomic("D:\\header.msi", package.substr(0, 4096));
    files.writeFileAtomic("D:\\text.msi", "Placeholder for an installer.");
    const std::string notOpened =
        "box critical OK \"Windows Installer\" \"This installation package could not be "
        "opened. Verify that the package exists and that you can access it, or contact "
        "the application vendor to verify that this is a valid Windows Installer "
        "package.\" -> OK\n";
    const std::string notInstalled = "box critical OK \"Windows Installer\" \"This action is only valid for "
                                     "products that are currently installed.\" -> OK\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string box;
    };
    const Case cases[] = {
        {{"/i", "truncated.msi"}, 1619, notOpened},
        {{"/i", "D:\\header.msi"}, 1619, notOpened},
        {{"/i", "text.msi", "/qb"}, 1619, notOpened},
        {{"/i", "D:\\missing.msi"}, 1619, notOpened},
        {{"/i", "truncated.msi", "/qn"}, 1619, ""},
        {{"/x", kMySQL, "/qb"}, 1605, notInstalled},
        {{"/I" + std::string(kMySQL)}, 1605, notInstalled},
        {{"/x", "D:\\MySQL5132\\mysql-5.1.32-win32.msi"}, 1605, notInstalled},
        {{"/i"},
         1639,
         "box critical OK \"Windows Installer\" \"Invalid command line argument. Consult the Windows "
         "Installer "
         "SDK for detailed command line help.\" -> OK\n"},
    };
    const std::string before = m.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        fs::remove(m.transcript());
        auto r = m.msiexec(c.args);
        EXPECT_EQ(r.status, c.status & kLow) << r.output;
        EXPECT_EQ(m.transcriptText(), c.box);
        EXPECT_EQ(m.snapshot(), before);
    }
}

// A write that fails stops the install: everything done before it is undone and what was
// there before is kept. A folder in a file's place and a read-only key stand for any failed
// write (a full disk, a file in use).
TEST(Msiexec, FailedInstallRollsBack) {
    const std::string bin = "C:\\Program Files (x86)\\MySQL\\MySQL Server 5.1\\bin";
    const std::string key = "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1";
    struct Case {
        MachineBuilder machine;
        std::string box;
    };
    Case cases[] = {
        {windowsOf(MachineBuilder().win7x64(), true)
             .file(bin + "\\mysqld.exe", "an older server")
             .dir(bin + "\\mysql.exe") // a folder in the file's place
             .regString(key, "Version", "5.1.20"),
         "Error 1310. Error writing to file: " + bin +
             "\\mysql.exe.  Verify that you have access to that directory."},
        {windowsOf(MachineBuilder().win7x64(), true)
             .file(bin + "\\mysqld.exe", "an older server")
             .regString(key, "Version", "5.1.20")
             .readOnlyKey(key),
         "Error 1402. Could not open key: HKEY_LOCAL_MACHINE\\SOFTWARE\\MySQL AB\\MySQL Server 5.1.  Verify "
         "that "
         "you have sufficient access to that key, or contact your support personnel."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.box);
        InstallBed m(std::move(c.machine));
        const std::string before = m.snapshot();
        auto r = m.msiexec(
            {"/i", "MySQL5132\\mysql-5.1.32-win32.msi", "/qb", "/l*v", "C:\\Windows\\Temp\\msi.log"});
        EXPECT_EQ(r.status, 1603 & kLow) << r.output;
        EXPECT_EQ(m.transcriptText(),
                  "box critical OK \"MySQL Server 5.1\" " + transcriptQuote(c.box) + " -> OK\n");
        EXPECT_NE(m.bed.machine().files().readFile("C:\\Windows\\Temp\\msi.log").find("Installation failed."),
                  std::string::npos);
        m.bed.machine().files().removeFile("C:\\Windows\\Temp\\msi.log"); // written after the run
        EXPECT_EQ(m.snapshot(), before);
        EXPECT_FALSE(msi::productInstalled(m.bed.machine().registry(), kMySQL));
    }
}

// A disk that fills during the install: Program Files is a 1 MiB disk of its own, in a mount
// namespace of msiexec's alone, which the package's programs do not fit on.
TEST(Msiexec, FullDiskRollsBack) {
    InstallBed m(windowsOf(MachineBuilder().win7x64(), true));
    const std::string before = m.snapshot();
    const fs::path programFiles = m.bed.machine().files().hostPath("C:\\Program Files (x86)");
    const char* script =
        "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 99; disk=$1; shift; \"$@\"; status=$?;"
        " echo left: $(ls -A \"$disk\"); exit $status";
    auto r = m.run("/usr/bin/unshare",
                   {"-rm", "sh", "-c", script, "sh", programFiles.string(),
                    m.bed.machine().files().hostPath("C:\\Windows\\system32\\msiexec.exe").string(), "/i",
                    "MySQL5132\\mysql-5.1.32-win32.msi", "/qb"});
    if (r.status == 99 || r.status == 1)
        GTEST_SKIP() << "no private mounts here: " << r.output;
    EXPECT_EQ(r.status, 1603 & kLow) << r.output;
    EXPECT_NE(r.output.find("left:\n"), std::string::npos) << r.output; // the disk is empty again
    EXPECT_NE(
        m.transcriptText().find("Error 1310. Error writing to file: C:\\Program Files (x86)\\MySQL\\MySQL "
                                "Server 5.1\\bin\\"),
        std::string::npos)
        << m.transcriptText();
    EXPECT_EQ(m.snapshot(), before);
}

} // namespace

// The suite's "Setup" button starts the package through the machine's shell, whose msiexec.exe
// installs it: the next detection finds MySQL 5.1.
TEST(Msiexec, SuiteSetupButtonInstallsMySQL) {
    InstallBed m(windowsOf(MachineBuilder().win7x64(), true));
    Suite& suite = m.bed.suite;
    suite.gHomeDir = "D:";
    m.bed.ui.answer("Important: If you are installing MySQL", MsgResult::OK);
    cmdExecuteInstallMySQL_Click(suite);
    EXPECT_EQ(suite.gRestartCode, 1);
    // The suite does not wait for the installer: its product record marks the end.
    for (int i = 0; i < 300 && !msi::productInstalled(m.bed.machine().registry(), kMySQL); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(msi::productInstalled(m.bed.machine().registry(), kMySQL)) << m.bed.test().journal();
    EXPECT_TRUE(CheckUpdateMySQL51(suite, true));
    EXPECT_EQ(suite.status.strMySQLDirectory, "C:\\Program Files (x86)\\MySQL\\MySQL Server 5.1");
}

// A removal with the full interface asks first; /qb and /qn do not.
TEST(Msiexec, RemovalAsksUnlessQuiet) {
    InstallBed m(windowsOf(MachineBuilder().win7x64(), true));
    ASSERT_EQ(m.msiexec({"/i", "ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi", "/qn"}).status, 0);
    const std::string box =
        "box question YesNo \"Windows Installer\" \"Are you sure you want to uninstall this "
        "product?\" -> ";
    EXPECT_EQ(m.msiexec({"/x", kODBC}, "answer No \"uninstall this product\"\n").status, 1602 & kLow);
    EXPECT_TRUE(msi::productInstalled(m.bed.machine().registry(), kODBC));
    EXPECT_EQ(m.msiexec({"/x", kODBC}, "answer Yes \"uninstall this product\"\n").status, 0);
    EXPECT_FALSE(msi::productInstalled(m.bed.machine().registry(), kODBC));
    EXPECT_EQ(m.transcriptText(), box + "No\n" + box + "Yes\n");
    ASSERT_EQ(m.msiexec({"/i", "ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi", "/qn"}).status, 0);
    EXPECT_EQ(m.msiexec({"/x", kODBC, "/qb"}).status, 0);
    EXPECT_FALSE(msi::productInstalled(m.bed.machine().registry(), kODBC));
}

// Packages of the kinds WiX authors write (tests/tools/msi), on both kinds of Windows.
namespace {

const fs::path kPackages = KORVA_TEST_PACKAGES;
constexpr const char* kSample2 = "{11111111-0000-4000-8000-000000000002}";
constexpr const char* kSample3 = "{11111111-0000-4000-8000-000000000003}";
constexpr const char* kCompanion = "{22222222-0000-4000-8000-000000000001}";

// The bed with the test packages on drive D and the folders every Windows keeps for its user.
void addPackages(InstallBed& m, const Profile& p) {
    auto& files = m.bed.machine().files();
    for (const auto& e : fs::directory_iterator(kPackages))
        fs::copy_file(e.path(), files.hostPath("D:\\" + e.path().filename().string()));
    const bool vista = std::string(p.name) == "win7-64";
    const std::string user =
        vista ? "C:\\Users\\Administrator\\" : "C:\\Documents and Settings\\Administrator\\";
    for (const std::string& dir :
         vista
             ? std::vector<
                   std::string>{user + "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
                                user + "AppData\\Roaming\\Microsoft\\Windows\\Templates",
                                user + "AppData\\Local\\Temp", user + "Documents",
                                "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
                                "C:\\ProgramData\\Microsoft\\Windows\\Templates", "C:\\Windows\\Fonts"}
             : std::vector<std::string>{
                   user + "Application Data", user + "Local Settings\\Application Data",
                   user + "Local Settings\\Temp", user + "My Documents",
                   user + "Start Menu\\Programs\\Startup", user + "Templates",
                   "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup",
                   "C:\\Documents and Settings\\All Users\\Templates", "C:\\Windows\\Fonts"})
        files.createDirectory(dir);
}

std::string valueOf(Registry& registry, const std::string& key, const std::string& name) {
    auto v = registry.queryValue(key, name, RegView::Native);
    if (!v)
        return "(none)";
    if (v->type == regtype::REG_DWORD)
        return "#" + std::to_string(static_cast<unsigned char>(v->data[0]));
    std::string t = v->data;
    while (!t.empty() && t.back() == '\0')
        t.pop_back();
    return t;
}

} // namespace

// Every standard folder resolves as the Windows version keeps it, for all users or for the
// user alone; the advertised shortcut starts the key file with the package's icon; the Add or
// Remove Programs entry carries the package's properties; removal gives the machine back.
TEST(MsiexecPackages, StandardFoldersShortcutAndEntryPerMachineAndPerUser) {
    struct Case {
        const char* profile;
        const char* package;
        std::vector<std::string> files; // where each file of the package lands
        std::string shortcut;
    };
    const std::string u7 = "C:\\Users\\Administrator\\", uxp = "C:\\Documents and Settings\\Administrator\\";
    const std::string all = "C:\\Documents and Settings\\All Users\\",
                      pd = "C:\\ProgramData\\Microsoft\\Windows\\";
    const std::string roam = u7 + "AppData\\Roaming\\Microsoft\\Windows\\";
    const Case cases[] = {
        {"win7-64",
         "sample-0.2.msi",
         {"C:\\Program Files (x86)\\Sample App\\app0.2.0.exe",
          u7 + "AppData\\Roaming\\Sample App\\roaming.txt", u7 + "AppData\\Local\\Sample App\\local.txt",
          u7 + "Documents\\Sample App\\docs.txt", "C:\\ProgramData\\Sample App\\common.txt",
          pd + "Start Menu\\Programs\\Startup\\startup.txt", pd + "Templates\\sample.txt",
          "C:\\Windows\\Fonts\\samplefont.txt", u7 + "AppData\\Local\\Temp\\sample.tmp"},
         pd + "Start Menu\\Programs\\Sample App.lnk"},
        {"win7-64",
         "sample-user.msi",
         {"C:\\Program Files (x86)\\Sample App\\app0.2.0.exe",
          roam + "Start Menu\\Programs\\Startup\\startup.txt", roam + "Templates\\sample.txt",
          u7 + "AppData\\Roaming\\Sample App\\roaming.txt"},
         roam + "Start Menu\\Programs\\Sample App.lnk"},
        {"xp-32",
         "sample-0.2.msi",
         {"C:\\Program Files\\Sample App\\app0.2.0.exe", uxp + "Application Data\\Sample App\\roaming.txt",
          uxp + "Local Settings\\Application Data\\Sample App\\local.txt",
          uxp + "My Documents\\Sample App\\docs.txt", all + "Application Data\\Sample App\\common.txt",
          all + "Start Menu\\Programs\\Startup\\startup.txt", all + "Templates\\sample.txt",
          "C:\\Windows\\Fonts\\samplefont.txt", uxp + "Local Settings\\Temp\\sample.tmp"},
         all + "Start Menu\\Programs\\Sample App.lnk"},
        {"xp-32",
         "sample-user.msi",
         {uxp + "Start Menu\\Programs\\Startup\\startup.txt", uxp + "Templates\\sample.txt"},
         uxp + "Start Menu\\Programs\\Sample App.lnk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.package);
        const Profile& p = std::string(c.profile) == "win7-64" ? kProfiles[0] : kProfiles[1];
        InstallBed m(p.builder());
        addPackages(m, p);
        auto& files = m.bed.machine().files();
        const std::string before = m.snapshot();
        auto r = m.msiexec({"/i", c.package, "/qn", "/l*v", "C:\\msi.log"});
        ASSERT_EQ(r.status, 0) << r.output << files.readFile("C:\\msi.log");
        for (const std::string& f : c.files)
            EXPECT_TRUE(files.fileExists(f)) << f;
        const std::string code =
            std::string(c.package) == "sample-user.msi" ? "{11111111-0000-4000-8000-000000000020}" : kSample2;
        const std::string icon = "C:\\Windows\\Installer\\" + code + "\\app.ico";
        EXPECT_EQ(files.readFile(icon), "ICON");
        const std::string link = files.readFile(c.shortcut);
        EXPECT_NE(link.find(p.programFiles + "\\Sample App\\app0.2.0.exe"), std::string::npos);
        EXPECT_EQ(link.find("Complete"), std::string::npos);
        EXPECT_NE(link.find(icon), std::string::npos);
        const std::string entry = std::string(msi::kUninstallKey) + code;
        Registry& reg = m.bed.machine().registry();
        EXPECT_EQ(valueOf(reg, entry, "HelpLink"), "http://sample.example/help");
        EXPECT_EQ(valueOf(reg, entry, "URLInfoAbout"), "http://sample.example/");
        EXPECT_EQ(valueOf(reg, entry, "NoModify"), "#1");
        EXPECT_EQ(valueOf(reg, entry, "NoRepair"), "#1");
        EXPECT_EQ(valueOf(reg, entry, "DisplayIcon"), icon);

        ASSERT_EQ(m.msiexec({"/x", code, "/qn"}).status, 0);
        files.removeFile("C:\\msi.log");
        EXPECT_EQ(m.snapshot(), before);
    }
}

// Versions of one upgrade line: a newer one replaces the older, an older one is refused by its
// launch condition, and a component two products hold stays until the last of them goes.
TEST(MsiexecPackages, UpgradesLaunchConditionsAndSharedComponents) {
    InstallBed m(kProfiles[0].builder());
    addPackages(m, kProfiles[0]);
    auto& files = m.bed.machine().files();
    Registry& reg = m.bed.machine().registry();
    const std::string dir = "C:\\Program Files (x86)\\Sample App\\";
    const std::string before = m.snapshot();
    ASSERT_EQ(m.msiexec({"/i", "sample-0.2.msi", "/qn"}).status, 0);
    ASSERT_EQ(m.msiexec({"/i", "sample-0.3.msi", "/qn", "/l*v", "C:\\msi.log"}).status, 0);
    EXPECT_NE(files.readFile("C:\\msi.log")
                  .find("FindRelatedProducts: Found application: " + std::string(kSample2)),
              std::string::npos);
    EXPECT_FALSE(msi::productInstalled(reg, kSample2)); // replaced
    EXPECT_TRUE(msi::productInstalled(reg, kSample3));
    EXPECT_FALSE(files.fileExists(dir + "app0.2.0.exe"));
    EXPECT_TRUE(files.fileExists(dir + "app0.3.0.exe"));
    EXPECT_TRUE(files.fileExists(dir + "shared.txt"));
    EXPECT_EQ(valueOf(reg, "SOFTWARE\\Wow6432Node\\Sample Maker\\Sample App", "Version"), "0.3.0");

    fs::remove(m.transcript());
    auto older = m.msiexec({"/i", "sample-0.1.msi", "/qb"});
    EXPECT_EQ(older.status, 1603 & kLow) << older.output;
    EXPECT_EQ(m.transcriptText(), "box critical OK \"Sample App\" \"A newer version of Sample App is already "
                                  "installed.\" -> OK\n");
    EXPECT_FALSE(msi::productInstalled(reg, "{11111111-0000-4000-8000-000000000001}"));
    EXPECT_FALSE(files.fileExists(dir + "app0.1.0.exe"));

    ASSERT_EQ(m.msiexec({"/i", "companion.msi", "/qn"}).status, 0);
    ASSERT_EQ(m.msiexec({"/x", kSample3, "/qn"}).status, 0);
    EXPECT_TRUE(files.fileExists(dir + "shared.txt")); // the companion still holds it
    EXPECT_FALSE(files.fileExists(dir + "app0.3.0.exe"));

    // Scheduled before the files, the removal of the older version comes first.
    ASSERT_EQ(m.msiexec({"/i", "sample-0.3.msi", "/qn"}).status, 0);
    files.removeFile("C:\\msi.log");
    ASSERT_EQ(m.msiexec({"/i", "sample-0.4.msi", "/qn", "/l*v", "C:\\msi.log"}).status, 0);
    const std::string log = files.readFile("C:\\msi.log");
    EXPECT_LT(log.find("RemoveExistingProducts: " + std::string(kSample3)),
              log.find("Action start: InstallFiles."));
    EXPECT_FALSE(msi::productInstalled(reg, kSample3));
    EXPECT_TRUE(files.fileExists(dir + "app0.4.0.exe"));
    EXPECT_TRUE(files.fileExists(dir + "shared.txt"));
    ASSERT_EQ(m.msiexec({"/x", "{11111111-0000-4000-8000-000000000004}", "/qn"}).status, 0);
    EXPECT_TRUE(files.fileExists(dir + "shared.txt")); // the companion still holds it
    ASSERT_EQ(m.msiexec({"/x", kCompanion, "/qn"}).status, 0);
    files.removeFile("C:\\msi.log");
    EXPECT_EQ(m.snapshot(), before);
}

// A row the installer cannot carry out refuses the package, with a log line saying why, before
// anything changes; one whose result the package ignores is logged and the install goes on.
TEST(MsiexecPackages, ActionsAndTablesItCannotCarryOutAreNeverSkippedSilently) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string logged;
    };
    const Case refused[] = {
        {{"/i", "action-check.msi", "/qn"},
         1603,
         "Error 1721: There is a problem with this Windows Installer package. A program required for this "
         "install to complete could not be run."},
        {{"/i", "environment.msi", "/qn"}, 1603, "the package uses the tables Environment"},
    };
    InstallBed m(kProfiles[0].builder());
    addPackages(m, kProfiles[0]);
    auto& files = m.bed.machine().files();
    const std::string before = m.snapshot();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"/l*v", "C:\\msi.log"});
        EXPECT_EQ(m.msiexec(args).status, c.status & kLow);
        EXPECT_NE(files.readFile("C:\\msi.log").find(c.logged), std::string::npos)
            << files.readFile("C:\\msi.log");
        files.removeFile("C:\\msi.log");
        EXPECT_EQ(m.snapshot(), before);
    }
    ASSERT_EQ(m.msiexec({"/i", "action-ignore.msi", "/qn", "/l*v", "C:\\msi.log"}).status, 0);
    EXPECT_NE(files.readFile("C:\\msi.log")
                  .find("Action RunSetup: a custom action of type 3154, which this "
                        "installer does not run; the package ignores its result."),
              std::string::npos);
    // The action that sets a property did run.
    EXPECT_EQ(
        valueOf(m.bed.machine().registry(), "SOFTWARE\\Wow6432Node\\Sample Maker\\Action App", "Greeting"),
        "installed in C:\\Program Files (x86)\\Action App\\");
    ASSERT_EQ(m.msiexec({"/x", "{C5A7E0B1-6D2F-4C3E-9A8B-0D1E2F3A4B5C}", "/qn"}).status, 0);
    // A restart the package schedules is the run's 3010, not a silent success.
    EXPECT_EQ(m.msiexec({"/i", "reboot.msi", "/qn"}).status, 3010 & kLow);
    EXPECT_TRUE(msi::productInstalled(m.bed.machine().registry(), "{D6B8F1C2-7E3A-4D4F-8B9C-1E2F3A4B5C6D}"));
    EXPECT_EQ(m.msiexec({"/x", "{D6B8F1C2-7E3A-4D4F-8B9C-1E2F3A4B5C6D}", "/qn"}).status, 3010 & kLow);
    files.removeFile("C:\\msi.log");
    EXPECT_EQ(m.snapshot(), before);
}

// Public properties of the command line: a folder named there is where the files go.
TEST(MsiexecPackages, PublicPropertiesOfTheCommandLine) {
    InstallBed m(kProfiles[0].builder());
    addPackages(m, kProfiles[0]);
    auto& files = m.bed.machine().files();
    ASSERT_EQ(
        m.msiexec({"/i", "MySQL5132\\mysql-5.1.32-win32.msi", "/qn", "INSTALLDIR=C:\\MyDB\\MySQL"}).status,
        0);
    EXPECT_TRUE(files.fileExists("C:\\MyDB\\MySQL\\bin\\mysqld.exe"));
    EXPECT_FALSE(files.directoryExists("C:\\Program Files (x86)\\MySQL"));
    EXPECT_EQ(
        valueOf(m.bed.machine().registry(), "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1", "Location"),
        "C:\\MyDB\\MySQL\\");
    ASSERT_EQ(m.msiexec({"/x", kMySQL, "/qn"}).status, 0);
    EXPECT_FALSE(files.directoryExists("C:\\MyDB\\MySQL"));
}

// Hostile packages and command lines: refused with Windows Installer's code, nothing read from
// the host and nothing written.
TEST(MsiexecPackages, BadPackagesAndPropertiesChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"/i", "bad-code.msi", "/qn"}, 1620},
        {{"/i", "bad-level.msi", "/qn"}, 1620},
        {{"/i", "cab-up.msi", "/qn"}, 1620},
        {{"/i", "cab-host.msi", "/qn"}, 1620},
        {{"/i", "sample-0.2.msi", "/qn", "INSTALLLEVEL=abc"}, 1639},
        {{"/i", "sample-0.2.msi", "/qn", "INSTALLLEVEL=99999999999"}, 1639},
        {{"/i", "sample-0.2.msi", "/qn", "lower=case"}, 1639},
    };
    InstallBed m(kProfiles[0].builder());
    addPackages(m, kProfiles[0]);
    m.bed.machine().files().createDirectory("D:\\outside"); // where ..\..\outside.cab would lead
    const std::string before = m.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        auto r = m.msiexec(c.args);
        EXPECT_EQ(r.status, c.status & kLow) << r.output;
        EXPECT_EQ(m.snapshot(), before);
    }
}

// Damaged packages, mutated byte by byte: whatever the readers make of them, msiexec gives a
// code of its own (the reader runs in a child process) and a failure changes nothing.
TEST(MsiexecPackages, MutatedPackagesNeverCrashTheInstaller) {
    InstallBed m(kProfiles[0].builder());
    addPackages(m, kProfiles[0]);
    auto& files = m.bed.machine().files();
    const std::string good = files.readFile("D:\\action-ignore.msi");
    const std::string before = m.snapshot();
    std::uint32_t seed = 22;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 60; ++i) {
        std::string bad = good;
        for (int k = 0; k < 8; ++k)
            bad[next() % bad.size()] = static_cast<char>(next() >> 16);
        files.writeFileAtomic("D:\\mutated.msi", bad);
        auto r = m.msiexec({"/i", "mutated.msi", "/qn"});
        SCOPED_TRACE(i);
        ASSERT_TRUE(r.status == 0 || r.status == (1619 & kLow) || r.status == (1620 & kLow) ||
                    r.status == (1603 & kLow))
            << r.status << r.output;
        if (r.status == 0) {
            ASSERT_EQ(m.msiexec({"/x", "{C5A7E0B1-6D2F-4C3E-9A8B-0D1E2F3A4B5C}", "/qn"}).status, 0);
        }
        ASSERT_EQ(m.snapshot(), before);
    }
}

// An install killed at any point: the next start of msiexec undoes what it did, so the product
// is either whole or not there, and removing it gives the machine back. The kills are spread
// over the time a whole install takes here, until several have cut one off mid-way.
TEST(MsiexecPackages, InstallKilledIsRolledBackAtTheNextStart) {
    InstallBed m(kProfiles[0].builder());
    auto& files = m.bed.machine().files();
    const std::string before = m.snapshot();
    const fs::path msiexec = files.hostPath("C:\\Windows\\system32\\msiexec.exe");
    const std::vector<std::string> install = {"/i", "MySQL5132\\mysql-5.1.32-win32.msi", "/qn"};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(m.msiexec(install).status, 0);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(m.msiexec({"/x", kMySQL, "/qn"}).status, 0);
    int cutOff = 0;
    for (int i = 0; i < 40 && cutOff < 3; ++i) {
        const double delay = whole * (0.4 + 0.6 * ((i * 7) % 20) / 20.0);
        SCOPED_TRACE(delay);
        std::vector<std::string> args = {"-c",
                                         "\"$@\" & pid=$!; sleep " + std::to_string(delay) +
                                             "; kill -9 $pid 2>/dev/null; wait $pid; exit 0",
                                         "sh", msiexec.string()};
        args.insert(args.end(), install.begin(), install.end());
        m.run("/bin/sh", args);
        if (files.fileExists("C:\\Config.Msi\\rollback.rbs"))
            ++cutOff;
        const int status = m.msiexec({"/x", kMySQL, "/qn"}).status;
        EXPECT_TRUE(status == 0 || status == (1605 & kLow)) << status;
        ASSERT_EQ(m.snapshot(), before);
    }
    EXPECT_GT(cutOff, 0) << "no kill landed inside an install of " << whole << " s";
}

// Removing MySQL while its service runs: the package's ServiceControl stops the service and
// deletes it before the files go, so no server runs on from deleted files; a file that another
// process still holds stays for the restart (3010), which the log and the registry record.
TEST(MsiexecServices, RemovalStopsAndDeletesTheServiceAndKeepsFilesInUse) {
    ServerBed bed(windowsOf(MachineBuilder().xp32(), false));
    auto& files = bed.machine().files();
    files.createDirectory("D:\\MySQL5132");
    fs::copy_file(kDistribution / "MySQL5132/mysql-5.1.32-win32.msi",
                  files.hostPath("D:\\MySQL5132\\mysql-5.1.32-win32.msi"));
    auto msiexec = [&](const std::vector<std::string>& args) {
        return runTool(files.hostPath("C:\\Windows\\system32\\msiexec.exe"), args, files.hostPath("D:\\"),
                       {{"KORVA_UI", "headless"},
                        {"KORVA_MACHINE", bed.test().folder().string()},
                        {"KORVA_CONTROL", ""},
                        {"KORVA_TRANSCRIPT", ""}});
    };
    ASSERT_EQ(msiexec({"/i", "MySQL5132\\mysql-5.1.32-win32.msi", "/qn"}).status, 0);
    ASSERT_EQ(bed.net({"start", "MySQL"}).status, 0);
    ASSERT_TRUE(fs::exists(bed.pidFile()));

    // The user keeps the client's file open.
    const std::string bin = std::string(kServerFolder) + "\\bin\\";
    const std::string client = files.hostPath(bin + "mysql.exe").string();
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::execl("/bin/sh", "sh", "-c", "exec 3<\"$0\"; exec sleep 30", client.c_str(), nullptr);
        ::_exit(127);
    }
    for (int i = 0; i < 100 && !std::filesystem::exists("/proc/" + std::to_string(holder) + "/fd/3"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    auto r = msiexec({"/x", kMySQL, "/qn", "/l*v", "C:\\msi.log"});
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.status, 3010 & kLow) << r.output;
    EXPECT_FALSE(fs::exists(bed.pidFile())); // the server was stopped
    EXPECT_FALSE(bed.machine().registry().openKey("SYSTEM\\CurrentControlSet\\Services\\MySQL",
                                                  RegAccess::Read, RegView::Native));
    EXPECT_FALSE(files.fileExists(bin + "mysqld.exe"));
    EXPECT_TRUE(files.fileExists(bin + "mysql.exe"));
    const std::string log = files.readFile("C:\\msi.log");
    EXPECT_NE(log.find("StopServices: MySQL"), std::string::npos) << log;
    EXPECT_NE(log.find("Info 1903. Scheduling reboot operation: Deleting file " + bin + "mysql.exe."),
              std::string::npos)
        << log;
    auto pending = bed.machine().registry().queryValue("SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                                       "PendingFileRenameOperations", RegView::Native);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->data, "\\??\\" + bin + "mysql.exe" + std::string(3, '\0'));
    EXPECT_FALSE(msi::productInstalled(bed.machine().registry(), kMySQL));
}

// One installer at a time: a second waits for the first, and never undoes the rollback script
// of an install that still runs; once the first has gone, what it left is undone.
TEST(MsiexecPackages, ASecondInstallerWaitsForTheFirst) {
    InstallBed m(kProfiles[0].builder());
    auto& files = m.bed.machine().files();
    // An install under way: its lock held, a folder it made noted in its rollback script.
    files.createDirectory("C:\\Made");
    files.createDirectory("C:\\Config.Msi");
    files.writeFileAtomic("C:\\Config.Msi\\rollback.rbs", "D\t433A5C4D616465\n"); // C:\Made
    const int lock =
        ::open((m.bed.test().folder() / "installer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    bool keptWhileLocked = false;
    std::thread first([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        keptWhileLocked =
            files.directoryExists("C:\\Made") && files.fileExists("C:\\Config.Msi\\rollback.rbs");
        ::close(lock);
    });
    auto r = m.msiexec({"/x", kMySQL, "/qn"});
    first.join();
    EXPECT_TRUE(keptWhileLocked);
    EXPECT_EQ(r.status, 1605 & kLow) << r.output;
    EXPECT_FALSE(files.directoryExists("C:\\Made"));
    EXPECT_FALSE(files.directoryExists("C:\\Config.Msi"));
}

// A registry search sets its property before the launch conditions read it, in the view of a
// 32-bit package.
TEST(MsiexecPackages, RegistrySearchFeedsTheConditionsAndTheValues) {
    InstallBed m(kProfiles[0].builder());
    addPackages(m, kProfiles[0]);
    Registry& reg = m.bed.machine().registry();
    auto r = m.msiexec({"/i", "search.msi", "/qb"});
    EXPECT_EQ(r.status, 1603 & kLow) << r.output;
    EXPECT_EQ(m.transcriptText(), "box critical OK \"Search App\" \"Search App needs Java.\" -> OK\n");
    reg.createKey("SOFTWARE\\JavaSoft\\Java Development Kit\\1.6");
    reg.setValue("SOFTWARE\\JavaSoft\\Java Development Kit\\1.6", "JavaHome", RegValue::text("C:\\Java"));
    ASSERT_EQ(m.msiexec({"/i", "search.msi", "/qn"}).status, 0);
    EXPECT_EQ(valueOf(reg, "SOFTWARE\\Wow6432Node\\Sample Maker\\Search App", "Java"), "C:\\Java");
    EXPECT_EQ(m.msiexec({"/x", "{E7C9A2D3-8F4B-4E5A-9C0D-2F3A4B5C6D7E}", "/qn"}).status, 0);
}
