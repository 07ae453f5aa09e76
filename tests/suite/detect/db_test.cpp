// The default database: which table files count, the re-install question and its script.
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Files.h"
#include "suite/detect/DefaultDatabase.h"
#include "suite/scripts/ScriptTexts.h"

#include <fstream>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kQuestion = "Would you like to reinstall it?";

// The 140 tables in the order the check must test them, kept apart from the code under test.
const std::vector<std::string>& tables() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/tests/suite/detect/db_tables.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                out.push_back(line);
        return out;
    }();
    return names;
}

struct DbSetup {
    std::string dataDir = "C:\\MySQLData";
    bool upperCase = false;
    std::string skip = {};   // a file left out
    std::string hidden = {}; // a file made hidden
};

MachineBuilder withDatabase(const DbSetup& d) {
    MachineBuilder b = MachineBuilder().win7x64().dir("C:\\MySQL\\bin").dir("C:\\KORVA20100826");
    const std::string folder = d.dataDir + "\\data\\korvadb20100830";
    b.dir(folder);
    for (const auto& t : tables()) {
        for (const char* ext : {".frm", ".MYD"}) {
            std::string name = t + ext;
            if (name == d.skip)
                continue;
            if (d.upperCase)
                for (char& c : name)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            b.file(folder + "\\" + name, "", name == d.hidden ? fileattr::Hidden : 0u);
        }
    }
    return b;
}

// The status record as the detection leaves it with KORVA, MySQL and its data folder found.
void detected(Suite& s, const std::string& dataDir = "C:\\MySQLData") {
    s.status.strKORVADirectory = "C:\\KORVA20100826";
    s.status.strStatusKORVADirectory = "Installed";
    s.status.strMySQLDirectory = "C:\\MySQL";
    s.status.strStatusMySQLDirectory = "Installed";
    s.status.strMySQLDataDirectory = dataDir;
    s.status.strStatusMySQLDataDirectory = "Installed";
    s.status.strJavaDirectory = "C:\\Java";
    s.gHomeDir = "D:";
}

} // namespace

// Every listed table is checked, in the listed order: taking the tables away from the last one
// forward, the one just taken away must be the one named.
TEST(DefaultDatabase, EveryTableIsCheckedInOrder) {
    ASSERT_EQ(tables().size(), 140u);
    SuiteBed bed(withDatabase({}));
    detected(bed.suite);
    bed.ui.answer(kQuestion, MsgResult::No);
    const std::string folder = "C:\\MySQLData\\data\\korvadb20100830\\";
    for (std::size_t i = tables().size(); i-- > 0;) {
        const std::string& table = tables()[i];
        // Alternate the file taken away so both kinds are seen to count.
        bed.machine().files().removeFile(folder + table + (i % 2 ? ".MYD" : ".frm"));
        bed.ui.clearBoxes();
        EXPECT_FALSE(SearchKORVADB(bed.suite, true)) << table;
        ASSERT_FALSE(bed.ui.boxes().empty()) << table;
        EXPECT_EQ(bed.ui.boxes()[0].text,
                  "Error: Table '" + table + "' was not found in the KORVA default database.");
    }
}

TEST(DefaultDatabase, CompleteFolderCountsAsInstalled) {
    // The index files are not part of the test; table names in capitals pass.
    for (bool upper : {false, true}) {
        SuiteBed bed(withDatabase({.upperCase = upper}));
        detected(bed.suite);
        EXPECT_TRUE(SearchKORVADB(bed.suite, false));
        EXPECT_TRUE(bed.ui.boxes().empty());
        EXPECT_EQ(bed.suite.status.gKORVADBDirectory, "C:\\MySQLData\\data\\korvadb20100830");
        EXPECT_EQ(bed.suite.status.gKORVADBStatus, "Installed");
        EXPECT_EQ(bed.caption("lblKORVADBdirectory"), "C:\\MySQLData\\data\\korvadb20100830");
        EXPECT_EQ(bed.caption("lblStatusKORVADB"), "Installed");
    }
}

TEST(DefaultDatabase, FirstMissingTableIsNamedThenTheQuestionComes) {
    struct Case {
        DbSetup setup;
        std::string table;
    } cases[] = {
        {{.skip = "agegroup.MYD"}, "agegroup"},
        {{.skip = "zoneroadtype.frm"}, "zoneroadtype"},
        {{.hidden = "agecategory.frm"}, "agecategory"}, // hidden files are not seen
    };
    for (const auto& c : cases) {
        SuiteBed bed(withDatabase(c.setup));
        detected(bed.suite);
        bed.ui.answer(kQuestion, MsgResult::No);
        EXPECT_FALSE(SearchKORVADB(bed.suite, true));
        ASSERT_EQ(bed.ui.boxes().size(), 2u);
        EXPECT_EQ(bed.ui.boxes()[0].text,
                  "Error: Table '" + c.table + "' was not found in the KORVA default database.");
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
        EXPECT_EQ(
            bed.ui.boxes()[1].text,
            "The KORVA2010a default database 'korvadb20100830' is either not installed or corrupted. Would "
            "you "
            "like to reinstall it?\r\nWarning: If the folder/directory "
            "'C:\\MySQLData\\data\\korvadb20100830' "
            "already exists, the folder/directory and all files under it will be deleted and recreated!");
        EXPECT_EQ(bed.ui.boxes()[1].icon, MsgIcon::Question);
        EXPECT_EQ(bed.suite.status.gKORVADBStatus, "Unknown");
        EXPECT_EQ(bed.caption("lblStatusKORVADB"), "Unknown");
    }
}

TEST(DefaultDatabase, NoticeObeysTheSuppressFlag) {
    SuiteBed bed(withDatabase({.skip = "agegroup.MYD"}));
    detected(bed.suite);
    bed.ui.answer(kQuestion, MsgResult::No);
    EXPECT_FALSE(SearchKORVADB(bed.suite, false));
    ASSERT_EQ(bed.ui.boxes().size(), 3u);
    EXPECT_EQ(bed.ui.boxes()[1].text,
              "KORVA default database korvadb20100830 is either not installed or corrupted.");
    EXPECT_EQ(bed.ui.boxes()[1].icon, MsgIcon::Critical);
}

// Without KORVA or the MySQL data folder no file is examined and no box shows; only the latter
// forgets the database's folder.
TEST(DefaultDatabase, WithoutKORVAOrMySQLDataNothingIsExamined) {
    struct Case {
        const char* label;
        DbSetup setup;
        std::string ComponentStatus::*missing;
        const char* directory;
    } cases[] = {
        {"no KORVA", {.skip = "agegroup.MYD"}, &ComponentStatus::strStatusKORVADirectory, "C:\\Earlier"},
        {"no MySQL data", {}, &ComponentStatus::strStatusMySQLDataDirectory, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SuiteBed bed(withDatabase(c.setup));
        detected(bed.suite);
        bed.suite.status.*c.missing = "Unknown";
        bed.suite.status.gKORVADBDirectory = "C:\\Earlier";
        EXPECT_FALSE(SearchKORVADB(bed.suite, false));
        EXPECT_TRUE(bed.ui.boxes().empty());
        EXPECT_EQ(bed.suite.status.gKORVADBDirectory, c.directory);
    }
}

TEST(DefaultDatabase, YesWritesAndStartsTheExtractScript) {
    // The folder is missing: the question comes at once.
    SuiteBed bed(
        MachineBuilder().win7x64().dir("C:\\MySQL\\bin").dir("C:\\KORVA20100826").dir("D:\\MySQLData\\data"));
    detected(bed.suite, "D:\\MySQLData");
    bed.ui.answer(kQuestion, MsgResult::Yes);
    EXPECT_FALSE(SearchKORVADB(bed.suite, true));
    ASSERT_EQ(bed.boxTexts().size(), 2u);
    EXPECT_EQ(bed.boxTexts()[1],
              "Starting installing default database 'korvadb20100830'. It may take a moment. Please "
              "wait until it's done.");

    const std::string b = "D:\\MySQLData\\data\\korvadb20100830";
    const std::vector<std::string> expected = {
        "REM @echo off",
        "REM set PathSourceDB = " + b,
        "REM set PathJARFile = D:\\data",
        "REM Set PathJarEXE =  C:\\Java\\bin\\jar.exe",
        ":installDB",
        "@echo off",
        "if exist \"" + b + "\\*.*\" erase /Q \"" + b + "\\*.*\"",
        "if exist \"" + b + "\\readme\\*.*\" erase /Q \"" + b + "\\readme\\*.*\"",
        "if exist \"" + b + "\" rd /Q /S \"" + b + "\"",
        "if exist \"" + b + "\\readme\" rd /Q /S \"" + b + "\\readme\"",
        "if not exist \"" + b + "\" md \"" + b + "\"",
        "if not exist \"" + b + "\\readme\" md \"" + b + "\\readme\"",
        "D:",
        "if not exist \"" + b + "\" goto has_error ",
        "cd \"" + b + "\"",
        "echo !!! Unzipping KORVA default database. It may take a moment.",
        "echo Please wait... ",
        "\"C:\\Java\\bin\\jar.exe\" xf \"D:\\data\\korvadb.jar\"",
        "goto end",
        ":has_error",
        "echo !!! Error: failed to created default database.",
        ":end",
    };
    std::string bytes;
    for (const auto& l : expected)
        bytes += l + "\r\n";
    EXPECT_EQ(bed.machine().files().readFile("C:\\MySQL\\x_ExtractDBJARFile.bat"), bytes);

    EXPECT_NE(bed.test().journal().find("x_ExtractDBJARFile.bat"), std::string::npos);
}

TEST(DefaultDatabase, UnwritableScriptIsReported) {
    // The MySQL folder is gone: the writer and the dispatcher report, then this procedure.
    SuiteBed bed(MachineBuilder().win7x64().dir("C:\\KORVA20100826").dir("C:\\MySQLData\\data"));
    detected(bed.suite);
    bed.ui.answer(kQuestion, MsgResult::Yes);
    InstallKORVADefaultDB(bed.suite);
    ASSERT_FALSE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.boxTexts().back(),
              "Warning: failed to create a control file for installing the default database.\r\n"
              "         There may be a problem of file access/creation.\r\n"
              "         Error occurred in InstallKORVADefaultDB of module Utility.");
    EXPECT_EQ(bed.ui.boxes().back().icon, MsgIcon::Critical);
    EXPECT_FALSE(bed.machine().files().exists("C:\\MySQL\\x_ExtractDBJARFile.bat"));
}
