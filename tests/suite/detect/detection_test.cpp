// Registry-based detection on built machines: what each check publishes, returns and shows.
#include "tests/RegistryKeys.h"
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Files.h"
#include "suite/detect/Detection.h"
#include "suite/sysinfo/SystemInformation.h"

#include <functional>
#include <iterator>
#include <utility>

using namespace korva;
using namespace korva::testing;

namespace {

// Where 64-bit Windows keeps the JDK's key for a 32-bit program.
constexpr const char* kJavaOn64 = "SOFTWARE\\Wow6432Node\\JavaSoft\\Java Development Kit\\1.6.0_12";

MachineBuilder& mysqlPrograms(MachineBuilder& b, const std::string& dir, const char* server = "mysqld.exe") {
    return b.file(dir + "\\bin\\mysql.exe", "").file(dir + "\\bin\\" + server, "");
}

// MySQL 5.1 fully installed and configured on 64-bit Windows 7.
MachineBuilder mysql51Installed() {
    MachineBuilder b = MachineBuilder().win7x64();
    mysqlPrograms(b, "C:\\MySQL")
        .regString(kMySQL51On64, "Location", "C:\\MySQL\\")
        .regString(kMySQL51On64, "Version", "5.1.32")
        .regString(kMySQL51On64, "DataLocation", "C:\\MySQLData");
    return b;
}

const std::string kCrLf = "\r\n";

} // namespace

TEST(CheckUpdateMySQL51, BothKeysMissing) {
    SuiteBed bed;
    EXPECT_FALSE(CheckUpdateMySQL51(bed.suite, false));
    EXPECT_EQ(bed.boxTexts(),
              (std::vector<std::string>{"Warning: MySQL 5.1 was not found on this machine.",
                                        "Warning: Missing the information of MySQL version."}));
    for (const auto& box : bed.ui.boxes())
        EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(bed.suite.status.strMySQLDirectory, "Unknown");
    EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Unknown");
    EXPECT_EQ(bed.caption("lblMySQLDirectory"), "Unknown");
}

TEST(CheckUpdateMySQL51, InstalledWithTrailingBackslashPublishesEverything) {
    SuiteBed bed(mysql51Installed());
    EXPECT_TRUE(CheckUpdateMySQL51(bed.suite, false));
    EXPECT_TRUE(bed.ui.boxes().empty());
    const ComponentStatus& st = bed.suite.status;
    EXPECT_EQ(st.strMySQLDirectory, "C:\\MySQL");
    EXPECT_EQ(bed.caption("txtDirectory"), "C:\\MySQL");
    EXPECT_EQ(st.strMySQLVersion, "5.1.32");
    EXPECT_EQ(bed.caption("lblMySQLVersion"), "5.1.32");
    EXPECT_EQ(bed.caption("lblMySQLDataVersion"), "5.1.32");
    EXPECT_EQ(st.strStatusMySQLDirectory, "Installed");
    EXPECT_EQ(st.strMySQLDataDirectory, "C:\\MySQLData");
    EXPECT_EQ(st.strStatusMySQLDataDirectory, "Installed");
    EXPECT_TRUE(bed.win().ctl("FrameImportantSetupMySQL").visible());
}

TEST(CheckUpdateMySQL51, LocationWithoutVersionTestsNoFiles) {
    // The folder does not exist: only the version warning shows, the folder is never looked at.
    SuiteBed bed(MachineBuilder().win7x64().regString(kMySQL51On64, "Location", "C:\\NoSuchMySQL"));
    EXPECT_FALSE(CheckUpdateMySQL51(bed.suite, false));
    EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{"Warning: Missing the information of MySQL version."});
    EXPECT_EQ(bed.suite.status.strMySQLDirectory, "C:\\NoSuchMySQL");
    EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Unknown");
}

TEST(CheckUpdateMySQL51, MissingFolderRepeatsThePendingWarning) {
    SuiteBed bed(MachineBuilder().win7x64().regString(kMySQL51On64, "Version", "5.1.32"));
    EXPECT_FALSE(CheckUpdateMySQL51(bed.suite, false));
    ASSERT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_EQ(bed.ui.boxes()[1].text,
              "Warning: MySQL 5.1 was not found on this machine." + kCrLf +
                  "MySQL has not been installed successfully. MySQL Configuration aborted.");
    EXPECT_EQ(bed.ui.boxes()[1].icon, MsgIcon::Critical);
    EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Unknown");
}

TEST(CheckUpdateMySQL51, ServerProgramMissingClearsTheDirectoryBox) {
    for (const bool silent : {true, false}) {
        MachineBuilder b = MachineBuilder().win7x64();
        b.file("C:\\MySQL\\bin\\mysql.exe", "")
            .regString(kMySQL51On64, "Location", "C:\\MySQL")
            .regString(kMySQL51On64, "Version", "5.1.32");
        SuiteBed bed(b);
        bed.win().ctl("txtDirectory").setText("C:\\Old");
        EXPECT_FALSE(CheckUpdateMySQL51(bed.suite, silent));
        EXPECT_EQ(bed.caption("txtDirectory"), "");
        EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Unknown");
        if (silent) {
            EXPECT_TRUE(bed.ui.boxes().empty());
        } else {
            // No warning came first, so the message begins with the line break.
            ASSERT_EQ(bed.ui.boxes().size(), 1u);
            EXPECT_EQ(bed.ui.boxes()[0].text, kCrLf + "MySQL has not been installed successfully.");
            EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
        }
    }
}

// On 32-bit Windows only a usable value under the plain key makes the data location known: one
// under Wow6432Node does not, nor does a lone backslash under the plain key.
TEST(CheckUpdateMySQL51, DataLocationOn32BitCountsOnlyWhenUsableUnderThePlainKey) {
    for (const char* plain : {static_cast<const char*>(nullptr), " \\ "}) {
        SCOPED_TRACE(plain ? "blank under the plain key" : "none under the plain key");
        MachineBuilder b = MachineBuilder().xp32();
        mysqlPrograms(b, "C:\\MySQL")
            .regString(kMySQL51Key, "Location", "C:\\MySQL")
            .regString(kMySQL51Key, "Version", "5.1.32")
            .regString(kMySQL51On64, "DataLocation", "C:\\MySQLData");
        if (plain)
            b.regString(kMySQL51Key, "DataLocation", plain);
        SuiteBed bed(b);
        EXPECT_FALSE(CheckUpdateMySQL51(bed.suite, false));
        EXPECT_TRUE(bed.ui.boxes().empty());
        EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Installed");
        EXPECT_EQ(bed.suite.status.strMySQLDataDirectory, "C:\\MySQLData");
        EXPECT_EQ(bed.suite.status.strStatusMySQLDataDirectory, "Unknown");
    }
}

TEST(CheckUpdateMySQL51, NoDataLocationWarnsAndFails) {
    MachineBuilder b = MachineBuilder().win7x64();
    mysqlPrograms(b, "C:\\MySQL")
        .regString(kMySQL51On64, "Location", "C:\\MySQL")
        .regString(kMySQL51On64, "Version", "5.1.32");
    SuiteBed bed(b);
    EXPECT_FALSE(CheckUpdateMySQL51(bed.suite, false));
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{
                  "Warning: The data storage area of MySQL 5.1 was not found on this machine."});
    EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Installed");
    EXPECT_EQ(bed.suite.status.strMySQLDataDirectory, "Unknown");
    EXPECT_EQ(bed.suite.status.strStatusMySQLDataDirectory, "Unknown");
}

TEST(CheckUpdateMySQL51, CapitalisedServerNameIsAccepted) {
    MachineBuilder b = MachineBuilder().win7x64();
    mysqlPrograms(b, "C:\\MySQL", "MYSQLD.EXE")
        .regString(kMySQL51On64, "Location", "C:\\MySQL")
        .regString(kMySQL51On64, "Version", "5.1.32")
        .regString(kMySQL51On64, "DataLocation", "C:\\MySQLData");
    SuiteBed bed(b);
    EXPECT_TRUE(CheckUpdateMySQL51(bed.suite, true));
    EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Installed");
}

TEST(CheckUpdateMySQL50, NotInstalledShowsTheBoldNotice) {
    SuiteBed bed;
    EXPECT_FALSE(CheckUpdateMySQL50(bed.suite, false));
    EXPECT_TRUE(bed.ui.boxes().empty());
    Control& msg = bed.win().ctl("lblMySQL50Installed_Msg");
    EXPECT_EQ(msg.caption(), "- MySQL 5.0 is not installed on your machine. There is no need to remove it.");
    EXPECT_TRUE(msg.bold());
    EXPECT_EQ(bed.suite.status.strStatusMySQL50Directory, "Unknown");
    EXPECT_EQ(bed.suite.status.strMySQL50Version, "Unknown");
}

TEST(CheckUpdateMySQL50, DetectedWhenProgramsArePresent) {
    MachineBuilder b = MachineBuilder().win7x64();
    mysqlPrograms(b, "C:\\MySQL50")
        .regString(kMySQL50On64, "Location", "C:\\MySQL50\\")
        .regString(kMySQL50On64, "Version", " 5.0.27 ");
    SuiteBed bed(b);
    EXPECT_TRUE(CheckUpdateMySQL50(bed.suite, false));
    EXPECT_TRUE(bed.ui.boxes().empty());
    Control& msg = bed.win().ctl("lblMySQL50Installed_Msg");
    EXPECT_EQ(msg.caption(),
              "- MySQL 5.0 was detected on your machine. To remove it, click 'Remove 5.0' button.");
    EXPECT_FALSE(msg.bold());
    EXPECT_EQ(bed.suite.status.strMySQL50Directory, "C:\\MySQL50");
    EXPECT_EQ(bed.suite.status.strMySQL50Version, "5.0.27");
    EXPECT_EQ(bed.suite.status.strStatusMySQL50Directory, "Installed");
}

TEST(CheckUpdateMySQL50, MissingProgramsShowBothMessages) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .dir("C:\\MySQL50\\bin")
                     .regString(kMySQL50On64, "Location", "C:\\MySQL50")
                     .regString(kMySQL50On64, "Version", "5.0.27"));
    EXPECT_FALSE(CheckUpdateMySQL50(bed.suite, false));
    EXPECT_EQ(bed.boxTexts(),
              (std::vector<std::string>{
                  "Error: MySQL not installed at the selected path. Please select MySQL install "
                  "directory again. Error in CheckMySQLFilesExist of module Utility",
                  "Error: MySQL 5.0 was not found/installed in the specified directory: "
                  "'C:\\MySQL50'. The mySQL client and server programs do not exeist in the "
                  "specified directory."}));
    EXPECT_EQ(bed.ui.boxes()[1].icon, MsgIcon::None);
    EXPECT_EQ(bed.suite.status.strStatusMySQL50Directory, "Unknown");
}

TEST(CheckUpdateMySQL50, MissingFolderNamesItAndForgetsTheVersion) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .regString(kMySQL50On64, "Location", "C:\\Gone50\\")
                     .regString(kMySQL50On64, "Version", "5.0.27"));
    bed.suite.status.strMySQL50Version = "5.0.27";
    Control& msg = bed.win().ctl("lblMySQL50Installed_Msg");
    msg.setBold(true);
    EXPECT_FALSE(CheckUpdateMySQL50(bed.suite, false));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text, "Error: MySQL 5.0 was not found/installed in the specified directory: "
                                      "'C:\\Gone50'. The specified directory does not exist.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::None);
    EXPECT_EQ(bed.ui.boxes()[0].buttons, MsgButtons::OK);
    EXPECT_EQ(msg.caption(), "- MySQL 5.0 is not installed on your machine. There is no need to remove it.");
    EXPECT_FALSE(msg.bold());
    EXPECT_EQ(bed.suite.status.strMySQL50Directory, "C:\\Gone50");
    EXPECT_EQ(bed.suite.status.strMySQL50Version, "Unknown");
    EXPECT_EQ(bed.suite.status.strStatusMySQL50Directory, "Unknown");
}

TEST(CheckUpdateJava16, InstalledShowsTheRemovalFrame) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .file("C:\\Java\\jdk1.6.0_12\\bin\\java.exe", "")
                     .file("C:\\Java\\jdk1.6.0_12\\bin\\javac.exe", "")
                     .regString(kJavaOn64, "JavaHome", "C:\\Java\\jdk1.6.0_12\\"));
    EXPECT_TRUE(CheckUpdateJava16(bed.suite, false));
    EXPECT_TRUE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.suite.status.strJavaDirectory, "C:\\Java\\jdk1.6.0_12");
    EXPECT_EQ(bed.suite.status.strJavaVersion, "1.6.0_12");
    EXPECT_EQ(bed.suite.status.strStatusJavaDirectory, "Installed");
    EXPECT_TRUE(bed.win().ctl("FrameImportantJava").visible());
}

TEST(CheckUpdateJava16, HiddenLauncherIsRefused) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .file("C:\\Java\\bin\\java.exe", "", fileattr::Hidden)
                     .file("C:\\Java\\bin\\javac.exe", "")
                     .regString(kJavaOn64, "JavaHome", "C:\\Java"));
    bed.win().ctl("FrameImportantJava").setVisible(true);
    EXPECT_FALSE(CheckUpdateJava16(bed.suite, false));
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"Error: Java 1.6.0_12 not installed at the selected path. "
                                       "Please install it. Error in RefreshKORVASystemInfo_Click of "
                                       "module Utility"});
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(bed.suite.status.strStatusJavaDirectory, "Unknown");
    EXPECT_FALSE(bed.win().ctl("FrameImportantJava").visible());
}

TEST(CheckUpdateJava16, MissingFolderNamesIt) {
    SuiteBed bed(MachineBuilder().win7x64().regString(kJavaOn64, "JavaHome", "C:\\Gone"));
    EXPECT_FALSE(CheckUpdateJava16(bed.suite, false));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: Java was not found/installed in the specified directory: 'C:\\Gone'. "
              "The specified directory does not exist.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::None);
}

TEST(CheckQueryBrowser, FoundWithoutFileTestAndMissingIsStillTrue) {
    SuiteBed found(MachineBuilder()
                       .win7x64()
                       .regString(kBrowserOn64, "Location", "C:\\Tools\\Browser\\")
                       .regString(kBrowserOn64, "Version", "1.2.17"));
    EXPECT_TRUE(CheckQueryBrowser(found.suite, false));
    EXPECT_TRUE(found.ui.boxes().empty());
    EXPECT_EQ(found.suite.status.strMySQLBrowserDirectory, "C:\\Tools\\Browser");
    EXPECT_EQ(found.suite.status.strMySQLBrowserVersion, "1.2.17");
    EXPECT_EQ(found.suite.status.strStatusMySQLBrowserDirectory, "Installed");
    EXPECT_TRUE(found.win().ctl("FrameImportantInstallQueryBrowser").visible());

    SuiteBed missing;
    EXPECT_TRUE(CheckQueryBrowser(missing.suite, false));
    EXPECT_EQ(missing.boxTexts(),
              (std::vector<std::string>{
                  "Warning: MySQL Query Browser was not found on this machine.",
                  "Warning: Missing the information of the version of MySQL Query Browser."}));
    EXPECT_EQ(missing.suite.status.strStatusMySQLBrowserDirectory, "Unknown");
    EXPECT_FALSE(missing.win().ctl("FrameImportantInstallQueryBrowser").visible());
}

TEST(CheckODBC, DirectoryIsTheKeyThatHoldsTheVersion) {
    struct Case {
        MachineBuilder machine;
        std::string directory;
    };
    Case cases[] = {
        {MachineBuilder().win7x64().regString(kODBCOn64, "Version", "3.51.14"), kODBCOn64},
        {MachineBuilder().xp32().regString(kODBCKey, "Version", "3.51.14"), kODBCKey},
    };
    for (Case& c : cases) {
        SuiteBed bed(c.machine);
        EXPECT_TRUE(CheckODBC(bed.suite, false));
        EXPECT_TRUE(bed.ui.boxes().empty());
        EXPECT_EQ(bed.suite.status.strMySQLODBCDirectory, c.directory);
        EXPECT_EQ(bed.caption("lblMySQLODBCdirectory"), c.directory);
        EXPECT_EQ(bed.suite.status.strMySQLODBCVersion, "3.51.14");
        EXPECT_EQ(bed.suite.status.strStatusMySQLODBCDirectory, "Installed");
        EXPECT_TRUE(bed.win().ctl("lblchkMySQLODBCInstalled").visible());
        EXPECT_FALSE(bed.win().ctl("FrameImportantInstallMySQLODBC").visible());
    }
}

TEST(CheckODBC, MissingWarnsUnlessSilent) {
    SuiteBed bed;
    EXPECT_TRUE(CheckODBC(bed.suite, false));
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"Warning: MySQL ODBC driver was not found on this machine."});
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Information);
    EXPECT_EQ(bed.suite.status.strStatusMySQLODBCDirectory, "Unknown");
    EXPECT_EQ(bed.suite.status.strMySQLODBCVersion, "Unknown");
}

// Silent checks show nothing on a machine where everything is missing or broken.
TEST(Detection, SilentChecksShowNoBoxAtAll) {
    MachineBuilder broken = MachineBuilder().win7x64();
    broken.drive('E', DriveType::CdRom, false)
        .file("C:\\MySQL\\bin\\mysql.exe", "")
        .regString(kMySQL51On64, "Location", "C:\\MySQL")
        .regString(kMySQL51On64, "Version", "5.1.32")
        .regString(kMySQL50On64, "Location", "E:\\MySQL50")
        .regString(kMySQL50On64, "Version", "5.0.27")
        .file("C:\\Java\\bin\\java.exe", "", fileattr::Hidden)
        .regString(kJavaOn64, "JavaHome", "C:\\Java");
    MachineBuilder machines[] = {MachineBuilder().win7x64(), broken};
    const std::pair<const char*, std::function<void(Suite&, bool)>> checks[] = {
        {"CheckUpdateMySQL51", [](Suite& s, bool silent) { CheckUpdateMySQL51(s, silent); }},
        {"CheckUpdateMySQL50", [](Suite& s, bool silent) { CheckUpdateMySQL50(s, silent); }},
        {"CheckUpdateJava16", [](Suite& s, bool silent) { CheckUpdateJava16(s, silent); }},
        {"CheckQueryBrowser", [](Suite& s, bool silent) { CheckQueryBrowser(s, silent); }},
        {"CheckODBC", [](Suite& s, bool silent) { CheckODBC(s, silent); }},
        // Its MySQL 5.1 folder lacks mysqld.exe on the broken machine: a box when not silent.
        {"CheckIfMySQLInstalled",
         [](Suite& s, bool silent) { CheckIfMySQLInstalled(s, "MySQL Server 5.1", silent); }},
        {"CheckMySQLFilesExist", [](Suite& s, bool silent) { CheckMySQLFilesExist(s, "E:\\MySQL", silent); }},
        {"FindAFile", [](Suite& s, bool silent) { FindAFile(s, "C:\\Nowhere", "x.exe", silent); }},
    };
    for (const auto& [name, check] : checks) {
        // Each check has something to report on at least one machine, so its silence there is
        // the flag's doing (some stay quiet by design where nothing is found, e.g. MySQL 5.0).
        bool loudSomewhere = false;
        for (std::size_t i = 0; i < std::size(machines); ++i) {
            SCOPED_TRACE(std::string(name) + (i ? " on the broken machine" : " on the bare machine"));
            SuiteBed loud(machines[i]);
            check(loud.suite, false);
            loudSomewhere = loudSomewhere || !loud.ui.boxes().empty();
            SuiteBed bed(machines[i]);
            check(bed.suite, true);
            EXPECT_TRUE(bed.ui.boxes().empty()) << bed.ui.boxes().front().text;
        }
        EXPECT_TRUE(loudSomewhere) << name << " shows no box even when not silent";
    }
}

TEST(CheckIfMySQLInstalled, ReadsOnlyThePlainKeyAndPublishesNothing) {
    MachineBuilder b = MachineBuilder().xp32();
    mysqlPrograms(b, "C:\\MySQL50")
        .regString(kMySQL50Key, "Location", "C:\\MySQL50\\")
        .regString(kMySQL50Key, "Version", "5.0.27")
        .regString("SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 4.1", "Location", "C:\\MySQL50")
        .regString("SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 4.1", "Version", "4.1");
    SuiteBed bed(b);
    EXPECT_TRUE(CheckIfMySQLInstalled(bed.suite, "MySQL Server 5.0", false));
    EXPECT_FALSE(CheckIfMySQLInstalled(bed.suite, "MySQL Server 4.1", false));
    EXPECT_TRUE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.suite.status.strMySQL50Directory, "Unknown");
}

TEST(FindAFile, MatchesIgnoringCaseAndReportsUnreachableFolders) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .drive('E', DriveType::CdRom, false)
                     .file("C:\\Tools\\MySQL.EXE", "")
                     .file("C:\\Tools\\secret.exe", "", fileattr::System)
                     .dir("C:\\Tools\\sub.exe"));
    Suite& s = bed.suite;
    EXPECT_TRUE(FindAFile(s, "C:\\Tools", "mysql.exe", false));
    EXPECT_FALSE(FindAFile(s, "C:\\Tools", "secret.exe", false));
    EXPECT_FALSE(FindAFile(s, "C:\\Tools", "sub.exe", false));
    EXPECT_TRUE(bed.ui.boxes().empty());

    EXPECT_FALSE(FindAFile(s, "C:\\Nope", "x.exe", false));
    EXPECT_FALSE(FindAFile(s, "E:\\", "x.exe", false)); // a CD drive without a disc
    EXPECT_EQ(bed.boxTexts(),
              (std::vector<std::string>{"Error: Specified path 'C:\\Nope' not found. Please select again.",
                                        "Error: Specified drive or directory not ready or missing."}));
    for (const auto& box : bed.ui.boxes())
        EXPECT_EQ(box.icon, MsgIcon::Critical);
}

// On 32-bit Windows the two keys are distinct: the "Wow6432Node" key wins when its value is usable.
TEST(Detection, FirstUsableValueWinsWow6432NodeFirst) {
    const std::string wow = kBrowserOn64;
    const std::string plain = kBrowserKey;
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\A", "C:\\A"}, {"Unknown", "C:\\B"}, {"  \\ ", "C:\\B"}, {"", "C:\\B"}, {"unknown", "unknown"}};
    for (const auto& [wowValue, picked] : cases) {
        SuiteBed bed(MachineBuilder()
                         .xp32()
                         .regString(wow, "Location", wowValue)
                         .regString(plain, "Location", "C:\\B")
                         .regString(plain, "Version", "1.2.17"));
        EXPECT_TRUE(CheckQueryBrowser(bed.suite, true));
        EXPECT_EQ(bed.suite.status.strMySQLBrowserDirectory, picked) << '"' << wowValue << '"';
        EXPECT_EQ(bed.suite.status.strMySQLBrowserVersion, "1.2.17");
    }
}
