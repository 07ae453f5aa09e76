// "Setup", "Configure" and their boxes on a machine where detection finds MySQL 5.1: the
// question paths of the installer, the proceed table, the configuration flow and the port box.
#include "tests/RegistryKeys.h"
#include "tests/suite/mysql/MySQLBed.h"

#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/Utility.h"

using namespace korva;
using namespace korva::testing;

namespace {

const std::string kInstaller = "D:\\MySQL5132\\mysql-5.1.32-win32.msi";

// MySQL 5.1 as the installer leaves it; shellCommand, when given, stands in for the interpreter.
MachineBuilder installed(const std::string& dataLocation = "C:\\MySQL",
                         const std::string& shellCommand = "") {
    MachineBuilder b = mysqlMachine({dataLocation, true, false});
    b.regString(kMySQL51On64, "Location", std::string(kMySQLDir) + "\\")
        .regString(kMySQL51On64, "Version", "5.1.32");
    b.regString(kMySQL51On64, "DataLocation", dataLocation).file(kInstaller).dir("C:\\MySQL");
    if (!shellCommand.empty())
        b.shellAssociation(".bat", shellCommand + " ; : %1");
    return b;
}

const char* const kWorking = "printf 'information_schema\\nmysql\\ntest\\n' > xtestMySQL.txt";

struct Bed : SuiteBed {
    explicit Bed(MachineBuilder b) : SuiteBed(std::move(b)) { suite.gHomeDir = "D:"; }
    std::string journal() { return test().journal(); }
};

TEST(IfProceedToConfigure, OnlyAServerThatDoesNotAnswerProceeds) {
    Bed stopped(installed()); // no interpreter: the test finds no databases
    EXPECT_TRUE(IfProceedToConfigure(stopped.suite, true));
    EXPECT_TRUE(stopped.ui.boxes().empty());
    EXPECT_TRUE(stopped.win().ctl("cmdConfigureStartMySQL").enabled());
    EXPECT_FALSE(stopped.win().ctl("FrameImportantSetupMySQL").visible());

    Bed working(installed("C:\\MySQL", kWorking));
    EXPECT_FALSE(IfProceedToConfigure(working.suite, true));
    ASSERT_EQ(working.ui.boxes().size(), 1u);
    EXPECT_EQ(working.ui.boxes()[0].text,
              "MySQL 5.1.32 has been installed successfully. No further action(s) is "
              "needed.\r\n\r\nIf you want to remove MySQL, click 'Setup' button.");
    EXPECT_EQ(working.ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_FALSE(working.win().ctl("cmdConfigureStartMySQL").enabled());
    EXPECT_TRUE(working.win().ctl("FrameImportantSetupMySQL").visible());
    EXPECT_TRUE(working.win().ctl("cmdTestMySQL").enabled());

    // A folder in the test script's place: the script cannot be written.
    Bed unwritable(installed().dir(std::string(kMySQLDir) + "\\x_TestMySQL.bat"));
    EXPECT_FALSE(IfProceedToConfigure(unwritable.suite, true));
    ASSERT_FALSE(unwritable.ui.boxes().empty());
    EXPECT_EQ(unwritable.ui.boxes().back().text, "Error: Failed to create MySQL test files.");
    EXPECT_EQ(unwritable.ui.boxes().back().icon, MsgIcon::Critical);
    EXPECT_FALSE(unwritable.win().ctl("cmdConfigureStartMySQL").enabled());

    Bed absent(mysqlMachine());
    EXPECT_FALSE(IfProceedToConfigure(absent.suite, true));
    EXPECT_EQ(absent.boxTexts(),
              std::vector<std::string>{"Cannot configure because MySQL has not been installed."});
}

TEST(Configure, SameDataFolderWritesTheScriptsAndStartsTheControlFile) {
    Bed bed(installed());
    bed.suite.mysql.gResetMySQLData = false;
    cmdConfigureStartMySQL_Click(bed.suite);
    EXPECT_EQ(
        bed.boxTexts(),
        (std::vector<std::string>{
            "Start to configure MySQL. Click 'OK' to continue.",
            "Backup existing MySQL data: the existing MySQL data folder and files will be saved at folder "
            "\"C:\\MySQL\\data2026123032740\"",
            "Configuring MySQL... Please wait until it is done.\r\nAfter 'Configuring MySQL' is completed, "
            "click on 'TestMySQL' button to check if MySQL has been installed successfully.",
            "MySQL configuration ended.\r\nMySQL install path = C:\\Program Files\\MySQL\\MySQL Server "
            "5.1\r\nMySQL data folder = C:\\MySQL",
        }));
    EXPECT_TRUE(bed.suite.mysql.gResetMySQLData);
    EXPECT_EQ(bed.suite.gRestartCode, 2);
    EXPECT_NE(bed.journal().find("x_ControlFile.bat"), std::string::npos);
    for (const char* name :
         {"x_InstallMySQLSvr.bat", "x_startMySQL.bat", "x_grantMySQL.sql", "x_grantMySQL2.sql",
          "x_grantMySQL.bat", "MySQL.txt", "x_TestMySQL.bat", "x_cleanup.bat", "x_ControlFile.bat"})
        EXPECT_TRUE(bed.machine().files().exists(std::string(kMySQLDir) + "\\" + name)) << name;
    EXPECT_TRUE(bed.machine().files().exists("C:\\MySQL\\KORVA.ini"));
    EXPECT_FALSE(bed.win().ctl("Timer1").enabled());
}

TEST(Configure, ChangedDataFolderIsRecordedInTheRegistry) {
    Bed bed(installed("D:\\Data"));
    bed.ui.onShowModal = [](Form& dialog) { dialog.ctl("cmdYes").click(); }; // the recommended C:\MySQL
    bed.suite.mysql.gResetMySQLData = false;
    cmdConfigureStartMySQL_Click(bed.suite);
    EXPECT_EQ(bed.suite.status.strMySQLDataDirectory, "C:\\MySQL");
    EXPECT_EQ(GetRegValue(bed.suite, kMySQL51On64, "DataLocation").toText(), "C:\\MySQL");
    EXPECT_TRUE(bed.suite.mysql.gResetMySQLData);
    EXPECT_TRUE(bed.machine().files().exists("C:\\MySQL\\KORVA.ini"));
    EXPECT_FALSE(bed.machine().files().exists("D:\\Data\\KORVA.ini"));
}

TEST(Configure, WorkingServerIsLeftAlone) {
    Bed bed(installed("C:\\MySQL", kWorking));
    cmdConfigureStartMySQL_Click(bed.suite);
    EXPECT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.journal().find("x_ControlFile.bat"), std::string::npos);
    EXPECT_EQ(bed.suite.gRestartCode, 0);
}

// A server slow to list its databases is not a missing one: its data folder stays where it is.
TEST(Configure, ATestThatDidNotEndMovesNothing) {
    Bed bed(installed("C:\\MySQL", std::string(kWorking) + "; sleep 2"));
    bed.suite.settings.scriptWaitSeconds = 1;
    bed.suite.mysql.gResetMySQLData = false;
    cmdConfigureStartMySQL_Click(bed.suite);
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{
                  "MySQL is not configured now, as the MySQL test gave no result in time. Please click 'Test "
                  "MySQL' and configure MySQL only when the test says so."});
    EXPECT_FALSE(bed.win().ctl("cmdConfigureStartMySQL").enabled());
    EXPECT_EQ(bed.journal().find("x_ControlFile.bat"), std::string::npos);
    EXPECT_FALSE(bed.machine().files().exists(std::string(kMySQLDir) + "\\x_ControlFile.bat"));
    EXPECT_EQ(bed.suite.gRestartCode, 0);
}

// A folder typed into the box that the dialog leaves in place must not reach the registry.
TEST(Configure, RefusedDataFolderStopsBeforeTheRegistry) {
    Bed bed(installed("D:\\Data"));
    bed.win().ctl("txtMySQLDataDir").setText("C:\\My|Data");
    bed.ui.onShowModal = [](Form&) {}; // closed without a choice
    cmdConfigureStartMySQL_Click(bed.suite);
    ASSERT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_NE(bed.ui.boxes()[1].text.find("contains a character that a folder name cannot hold"),
              std::string::npos);
    EXPECT_EQ(GetRegValue(bed.suite, kMySQL51On64, "DataLocation").toText(), "D:\\Data");
    EXPECT_EQ(bed.suite.status.strMySQLDataDirectory, "D:\\Data");
    EXPECT_FALSE(bed.machine().files().exists(std::string(kMySQLDir) + "\\x_ControlFile.bat"));
    EXPECT_FALSE(bed.win().ctl("Timer1").enabled());
}

TEST(Setup, WorkingServerAsksBeforeStartingTheInstaller) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        Bed bed(installed("C:\\MySQL", kWorking));
        bed.ui.answer("No further install action", answer);
        cmdExecuteInstallMySQL_Click(bed.suite);
        ASSERT_EQ(bed.ui.boxes().size(), 1u);
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Question);
        const bool yes = answer == MsgResult::Yes;
        EXPECT_EQ(bed.journal().find("mysql-5.1.32-win32.msi") != std::string::npos, yes);
        EXPECT_EQ(bed.suite.gRestartCode, yes ? 1 : 0);
        EXPECT_FALSE(bed.win().ctl("cmdUpdateSytem").enabled());
    }
}

TEST(Setup, KeepingMySQL50AndDecliningEndsWithoutStarting) {
    const std::string key50 = "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.0";
    MachineBuilder b = mysqlMachine();
    b.file(kInstaller).regString(key50, "Location", "C:\\mysql50\\").regString(key50, "Version", "5.0.27");
    b.file("C:\\mysql50\\bin\\mysql.exe").file("C:\\mysql50\\bin\\mysqld.exe");
    Bed bed(b);
    bed.suite.gRestartCode = 1;
    bed.ui.answer("MySQL 5.0 has been installed", MsgResult::No).answer("keep MySQL 5.0", MsgResult::No);
    cmdExecuteInstallMySQL_Click(bed.suite);
    EXPECT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_EQ(bed.suite.gRestartCode, 0);
    EXPECT_EQ(bed.journal().find(".msi"), std::string::npos);
}

// The removal runs whatever state the "Remove 5.0" button was left in.
TEST(Setup, RemovingMySQL50StartsItsSetupProgram) {
    const std::string key50 = "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.0";
    MachineBuilder b = mysqlMachine();
    b.file(kInstaller).file("D:\\MySQL5132\\SetupMySQL5027.exe");
    b.regString(key50, "Location", "C:\\mysql50\\").regString(key50, "Version", "5.0.27");
    b.file("C:\\mysql50\\bin\\mysql.exe").file("C:\\mysql50\\bin\\mysqld.exe");
    Bed bed(b);
    bed.win().ctl("cmdRemoveMySQL5027").setEnabled(false);
    bed.ui.answer("MySQL 5.0 has been installed", MsgResult::Yes);
    cmdExecuteInstallMySQL_Click(bed.suite);
    ASSERT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_EQ(bed.ui.boxes()[1].text,
              "Removing MySQL 5.0 will start automatically. The Suite will terminate and restart.");
    EXPECT_EQ(bed.suite.gRestartCode, 1);
    EXPECT_NE(bed.journal().find("SetupMySQL5027.exe"), std::string::npos);
    EXPECT_EQ(bed.journal().find(".msi"), std::string::npos);
}

TEST(Setup, FreshInstallWarnsThenStarts) {
    Bed bed(mysqlMachine().file(kInstaller));
    cmdExecuteInstallMySQL_Click(bed.suite);
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    EXPECT_EQ(bed.ui.boxes()[0].text.rfind("Important: If you are installing MySQL", 0), 0u);
    EXPECT_EQ(bed.suite.gRestartCode, 1);
    EXPECT_NE(bed.journal().find("mysql-5.1.32-win32.msi"), std::string::npos);
    for (const char* name : {"cmdUpdateSytem", "LabelUpdateSystem", "cmdConfigureStartMySQL"})
        EXPECT_TRUE(bed.win().ctl(name).enabled()) << name;
}

TEST(Setup, MissingInstallerGivesOnlyTheNotFoundBox) {
    Bed bed(mysqlMachine());
    cmdExecuteInstallMySQL_Click(bed.suite);
    EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{"Error: MySQL install program "
                                                       "'D:\\MySQL5132\\mysql-5.1.32-win32.msi' not found."});
    EXPECT_EQ(bed.suite.gRestartCode, 0);
}

TEST(PortBox, RangeAndInvalidNumbers) {
    struct Case {
        const char* typed;
        const char* after;
        const char* box; // start of the box, or none
    };
    const Case cases[] = {
        {"3306", "3306", nullptr},
        {"3312", "3312", nullptr},
        {" 3309 ", " 3309 ", nullptr},
        {"3313", "3306",
         "Error: Port number '3313' is out of range. Please select a number from range 3306 - 3312. "
         "Default valuse = 3306. \r\nError found in txtPortNumber_LostFocus of module AutoLoad.frm"},
        {"3305", "3306", "Error: Port number '3305' is out of range."},
        {"33a6", "3306",
         "Error: Invalid port number - '33a6'. Default 3306 will be used. Type mismatch in "
         "txtPortNumber_LostFocus of module AutoLoad.frm"},
        // Beyond a Double: the number test overflows, so the text is no port at all.
        {"1.7976931348623157e309", "3306",
         "Error: Invalid port number - '1.7976931348623157e309'. Default 3306 will be used. Overflow in "
         "txtPortNumber_LostFocus of module AutoLoad.frm"},
        {"", "", "Error: Type mismatch in txtPortNumber_LostFocus of module AutoLoad.frm"},
    };
    for (const auto& c : cases) {
        MySQLBed bed;
        Control& box = bed.win().ctl("txtPortNumber");
        box.setText(c.typed);
        box.lostFocus();
        EXPECT_EQ(box.text(), c.after) << c.typed;
        if (!c.box) {
            EXPECT_TRUE(bed.ui.boxes().empty()) << c.typed;
            continue;
        }
        ASSERT_EQ(bed.ui.boxes().size(), 1u) << c.typed;
        EXPECT_EQ(bed.ui.boxes()[0].text.rfind(c.box, 0), 0u) << bed.ui.boxes()[0].text;
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    }
}

} // namespace
