// Configuring the KORVA application: KORVAConfiguration.txt, the configuration script and its start.
#include "tests/suite/install/InstallBed.h"

#include "korva/platform/Files.h"
#include "korva/platform/Shell.h"
#include "platform/testing/MySQLPrograms.h"
#include "suite/install/Installers.h"
#include "suite/scripts/ScriptTexts.h"

#include <filesystem>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kK = "C:\\KORVA20100826";
constexpr const char* kConfig = "C:\\KORVA20100826\\KORVAConfiguration.txt";

void korvaKnown(Suite& s, const std::string& folder = kK) {
    s.status.strKORVADirectory = folder;
    s.status.strStatusKORVADirectory = "Installed";
    s.status.strMySQLDirectory = "C:\\MySQL";
    s.status.strMySQLDataDirectory = "C:\\MySQLData";
}

std::string read(SuiteBed& bed, const std::string& path) {
    return bed.machine().files().readFile(path);
}

} // namespace

TEST(MasterConfigFile, AlreadyRightIsLeftByteForByte) {
    // Odd spacing, an empty line and no final line end: a rewrite would change all three.
    const std::string content =
        "title = KORVA\r\n\r\n  sharedDistributedFolderPath = C:\\KORVA20100826\\SharedWork  "
        "\r\nmasterFolderPath=C:\\KORVA20100826";
    SuiteBed bed(MachineBuilder().win7x64().file(kConfig, content));
    korvaKnown(bed.suite);
    EXPECT_TRUE(CheckUpdateMasterConfigFile(bed.suite));
    EXPECT_EQ(read(bed, kConfig), content);
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(MasterConfigFile, RewriteFixesBothKeysDropsEmptyLinesKeepsTheRest) {
    struct Case {
        std::string folder; // as the status record holds it
        std::string content, expected;
    } cases[] = {
        {kK,
         "title = KORVA\r\n\r\nsharedDistributedFolderPath = D:\\Old\\SharedWork\r\n  comment  "
         "\r\n\r\nmasterFolderPath = D:\\Old",
         "title = KORVA\r\nsharedDistributedFolderPath = C:\\KORVA20100826\\SharedWork\r\ncomment\r\n"
         "masterFolderPath = C:\\KORVA20100826\r\n"},
        // Only the master line is wrong; the trailing backslash of the folder is not carried over.
        {std::string(kK) + "\\",
         "sharedDistributedFolderPath = C:\\KORVA20100826\\SharedWork\nmasterFolderPath = X\n",
         "sharedDistributedFolderPath = C:\\KORVA20100826\\SharedWork\r\nmasterFolderPath = "
         "C:\\KORVA20100826\r\n"},
        // Keys in another letter case are found by the check, so the rewrite must mend them too.
        {kK, "SHAREDDISTRIBUTEDFOLDERPATH = D:\\Old\\SharedWork\r\nMasterFolderPath = D:\\Old\r\n",
         "sharedDistributedFolderPath = C:\\KORVA20100826\\SharedWork\r\nmasterFolderPath = "
         "C:\\KORVA20100826\r\n"},
    };
    for (const auto& c : cases) {
        SuiteBed bed(MachineBuilder().win7x64().file(kConfig, c.content));
        korvaKnown(bed.suite, c.folder);
        EXPECT_TRUE(CheckUpdateMasterConfigFile(bed.suite));
        EXPECT_EQ(read(bed, kConfig), c.expected);
    }
}

TEST(MasterConfigFile, FailedRewriteKeepsTheOldFile) {
    const std::string content = "masterFolderPath = D:\\Old\r\n";
    SuiteBed bed(MachineBuilder().win7x64().file(kConfig, content, fileattr::ReadOnly));
    korvaKnown(bed.suite);
    EXPECT_FALSE(CheckUpdateMasterConfigFile(bed.suite));
    EXPECT_EQ(read(bed, kConfig), content);
    // Nothing half-written is left beside it.
    std::vector<std::string> names;
    for (const auto& e : bed.machine().files().list(kK))
        names.push_back(e.name);
    EXPECT_EQ(names, std::vector<std::string>{"KORVAConfiguration.txt"});
}

TEST(MasterConfigFile, UnreadableFileIsReportedNotTakenAsRight) {
    // Listed as a file, but reading it fails whatever the rights of the test.
    SuiteBed bed(MachineBuilder().win7x64().dir(kK));
    korvaKnown(bed.suite);
    std::filesystem::create_symlink("/proc/self/mem",
                                    bed.machine().files().hostPath(kK) / "KORVAConfiguration.txt");
    EXPECT_FALSE(CheckUpdateMasterConfigFile(bed.suite));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.boxTexts()[0].rfind("Error: ", 0), 0u);
    EXPECT_NE(bed.boxTexts()[0].find(" in CheckUpdateMasterConfigFile of module Utility"), std::string::npos);
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
}

TEST(MasterConfigFile, NotInstalledOrNoFileGivesFalse) {
    SuiteBed bed(MachineBuilder().win7x64().dir(kK));
    korvaKnown(bed.suite);
    EXPECT_FALSE(CheckUpdateMasterConfigFile(bed.suite));
    bed.suite.status.strStatusKORVADirectory = "Unknown";
    EXPECT_FALSE(CheckUpdateMasterConfigFile(bed.suite));
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(ConfigureScript, ThirtyOneLinesAndTheFolderWithoutTrailingBackslash) {
    SuiteBed bed(
        MachineBuilder().win7x64().program("D:\\Support_Files\\suiterun.exe").dir("D:\\Support_Files"));
    korvaKnown(bed.suite);
    const LineList lines = getTextConfigureKORVA(bed.suite);
    korvaKnown(bed.suite, std::string(kK) + "\\");
    EXPECT_EQ(getTextConfigureKORVA(bed.suite), lines);

    const std::string m = "\"C:\\MySQL\\bin\\mysql.exe\"";
    const std::string flush = "if exist " + m + " " + m + " -e \"flush tables;\"";
    const std::string t = "korvadb20100830.pollutantprocessmodelyear";
    const std::string db = "C:\\MySQLData\\data\\korvadb20100830\\";
    const std::string gui = "C:\\KORVA20100826\\gov\\telma\\vask\\korva\\master\\gui\\KORVAWindow.java";
    const std::string sql = "C:\\KORVA20100826\\database\\OutputProcessingScripts\\DecodeKORVAOutput.sql";
    const std::string fuel =
        "C:\\KORVA20100826\\gov\\telma\\vask\\korva\\master\\implementation\\importers\\FuelImporter.java";
    const LineList expected = {
        "@echo off",
        "REM xConfigureKORVA.bat",
        "REM Created: " + generalDateTime(bed.machine().clock().now()),
        "REM Purpose: 1) Configure KORVA to fit in better on the host computer.",
        "REM          2) execute bug fixes and update files.",
        "@echo Start to configure KORVA...",
        "REM 1. Change indexes",
        flush,
        m + " korvadb20100830 -e \"ALTER TABLE " + t + " DROP INDEX modelYearID;\"",
        m + " korvadb20100830 -e \"ALTER TABLE " + t + " DROP INDEX polProcessID;\"",
        m + " korvadb20100830 -e \"ALTER TABLE " + t + " ADD INDEX polProcessID(polProcessID);\"",
        m + " korvadb20100830 -e \"ALTER TABLE " + t + " ADD INDEX modelYearID(modelYearID);\"",
        m + " korvadb20100830 -e \"ANALYZE TABLE " + t + ";\"",
        m + " korvadb20100830 -e \"OPTIMIZE TABLE " + t + ";\"",
        flush,
        "REM 2. Rename files",
        "if exist \"" + db + "atrationongas.myd\" rename \"" + db + "atrationongas.myd\" atrationongas.MYD",
        "if exist \"" + db + "atrationongas.myi\" rename \"" + db + "atrationongas.myi\" atrationongas.MYI",
        flush,
        "REM 3. Replace three files",
        "if exist \"" + gui + "\" erase /Q \"" + gui + "\"",
        "if exist \"" + sql + "\" erase /Q \"" + sql + "\"",
        "if exist \"" + fuel + "\" erase /Q \"" + fuel + "\"",
        "if exist \"D:\\Support_Files\\KORVAWindow.java\" copy /Y \"D:\\Support_Files\\KORVAWindow.java\" "
        "\"" +
            gui + "\"",
        "if exist \"D:\\Support_Files\\DecodeKORVAOutput.sql\" copy /Y "
        "\"D:\\Support_Files\\DecodeKORVAOutput.sql\" \"" +
            sql + "\"",
        "if exist \"D:\\Support_Files\\FuelImporter.java\" copy /Y \"D:\\Support_Files\\FuelImporter.java\" "
        "\"" +
            fuel + "\"",
        "REM program end.",
        ":End",
        "@echo Done - configure KORVA.",
        "@echo on",
        "exit",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ConfigureKORVA, WrittenAndStartedClearsThePendingFlag) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .dir("C:\\MySQL")
                     .file(kConfig, "masterFolderPath = C:\\KORVA20100826\r\n"));
    korvaKnown(bed.suite);
    bed.suite.gHomeDir = "D:";
    bed.suite.bKORVAConfigPending = true;
    EXPECT_TRUE(ConfigureKORVA(bed.suite, true));
    EXPECT_FALSE(bed.suite.bKORVAConfigPending);
    EXPECT_EQ(bed.boxTexts(), (std::vector<std::string>{"Starting to configure KORVA. Click 'OK' to continue",
                                                        "Configuring KORVA has been completed."}));
    EXPECT_EQ(starts(bed), std::vector<std::string>{"\"C:\\KORVA20100826\\xConfigureKORVA.bat\" \"\" -> 42"});
    EXPECT_TRUE(bed.machine().files().fileExists("C:\\KORVA20100826\\xConfigureKORVA.bat"));
}

// The script runs to its end whatever its statements do: with no server to talk to, every one
// of them fails, and the configuration stays pending instead of being reported completed.
TEST(ConfigureKORVA, StatementsThatFailedKeepThePendingFlag) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .windowsPrograms()
                     .dir("C:\\MySQLData\\data")
                     .file(kConfig, "masterFolderPath = C:\\KORVA20100826\r\n"));
    placeMySQL51(bed.machine(), {.folder = "C:\\MySQL"}); // installed, its server not started
    korvaKnown(bed.suite);
    bed.suite.gHomeDir = "D:";
    bed.suite.bKORVAConfigPending = true;
    EXPECT_FALSE(ConfigureKORVA(bed.suite, true));
    EXPECT_TRUE(bed.suite.bKORVAConfigPending);
    const auto texts = bed.boxTexts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Configuring KORVA has been completed."), texts.end());
    const auto script = bed.machine().shell().lastScript();
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->ended());
    EXPECT_NE(readHostFile(script->console()).find("ERROR 2002"), std::string::npos);
}

TEST(ConfigureKORVA, UnwritableScriptIsAFailureAndKeepsThePendingFlag) {
    // The KORVA folder is gone: the script cannot be written, so nothing was configured.
    SuiteBed bed(MachineBuilder().win7x64().dir("C:\\MySQL"));
    korvaKnown(bed.suite);
    bed.suite.bKORVAConfigPending = true;
    EXPECT_FALSE(ConfigureKORVA(bed.suite, true));
    EXPECT_TRUE(bed.suite.bKORVAConfigPending);
    const auto texts = bed.boxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Error: Could not create a configure file. Error occurred in ConfigureKORVA of "
                        "module AutoLoad.frm"),
              texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Configuring KORVA has been completed."), texts.end());
    EXPECT_TRUE(starts(bed).empty());
}

// Without MySQL there is no default database: the configuration is not tried, and the box
// says why.
TEST(ConfigureKORVA, ConfigureButtonWithoutTheDatabaseSaysSoAndStaysPending) {
    // The script's name is taken by a folder, so it could not be written either.
    MachineBuilder b = MachineBuilder().win7x64().dir(std::string(kK) + "\\xConfigureKORVA.bat");
    b.file(std::string(kK) + "\\setenv.bat", "set ANT_HOME=C:\\KORVA20100826\\Ant\r\n")
        .file(std::string(kK) + "\\gov\\telma\\vask\\korva\\master\\gui\\KORVAWindow.java")
        .file(std::string(kK) + "\\ant\\bin\\ant.bat")
        .file(std::string(kK) + "\\KORVAMaster.bat")
        .file(kConfig, "masterFolderPath = C:\\KORVA20100826\r\n");
    SuiteBed bed(b);
    korvaKnown(bed.suite);
    cmdTestKORVA_Click(bed.suite);
    EXPECT_TRUE(bed.suite.bKORVAConfigPending);
    ASSERT_FALSE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.boxTexts().back(), "KORVA configuration was not done, because the KORVA default database "
                                     "'korvadb20100830' is not installed.");
    const auto texts = bed.boxTexts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Configuring KORVA has been completed."), texts.end());
    EXPECT_TRUE(starts(bed).empty());
}
