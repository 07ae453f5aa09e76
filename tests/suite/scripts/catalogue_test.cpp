// The script dispatcher: folder checks, the catalogue's names and folders, and x_cleanup.bat.
#include "tests/suite/mysql/MySQLBed.h"

#include "suite/scripts/ScriptCatalogue.h"

using namespace korva;
using namespace korva::testing;

namespace {

const char* const kCleanup = R"(@echo off
REM xcleanup.bat: used to delete temporary files when installing MySQL. This file is safe to delete. 
REM               Created: 12/30/2026 3:27:40 AM
if exist "C:\KORVA2010\xConfigureKORVA.bat" erase "C:\KORVA2010\xConfigureKORVA.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_ExtractDBJARFile.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_ExtractDBJARFile.bat"
if exist "C:\MySQL\xMySQLver.txt" erase "C:\MySQL\xMySQLver.txt"
if exist "C:\MySQL\xtestMySQL.txt" erase "C:\MySQL\xtestMySQL.txt"
if exist "C:\MySQL\MyVariables.bat" erase "C:\MySQL\MyVariables.bat"
if exist "C:\MySQL\MyVariables.txt" erase "C:\MySQL\MyVariables.txt"
if exist "C:\MySQL\MySQLMaxMemoryGB.bat" erase "C:\MySQL\MySQLMaxMemoryGB.bat"
if exist "C:\MySQL\MySQLMaxMemoryGB.txt" erase "C:\MySQL\MySQLMaxMemoryGB.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_*.sql" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_*.sql"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_*.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_*.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xCopySMC.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\xCopySMC.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\StartMySQLClient.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\StartMySQLClient.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\MDMySQL.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\MDMySQL.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xOpenAnExplore.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\xOpenAnExplore.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xtestMySQL.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\xtestMySQL.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xMySQLver.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\xMySQLver.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_log_inst.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_log_inst.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_log_start.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_log_start.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_log_cleanup.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_log_cleanup.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_log_grant.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_log_grant.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_installMySQL.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_installMySQL.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_msg.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\x_msg.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xUninstMySQL4.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\xUninstMySQL4.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xStopMySQL.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\xStopMySQL.bat"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xRemoveMySQL.bat" erase "C:\Program Files\MySQL\MySQL Server 5.1\xRemoveMySQL.bat"
if exist "D:\RegisterOCX.bat" erase "D:\RegisterOCX.bat"
:End
@echo on
exit
)";

const std::string kCleanupPath = std::string(kMySQLDir) + "\\x_cleanup.bat";

TEST(CreateSelectedTextFile, CleanupScriptByteForByte) {
    MySQLBed bed;
    bed.suite.status.strKORVADirectory = "C:\\KORVA2010";
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "x_cleanup.bat"));
    const std::string text = bed.read(kCleanupPath);
    EXPECT_EQ(text, crlf(kCleanup));
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 32u);
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(CreateSelectedTextFile, CleanupSkippedSilentlyWithoutAUsableMySQLFolder) {
    for (const char* folder : {"Unknown", "UNKNOWN", "C:\\NoSuchFolder"}) {
        MySQLBed bed;
        bed.suite.status.strMySQLDirectory = folder;
        EXPECT_TRUE(CreateSelectedTextFile(bed.suite, "x_cleanup.bat")) << folder;
        EXPECT_TRUE(bed.ui.boxes().empty()) << folder;
        EXPECT_FALSE(bed.exists(kCleanupPath));
    }
}

TEST(CreateSelectedTextFile, NamesMatchExactlyAndUnknownNamesWriteNothing) {
    for (const char* name : {"x_Cleanup.bat", "korva.ini", "notInTheCatalogue.txt"}) {
        MySQLBed bed;
        EXPECT_TRUE(CreateSelectedTextFile(bed.suite, name)) << name;
        EXPECT_TRUE(bed.ui.boxes().empty());
        EXPECT_FALSE(bed.exists(kCleanupPath));
        EXPECT_FALSE(bed.exists("C:\\MySQL\\KORVA.ini"));
    }
}

TEST(CreateSelectedTextFile, EmptyFoldersStopEveryRequest) {
    struct Case {
        const char* mysqlDir;
        const char* dataDir;
        const char* request;
        const char* box;
    };
    const Case cases[] = {
        {"", "C:\\MySQL", "x_TestMySQL.bat",
         "Error: Failed to create 'Start MySQL' script due to MySQL path not found. Error in "
         "CreateSelectedTextFile "
         "of module Utility."},
        {"", "C:\\MySQL", "xConfigureKORVA.bat",
         "Error: Failed to create 'Start MySQL' script due to MySQL path not found. Error in "
         "CreateSelectedTextFile "
         "of module Utility."},
        {kMySQLDir, "", "KORVA.ini",
         "Error: Failed to create 'Start MySQL' script due to MySQL data path not found. Error in "
         "CreateSelectedTextFile of module Utility."},
    };
    for (const auto& c : cases) {
        MySQLBed bed;
        bed.suite.status.strMySQLDirectory = c.mysqlDir;
        bed.suite.status.strMySQLDataDirectory = c.dataDir;
        EXPECT_FALSE(CreateSelectedTextFile(bed.suite, c.request)) << c.request;
        ASSERT_EQ(bed.ui.boxes().size(), 1u);
        EXPECT_EQ(bed.ui.boxes()[0].text, c.box);
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    }
}

TEST(CreateSelectedTextFile, FailedWriteAddsTheDispatchersWarningAndStopsTheRequest) {
    MySQLBed bed;
    bed.suite.status.strMySQLDirectory = "C:\\Missing";
    EXPECT_FALSE(CreateSelectedTextFile(bed.suite, "x_grantMySQL.sql"));
    ASSERT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_NE(bed.ui.boxes()[0].text.find("C:\\Missing\\x_grantMySQL.sql"), std::string::npos);
    EXPECT_EQ(bed.ui.boxes()[1].text, "Error:  in CreateSelectedTextFile of module Utility");
    EXPECT_EQ(bed.ui.boxes()[1].icon, MsgWarning);
}

TEST(CreateSelectedTextFile, GrantRequestWritesItsThreeFiles) {
    MySQLBed bed;
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "x_grantMySQL.sql"));
    for (const char* name : {"x_grantMySQL.sql", "x_grantMySQL2.sql", "x_grantMySQL.bat"})
        EXPECT_TRUE(bed.exists(std::string(kMySQLDir) + "\\" + name)) << name;
}

TEST(CreateSelectedTextFile, TuningScriptsGoToTheDataFolder) {
    MySQLBed bed;
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "MyVariables.bat"));
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "MySQLMaxMemoryGB.bat"));
    EXPECT_TRUE(bed.exists("C:\\MySQL\\MyVariables.bat"));
    EXPECT_TRUE(bed.exists("C:\\MySQL\\MySQLMaxMemoryGB.bat"));
    EXPECT_FALSE(bed.exists(std::string(kMySQLDir) + "\\MyVariables.bat"));
}

// A folder value from the registry could end the quoting of every batch line it reaches.
TEST(CreateSelectedTextFile, FolderWithAForbiddenCharacterIsRefused) {
    MySQLBed bed;
    bed.suite.status.strMySQLDataDirectory = "C:\\MySQL\" & erase C:\\x & \"";
    EXPECT_FALSE(CreateSelectedTextFile(bed.suite, "x_InstallMySQLSvr.bat"));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_NE(bed.ui.boxes()[0].text.find("x_InstallMySQLSvr.bat was not written"), std::string::npos);
    EXPECT_FALSE(bed.exists(std::string(kMySQLDir) + "\\x_InstallMySQLSvr.bat"));
}

TEST(CreateSelectedTextFile, WithoutTheLibraryNothingIsWritten) {
    SuiteBed bed(mysqlMachine(), false);
    bed.suite.status.strMySQLDirectory = kMySQLDir;
    bed.suite.status.strMySQLDataDirectory = "C:\\MySQL";
    EXPECT_FALSE(CreateSelectedTextFile(bed.suite, "x_cleanup.bat"));
    ASSERT_EQ(bed.boxTexts(), std::vector<std::string>{
                                  "Error: ActiveX component can't create object in CreateSelectedTextFile of "
                                  "module Utility"});
}

} // namespace
