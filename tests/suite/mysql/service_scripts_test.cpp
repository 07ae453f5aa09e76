// The configuration scripts as CreateScripts writes them, byte for byte, on a small table of
// machines: data folder, net.exe in the system folder, and the data-initialisation flag.
#include "tests/suite/mysql/MySQLBed.h"

#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/ScriptCatalogue.h"

using namespace korva;
using namespace korva::testing;

namespace {

const char* const kInstallResetNet = R"(echo Installing and starting MySQL service...
cd \
C:\Windows\system32\net stop MySQL
if not exist "C:\Program Files\MySQL\MySQL Server 5.1\bin\mysqld.exe" goto aborted
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysqld.exe" --remove MySQL
echo Done - removing MySQL service.
 
if not exist "C:\MySQL\data" goto Contiue1
if exist "C:\MySQL\data2026123032740" rd /Q /S "C:\MySQL\data2026123032740"
if exist "C:\MySQL\data" rename "C:\MySQL\data" "data2026123032740"
:Contiue1
if not exist "C:\MySQL" mkdir "C:\MySQL"
if not exist "C:\MySQL\data" mkdir "C:\MySQL\data"
if not exist "C:\MySQL\data\test" mkdir "C:\MySQL\data\test"
if not exist "C:\MySQL\data\mysql" mkdir "C:\MySQL\data\mysql"
if not exist "C:\MySQL\temp" mkdir "C:\MySQL\temp"
cd "C:\MySQL"
REM attrib -r "C:\MySQL\*.*" /S /D
REM attrib -h "C:\MySQL\*.*" /S /D
REM cd "C:\Program Files\MySQL\MySQL Server 5.1"
REM attrib -r "C:\Program Files\MySQL\MySQL Server 5.1\*.*" /S /D
REM attrib -h "C:\Program Files\MySQL\MySQL Server 5.1\*.*" /S /D
if exist "C:\MySQL\KORVA.ini" copy "C:\MySQL\KORVA.ini" "C:\Program Files\MySQL\MySQL Server 5.1\KORVA.ini"
if exist "C:\MySQL\data\mysql\*.*" erase /Q /S "C:\MySQL\data\mysql\*.*"
if exist "D:\data\mysql\*.*" copy  /Y "D:\data\mysql\*.*" "C:\MySQL\data\mysql\*.*"
if exist "C:\MySQL\data\test\*.*" erase /Q /S "C:\MySQL\data\test\*.*"
if not exist "C:\MySQL\KORVA.ini" goto aborted
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysqld.exe" --install MySQL --defaults-file="C:\MySQL\KORVA.ini"
goto end
:aborted
echo Error: failed to install service.
:end
)";

const char* const kInstallKeepNoNet = R"(echo Installing and starting MySQL service...
cd \
net stop MySQL
if not exist "C:\Program Files\MySQL\MySQL Server 5.1\bin\mysqld.exe" goto aborted
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysqld.exe" --remove MySQL
echo Done - removing MySQL service.
 
if not exist "D:\Data\data" goto Contiue1
if exist "D:\Data\data2026123032740" rd /Q /S "D:\Data\data2026123032740"
if exist "D:\Data\data" rename "D:\Data\data" "data2026123032740"
:Contiue1
if not exist "D:\Data" mkdir "D:\Data"
if not exist "D:\Data\data" mkdir "D:\Data\data"
if not exist "D:\Data\data\test" mkdir "D:\Data\data\test"
if not exist "D:\Data\data\mysql" mkdir "D:\Data\data\mysql"
if not exist "D:\Data\temp" mkdir "D:\Data\temp"
cd "D:\Data"
REM attrib -r "D:\Data\*.*" /S /D
REM attrib -h "D:\Data\*.*" /S /D
REM cd "C:\Program Files\MySQL\MySQL Server 5.1"
REM attrib -r "C:\Program Files\MySQL\MySQL Server 5.1\*.*" /S /D
REM attrib -h "C:\Program Files\MySQL\MySQL Server 5.1\*.*" /S /D
if exist "D:\Data\KORVA.ini" copy "D:\Data\KORVA.ini" "C:\Program Files\MySQL\MySQL Server 5.1\KORVA.ini"
if not exist "D:\Data\KORVA.ini" goto aborted
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysqld.exe" --install MySQL --defaults-file="D:\Data\KORVA.ini"
goto end
:aborted
echo Error: failed to install service.
:end
)";

const char* const kStartNet = R"(@echo off
REM  ************************************************************************
REM     x_startMySQL.bat: batch file to configure and start MySQL.
REM                          Created: 12/30/2026 3:27:40 AM
REM  ************************************************************************
 
cd \
echo start... MySQL 
C:\Windows\system32\net start MySQL
goto End
:aborted
echo Error: failed to start MySQL.
:End
)";

const char* const kControlFile = R"(@echo off
C:
CD \
echo installing service...
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_InstallMySQLSvr.bat" call "C:\Program Files\MySQL\MySQL Server 5.1\x_InstallMySQLSvr.bat"
echo starting service...
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_startMySQL.bat" call "C:\Program Files\MySQL\MySQL Server 5.1\x_startMySQL.bat"
echo granting rights...
if exist "C:\Program Files\MySQL\MySQL Server 5.1\x_grantMySQL.bat" call "C:\Program Files\MySQL\MySQL Server 5.1\x_grantMySQL.bat"
echo Done.
)";

const char* const kGrantSql = R"(GRANT ALL PRIVILEGES ON *.* TO 'root'@'localhost' WITH GRANT OPTION;
CREATE USER ' '@'localhost';
GRANT ALL PRIVILEGES ON *.* TO ''@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
quit
)";

const char* const kGrantSql2 = R"(GRANT ALL PRIVILEGES ON *.* TO ''@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
quit
)";

const char* const kGrantBat = R"(Cls
if exist "C:\Program Files\MySQL\MySQL Server 5.1\bin\mysql.exe" "C:\Program Files\MySQL\MySQL Server 5.1\bin\mysql.exe" -u root mysql < "C:\Program Files\MySQL\MySQL Server 5.1\x_grantMySQL.sql"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\bin\mysql.exe" "C:\Program Files\MySQL\MySQL Server 5.1\bin\mysql.exe" -u root mysql < "C:\Program Files\MySQL\MySQL Server 5.1\x_grantMySQL2.sql"
)";

const char* const kTest = R"(echo Checking/testing MySQL...
@echo off
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xMySQLver.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\xMySQLver.txt"
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysqladmin.exe" variables | find " version " > "C:\Program Files\MySQL\MySQL Server 5.1\xMySQLver.txt"
if exist "C:\Program Files\MySQL\MySQL Server 5.1\xtestMySQL.txt" erase "C:\Program Files\MySQL\MySQL Server 5.1\xtestMySQL.txt"
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysql.exe" -e "show databases;" >> "C:\Program Files\MySQL\MySQL Server 5.1\xtestMySQL.txt"
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysql.exe" -e "SELECT TABLE_NAME FROM `information_schema`.`TABLES` where TABLE_NAME='TABLES';" >> "C:\Program Files\MySQL\MySQL Server 5.1\xTestMySQL.txt"
exit
)";

struct ScriptCase {
    const char* label;
    MySQLMachine machine;
    bool resetAnswer; // gResetMySQLData
    const char* install;
    const char* startNetLine;
};

class ServiceScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ServiceScripts, WrittenByteForByte) {
    const ScriptCase& c = GetParam();
    MySQLBed bed(c.machine);
    bed.suite.mysql.gResetMySQLData = c.resetAnswer;
    ASSERT_TRUE(CreateScripts(bed.suite, false));

    EXPECT_EQ(bed.inMySQL("x_InstallMySQLSvr.bat"), crlf(c.install));
    const std::string start = bed.inMySQL("x_startMySQL.bat");
    EXPECT_NE(start.find("\r\n" + std::string(c.startNetLine) + "\r\ngoto End\r\n"), std::string::npos)
        << start;
    EXPECT_EQ(bed.inMySQL("x_ControlFile.bat"), crlf(kControlFile));
    EXPECT_EQ(bed.inMySQL("x_grantMySQL.sql"), crlf(kGrantSql));
    EXPECT_EQ(bed.inMySQL("x_grantMySQL2.sql"), crlf(kGrantSql2));
    EXPECT_EQ(bed.inMySQL("x_grantMySQL.bat"), crlf(kGrantBat));
    EXPECT_EQ(bed.inMySQL("x_TestMySQL.bat"), crlf(kTest));
    EXPECT_EQ(bed.inMySQL("MySQL.txt"), "3306\r\n");
    EXPECT_TRUE(bed.exists(c.machine.dataDir + "\\KORVA.ini"));
    EXPECT_TRUE(bed.exists(std::string(kMySQLDir) + "\\x_cleanup.bat"));
}

INSTANTIATE_TEST_SUITE_P(
    Machines, ServiceScripts,
    ::testing::Values(
        // No system tables yet: the flag is set whatever the user answered.
        ScriptCase{"FreshCNet",
                   {"C:\\MySQL", true, false},
                   false,
                   kInstallResetNet,
                   "C:\\Windows\\system32\\net start MySQL"},
        ScriptCase{"KeepDNoNet", {"D:\\Data", false, true}, false, kInstallKeepNoNet, "net start MySQL"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(ServiceScripts, ExistingTablesFollowTheUsersAnswer) {
    for (bool answer : {true, false}) {
        MySQLBed bed({"D:\\Data", false, true});
        bed.suite.mysql.gResetMySQLData = answer;
        ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "x_InstallMySQLSvr.bat"));
        const std::string text = bed.inMySQL("x_InstallMySQLSvr.bat");
        EXPECT_EQ(text.find("copy  /Y \"D:\\data\\mysql\\*.*\"") != std::string::npos, answer);
        EXPECT_EQ(bed.suite.mysql.gbDataInitialise, answer);
    }
}

TEST(ServiceScripts, StartScriptWithNetInTheSystemFolder) {
    MySQLBed bed;
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "x_startMySQL.bat"));
    EXPECT_EQ(bed.inMySQL("x_startMySQL.bat"), crlf(kStartNet));
}

TEST(ServiceScripts, BackupBoxNamesTheBackupFolder) {
    MySQLBed bed;
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "x_InstallMySQLSvr.bat"));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    const auto& box = bed.ui.boxes()[0];
    EXPECT_EQ(box.text,
              "Backup existing MySQL data: the existing MySQL data folder and files will be saved at "
              "folder \"C:\\MySQL\\data2026123032740\"");
    EXPECT_EQ(box.title, "Backup existing MySQL data");
    EXPECT_EQ(box.icon, MsgIcon::Information);
}

// 1 Nov 2026 1:02:03 and 11 Jan 2026 ... can give the same digits: an earlier backup of that
// name must survive, so the script sets the data aside under a fresh name.
TEST(ServiceScripts, ExistingBackupFolderIsNeverReused) {
    MachineBuilder b = mysqlMachine();
    b.dir("C:\\MySQL\\data2026123032740").dir("C:\\MySQL\\data2026123032740_2");
    SuiteBed bed(b);
    bed.suite.gHomeDir = "D:";
    bed.suite.status.strMySQLDirectory = kMySQLDir;
    bed.suite.status.strMySQLDataDirectory = "C:\\MySQL";
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "x_InstallMySQLSvr.bat"));
    const std::string text =
        bed.machine().files().readFile(std::string(kMySQLDir) + "\\x_InstallMySQLSvr.bat");
    EXPECT_NE(
        text.find(
            "if exist \"C:\\MySQL\\data2026123032740_3\" rd /Q /S \"C:\\MySQL\\data2026123032740_3\"\r\n"
            "if exist \"C:\\MySQL\\data\" rename \"C:\\MySQL\\data\" \"data2026123032740_3\"\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("\"C:\\MySQL\\data2026123032740\""), std::string::npos);
}

TEST(ServiceScripts, PercentInAFolderIsDoubledInBatchLinesOnly) {
    MySQLBed bed({"C:\\My%TEMP%Data", true, false});
    bed.suite.mysql.gNewDataFolder = "C:\\New%PATH%";
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "x_InstallMySQLSvr.bat"));
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "MDMySQL.bat"));
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "KORVA.ini"));
    const std::string install = bed.inMySQL("x_InstallMySQLSvr.bat");
    EXPECT_NE(install.find("cd \"C:\\My%%TEMP%%Data\"\r\n"), std::string::npos);
    EXPECT_EQ(install.find("My%TEMP%"), std::string::npos);
    EXPECT_EQ(bed.inMySQL("MDMySQL.bat"),
              crlf("C:\nCD \\\necho Creating MySQL folder...\n"
                   "if not exist \"C:\\New%%PATH%%\" md \"C:\\New%%PATH%%\"\necho Done.\n"));
    // The option file is read by the server, not the command interpreter.
    EXPECT_NE(bed.read("C:\\My%TEMP%Data\\KORVA.ini").find("datadir=\"C:/My%TEMP%Data/data/\""),
              std::string::npos);
}

} // namespace
