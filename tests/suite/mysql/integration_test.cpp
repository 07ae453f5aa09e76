// The MySQL client shortcut and the MySQL folders in the machine's search path.
#include "tests/RegistryKeys.h"
#include "tests/suite/install/InstallBed.h"

#include "korva/platform/Registry.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/ScriptTexts.h"

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kDesktop = "C:\\Documents and Settings\\All Users\\Desktop";
constexpr const char* kPathQuestion =
    "Would you like to add the MySQL directory into the Windows system 'Path'?";
constexpr const char* kIconQuestion = "Would you like to create a desktop icon";

MachineBuilder withPath(const std::string& path, std::uint32_t type = regtype::REG_SZ) {
    return MachineBuilder().win7x64().dir("C:\\MySQL\\bin").regString(kEnvironmentKey, "Path", path, type);
}

RegValue storedPath(SuiteBed& bed) {
    return *bed.machine().registry().queryValue(kEnvironmentKey, "Path");
}

} // namespace

TEST(SearchPath, AddAppendsOneEntry) {
    struct Case {
        std::string before, folder, after;
    } cases[] = {
        {"C:\\Windows", "C:\\MySQL", "C:\\Windows;C:\\MySQL"},
        {"C:\\Windows;", "C:\\MySQL", "C:\\Windows;C:\\MySQL"}, // exactly one ";"
        {"C:\\Windows;C:\\MySQL\\bin", "C:\\MySQL",
         "C:\\Windows;C:\\MySQL\\bin"}, // already there: not written
        {"C:\\Windows", " C:\\MySQL ", "C:\\Windows;C:\\MySQL"},
        // A ";" in the folder: one quoted entry, and the two pieces of an unquoted one do not count.
        {"C:\\Windows", "C:\\My;SQL", "C:\\Windows;\"C:\\My;SQL\""},
        {"C:\\Windows;C:\\My;SQL", "C:\\My;SQL", "C:\\Windows;C:\\My;SQL;\"C:\\My;SQL\""},
        {"C:\\Windows;\"C:\\My;SQL\\bin\"", "C:\\My;SQL", "C:\\Windows;\"C:\\My;SQL\\bin\""},
    };
    for (const auto& c : cases) {
        SuiteBed bed(withPath(c.before));
        EXPECT_TRUE(AddToEnvironmentVariable(bed.suite, c.folder));
        EXPECT_EQ(storedPath(bed), RegValue::text(c.after)) << c.before;
        EXPECT_TRUE(bed.ui.boxes().empty());
    }
}

TEST(SearchPath, AlreadyInPathIsAnExactSubstring) {
    SuiteBed bed(withPath("C:\\Windows;C:\\MySQL\\bin"));
    EXPECT_TRUE(AlreadyInPath(bed.suite, "C:\\MySQL"));
    EXPECT_TRUE(AlreadyInPath(bed.suite, " C:\\MySQL\\bin "));
    EXPECT_FALSE(AlreadyInPath(bed.suite, "c:\\mysql")); // letter case counts
    EXPECT_FALSE(AlreadyInPath(bed.suite, "Unknown"));
    EXPECT_FALSE(AlreadyInPath(bed.suite, ""));
}

TEST(SearchPath, RefusalsAreReported) {
    struct Case {
        MachineBuilder machine;
        std::string folder, message;
    } cases[] = {
        {withPath("C:\\Windows"), "Unknown",
         "Error: MySQL home directory not found. Updating environment path variable was aborted.\r\nPlease "
         "update the "
         "Windows path variable manually."},
        {MachineBuilder().win7x64(), "C:\\MySQL",
         "Error: Windows system path variable not found. Updating path variable was aborted.\r\nPlease "
         "update the "
         "Windows path variable manually."},
    };
    for (auto& c : cases) {
        SuiteBed bed(c.machine);
        EXPECT_FALSE(AddToEnvironmentVariable(bed.suite, c.folder));
        ASSERT_FALSE(bed.ui.boxes().empty());
        EXPECT_EQ(bed.boxTexts().back(), c.message);
        EXPECT_EQ(bed.ui.boxes().back().icon, MsgWarning);
    }
}

TEST(DesktopIcon, ExistingShortcutGoesStraightToThePathOffer) {
    // Yes adds the folder and then its bin folder, as two entries; an expandable Path stays expandable.
    SuiteBed bed(withPath("%SystemRoot%;", regtype::REG_EXPAND_SZ)
                     .file(std::string(kDesktop) + "\\StartMySQLClient.bat"));
    bed.suite.status.strMySQLDirectory = "C:\\MySQL";
    bed.ui.answer(kPathQuestion, MsgResult::Yes);
    CreateDesktopIconVariable(bed.suite);
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              std::string(kPathQuestion) +
                  "\r\nBy doing so, Windows will know where to find/access MySQL files, "
                  "executables, etc.\r\nClick 'Yes' to add.");
    EXPECT_EQ(storedPath(bed),
              RegValue::text("%SystemRoot%;C:\\MySQL;C:\\MySQL\\bin", regtype::REG_EXPAND_SZ));
}

TEST(DesktopIcon, AFolderWithASemicolonStaysOneEntry) {
    SuiteBed bed(withPath("C:\\Windows").file(std::string(kDesktop) + "\\StartMySQLClient.bat"));
    bed.suite.status.strMySQLDirectory = "C:\\My;SQL";
    bed.ui.answer(kPathQuestion, MsgResult::Yes);
    CreateDesktopIconVariable(bed.suite);
    EXPECT_EQ(storedPath(bed), RegValue::text("C:\\Windows;\"C:\\My;SQL\";\"C:\\My;SQL\\bin\""));
    EXPECT_TRUE(AlreadyInPath(bed.suite, "C:\\My;SQL"));
    EXPECT_TRUE(AlreadyInPath(bed.suite, "C:\\My;SQL\\bin"));
}

TEST(DesktopIcon, UnknownMySQLSkipsThePathOffer) {
    SuiteBed bed(withPath("C:\\Windows").file(std::string(kDesktop) + "\\StartMySQLClient.bat"));
    CreateDesktopIconVariable(bed.suite);
    EXPECT_TRUE(bed.ui.boxes().empty());
    EXPECT_EQ(storedPath(bed), RegValue::text("C:\\Windows"));
}

TEST(DesktopIcon, MissingDesktopFolderStopsEverything) {
    SuiteBed bed(withPath("C:\\Windows"));
    bed.suite.status.strMySQLDirectory = "C:\\MySQL";
    CreateDesktopIconVariable(bed.suite);
    ASSERT_FALSE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.boxTexts().back(),
              "Error: Path not found (C:\\Documents and Settings\\All Users\\Desktop.) Could "
              "not create a MySQL client desktop icon. Error occurred in "
              "CreateDesktopIconVariable of module AutoLoad.frm");
    EXPECT_FALSE(bed.machine().files().exists("C:\\MySQL\\StartMySQLClient.bat"));
}

TEST(DesktopIcon, YesWritesBothScriptsAndStartsTheCopy) {
    SuiteBed bed(withPath("C:\\Windows").dir(kDesktop).dir("C:\\MySQLData"));
    bed.suite.status.strMySQLDirectory = "C:\\MySQL";
    bed.suite.status.strMySQLDataDirectory = "C:\\MySQLData";
    bed.ui.answer(kIconQuestion, MsgResult::Yes).answer(kPathQuestion, MsgResult::No);
    CreateDesktopIconVariable(bed.suite);
    EXPECT_EQ(bed.boxTexts(),
              (std::vector<std::string>{
                  "Would you like to create a desktop icon for starting MySQL client (in DOS "
                  "command line environment)?\r\nClick 'Yes' to create the desktop icon.",
                  "A desktop icon named 'StartMySQLClient.bat' has been successfully created.",
                  std::string(kPathQuestion) +
                      "\r\nBy doing so, Windows will know where to find/access MySQL files, "
                      "executables, etc.\r\nClick 'Yes' to add."}));
    EXPECT_EQ(starts(bed), std::vector<std::string>{"\"C:\\MySQL\\xCopySMC.bat\" \"\" -> 42"});
    EXPECT_EQ(
        bed.machine().files().readFile("C:\\MySQL\\StartMySQLClient.bat"),
        "@echo off\r\necho Starting MySQL client...\r\nC:\r\nCD \\\r\nif not exist "
        "\"C:\\MySQL\\bin\\mysql.exe\" goto ErrorFound\r\nCD \"C:\\MySQL\\bin \"\r\nMySQL.exe\r\ngoto end\r\n"
        ":ErrorFound\r\necho Error: MySQL not found. Failed to start MySQL client.\r\n:end\r\n");
    EXPECT_EQ(
        bed.machine().files().readFile("C:\\MySQL\\xCopySMC.bat"),
        "@echo off\r\necho copying file StartMySQLClient.bat...\r\nC:\r\nCD \\\r\nif not exist "
        "\"C:\\MySQL\\StartMySQLClient.bat\" goto ErrorFound\r\nCOPY /Y \"C:\\MySQL\\StartMySQLClient.bat\" "
        "\"C:\\Documents and Settings\\All Users\\Desktop\\StartMySQLClient.bat\"\r\ngoto end\r\n"
        ":ErrorFound\r\necho Error: file 'StartMySQLClient.bat' not found.\r\n:end\r\n");
    EXPECT_EQ(storedPath(bed), RegValue::text("C:\\Windows"));
}

TEST(DesktopIcon, NoToTheShortcutAsksNothingMore) {
    SuiteBed bed(withPath("C:\\Windows").dir(kDesktop).dir("C:\\MySQLData"));
    bed.suite.status.strMySQLDirectory = "C:\\MySQL";
    bed.suite.status.strMySQLDataDirectory = "C:\\MySQLData";
    bed.ui.answer(kIconQuestion, MsgResult::No);
    CreateDesktopIconVariable(bed.suite);
    EXPECT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_TRUE(starts(bed).empty());
}
