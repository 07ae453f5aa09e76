// Re-running the checks: which ones may speak, what the help line says, the "Refresh" button.
#include "tests/RegistryKeys.h"
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Shell.h"
#include "suite/detect/Detection.h"

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace korva;
using namespace korva::testing;

namespace {

MachineBuilder mysql51Installed() {
    return MachineBuilder()
        .win7x64()
        .file("C:\\MySQL\\bin\\mysql.exe", "")
        .file("C:\\MySQL\\bin\\mysqld.exe", "")
        .regString(kMySQL51On64, "Location", "C:\\MySQL")
        .regString(kMySQL51On64, "Version", "5.1.32")
        .regString(kMySQL51On64, "DataLocation", "C:\\MySQLData");
}

// An installed application in the XP program folder, found by the quick search, without its
// configuration file.
MachineBuilder korvaWithoutConfiguration() {
    const std::string root = "C:\\Program Files\\KORVA20100826";
    return MachineBuilder()
        .xp32()
        .file(root + "\\setenv.bat", "set ANT_HOME=" + root + "\\Ant\r\n")
        .file(root + "\\gov\\telma\\vask\\korva\\master\\gui\\KORVAWindow.java",
              "  static final String KORVA_RELEASE_DATE = \"2010/08/26\";\r\n")
        .file(root + "\\ant\\bin\\ant.bat", "")
        .file(root + "\\KORVAMaster.bat", "");
}

// KORVA found by the quick search with its configuration file, MySQL 5.1 with its data folder,
// and the default database, without its first table unless complete.
MachineBuilder korvaWithDatabase(bool complete) {
    const std::string root = "C:\\Program Files\\KORVA20100826";
    MachineBuilder b = korvaWithoutConfiguration();
    b.file(root + "\\KORVAConfiguration.txt",
           "masterFolderPath = " + root + "\r\nsharedDistributedFolderPath = " + root + "\\shared\r\n");
    b.file("C:\\MySQL\\bin\\mysql.exe", "").file("C:\\MySQL\\bin\\mysqld.exe", "");
    b.regString(kMySQL51Key, "Location", "C:\\MySQL")
        .regString(kMySQL51Key, "Version", "5.1.32")
        .regString(kMySQL51Key, "DataLocation", "C:\\MySQLData");
    std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/tests/suite/detect/db_tables.txt");
    bool first = true;
    for (std::string table; std::getline(in, table);) {
        if (table.empty())
            continue;
        if (complete || !first)
            for (const char* ext : {".frm", ".MYD"})
                b.file("C:\\MySQLData\\data\\korvadb20100830\\" + table + ext, "");
        first = false;
    }
    return b;
}

struct RefreshBed : SuiteBed {
    explicit RefreshBed(MachineBuilder b) : SuiteBed(std::move(b)) {
        suite.gPathProgramFiles = "C:\\Program Files";
        suite.gWinVersionCode = 5120;
        suite.gHomeDir = "D:";
        suite.bKORVAConfigPending = true;
    }
};

} // namespace

TEST(RefreshKORVASystemInfo, OnlyJavaMySQL51AndODBCMaySpeak) {
    SuiteBed bed;
    bool result = true;
    RefreshKORVASystemInfo(bed.suite, result, false, false);
    EXPECT_FALSE(result);
    EXPECT_EQ(bed.boxTexts(),
              (std::vector<std::string>{"Warning: JAVA SDK 1.6 for KORVA was not found.",
                                        "Warning: MySQL 5.1 was not found on this machine.",
                                        "Warning: Missing the information of MySQL version.",
                                        "Warning: MySQL ODBC driver was not found on this machine."}));
    EXPECT_EQ(bed.caption("Label16"), "2. View KORVA Database design.");
    EXPECT_FALSE(bed.ui.busy());
}

TEST(RefreshKORVASystemInfo, NamesTheDatabaseDocumentsAndKeepsTheRecord) {
    SuiteBed bed(mysql51Installed());
    bed.suite.status.strKORVADirectory = "C:\\KORVA"; // not a check of the refresh: left alone
    bool result = false;
    RefreshKORVASystemInfo(bed.suite, result, false, true);
    EXPECT_TRUE(result);
    EXPECT_TRUE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.caption("Label16"), "2. View KORVA Database design. For more details, refer to files in "
                                      "'C:\\MySQLData\\data\\korvadb20100830\\readme'.");
    EXPECT_EQ(bed.suite.status.strKORVADirectory, "C:\\KORVA");
    EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Installed");
}

TEST(Refresh, PendingConfigurationWaitsForTheApplication) {
    SuiteBed bed(mysql51Installed());
    bed.suite.bKORVAConfigPending = true;
    Control& fresh = bed.win().ctl("cmdFresh");
    EXPECT_EQ(fresh.toolTip(), "Refresh the KORVA System Information");
    bed.ui.answer("A quick search did not find", MsgResult::No); // the offer of the thorough search
    fresh.click();
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].answer, MsgResult::No);
    EXPECT_TRUE(bed.suite.bKORVAConfigPending);
    EXPECT_TRUE(fresh.enabled());
    EXPECT_FALSE(bed.ui.busy());
    EXPECT_EQ(bed.suite.status.strStatusMySQLDirectory, "Installed");
}

TEST(Refresh, AKnownApplicationWithoutItsConfigurationFileIsReported) {
    SuiteBed bed(korvaWithoutConfiguration());
    bed.suite.gPathProgramFiles = "C:\\Program Files";
    bed.suite.gWinVersionCode = 5120;
    bed.win().ctl("cmdFresh").click();
    EXPECT_EQ(bed.suite.status.strStatusKORVADirectory, "Installed");
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text, "Unable to check/update KORVAConfiguration.txt.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Information);
    EXPECT_TRUE(bed.win().ctl("cmdFresh").enabled());
}

// The pending configuration waits for the default database, not for a slow script of its own
// started before (the machine's cmd.exe runs both).
TEST(Refresh, PendingConfigurationDoesNotWaitForOtherScripts) {
    MachineBuilder b = korvaWithDatabase(true);
    b.windowsPrograms().file("C:\\scripts\\slow.bat", "\"C:\\tools\\sleep.exe\" 5\r\n");
    RefreshBed bed(std::move(b));
    std::filesystem::create_directories(bed.machine().files().hostPath("C:\\tools"));
    std::filesystem::copy_file("/bin/sleep", bed.machine().files().hostPath("C:\\tools\\sleep.exe"));
    bed.suite.settings.scriptWaitSeconds = 4;
    ASSERT_EQ(bed.machine().shell().execute("C:\\scripts\\slow.bat", ""), shellcode::Started);
    ASSERT_FALSE(
        bed.machine().shell().waitForScript("C:\\scripts\\slow.bat", std::chrono::milliseconds(300)));
    const auto started = std::chrono::steady_clock::now();
    bed.win().ctl("cmdFresh").click();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(bed.suite.bKORVAConfigPending);
    EXPECT_EQ(bed.boxTexts(), (std::vector<std::string>{"Starting to configure KORVA. Click 'OK' to continue",
                                                        "Configuring KORVA has been completed."}));
}

// Declining the reinstall: the missing table is said once, and then that the database is why.
TEST(Refresh, ADeclinedDatabaseIsNamedAsTheReason) {
    RefreshBed bed(korvaWithDatabase(false));
    bed.ui.answer("Would you like to reinstall it?", MsgResult::No);
    bed.win().ctl("cmdFresh").click();
    EXPECT_TRUE(bed.suite.bKORVAConfigPending);
    const auto texts = bed.boxTexts();
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "Error: Table 'agecategory' was not found in the KORVA default database.");
    EXPECT_NE(texts[1].find("Would you like to reinstall it?"), std::string::npos);
    EXPECT_EQ(texts[2], "KORVA configuration was not done, because the KORVA default database "
                        "'korvadb20100830' is not installed.");
}

// With the database in place, a configuration that fails is reported as such.
TEST(Refresh, AFailedConfigurationStaysPending) {
    RefreshBed bed(korvaWithDatabase(true).dir("C:\\Program Files\\KORVA20100826\\xConfigureKORVA.bat"));
    bed.win().ctl("cmdFresh").click();
    EXPECT_TRUE(bed.suite.bKORVAConfigPending);
    ASSERT_FALSE(bed.ui.boxes().empty());
    EXPECT_EQ(
        bed.boxTexts().back().rfind("KORVA configuration was not done successfully. Please try again.", 0),
        0u);
    EXPECT_TRUE(bed.test().starts().empty());
}
