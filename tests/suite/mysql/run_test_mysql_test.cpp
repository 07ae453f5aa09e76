// RunTestMySQL: the result classes, judged from this run's output of x_TestMySQL.bat. A
// host command stands in for the command interpreter and writes the database list.
#include "tests/suite/mysql/MySQLBed.h"

#include "suite/mysql/MySQLSetup.h"

#include <chrono>
#include <cstdlib>
#include <utility>

using namespace korva;
using namespace korva::testing;

namespace {

const std::string kFail4 =
    "Fail 4: Missing system DBs. MySQL is either not installed or configured correctly on your "
    "machine. ";
const std::string kOutput = std::string(kMySQLDir) + "\\xtestMySQL.txt";

// The interpreter stand-in runs in the script's folder and prints the given database list.
MachineBuilder answering(const std::string& shellCommand) {
    MachineBuilder b = mysqlMachine();
    b.shellAssociation(".bat", shellCommand + " ; : %1");
    return b;
}

MachineBuilder listing(const std::string& databases) {
    return answering("printf '" + databases + "' > xtestMySQL.txt");
}

struct Bed : SuiteBed {
    explicit Bed(MachineBuilder b) : SuiteBed(std::move(b)) {
        suite.gHomeDir = "D:";
        suite.status.strMySQLDirectory = std::string(kMySQLDir) + "\\";
        suite.status.strStatusMySQLDirectory = "Installed";
        suite.status.strMySQLDataDirectory = "C:\\MySQL";
    }
};

TEST(RunTestMySQL, ResultClassesFromTheDatabaseList) {
    struct Case {
        const char* databases;
        bool works;
        std::string message;
    };
    const Case cases[] = {
        {"Database\\ninformation_schema\\nmysql\\ntest\\n", true,
         "Success: MySQL has been installed successfuly on your machine."},
        {"Database\\ninformation_schema\\nmysql\\n", false, kFail4 + "; test: not found."},
        {"Database\\nINFORMATION_SCHEMA\\nMySQL\\nTEST\\n", true,
         "Success: MySQL has been installed successfuly on your machine."},
        {"", false, kFail4 + "information_schema: not found.; mysql: not found.; test: not found."},
    };
    for (const auto& c : cases) {
        Bed bed(listing(c.databases));
        EXPECT_EQ(RunTestMySQL(bed.suite, true), c.works) << c.databases;
        EXPECT_EQ(bed.suite.status.gMySQLWorks, c.works);
        EXPECT_EQ(bed.suite.status.gMySQLTestMessage, c.message);
        EXPECT_TRUE(bed.ui.boxes().empty()) << "silent";
        EXPECT_EQ(bed.suite.status.strMySQLDirectory, kMySQLDir) << "stored without the final backslash";
    }
}

TEST(RunTestMySQL, BoxesWhenNotSilent) {
    Bed works(listing("information_schema\\nmysql\\ntest\\n"));
    EXPECT_TRUE(RunTestMySQL(works.suite, false));
    EXPECT_EQ(works.boxTexts(), std::vector<std::string>{"MySQL has been installed on your machine."});
    EXPECT_EQ(works.ui.boxes()[0].icon, MsgIcon::Information);

    Bed fails(listing("information_schema\\nmysql\\n"));
    EXPECT_FALSE(RunTestMySQL(fails.suite, false));
    EXPECT_EQ(fails.boxTexts(),
              std::vector<std::string>{
                  "MySQL is either not installed or not configured correctly.\r\n; test: not found."});
    EXPECT_EQ(fails.ui.boxes()[0].icon, MsgWarning);
}

// Without an interpreter the script never runs: a list left by an earlier, working run must
// not make this one pass.
TEST(RunTestMySQL, StaleOutputNeverPasses) {
    MachineBuilder b = mysqlMachine();
    b.file(kOutput, "information_schema\r\nmysql\r\ntest\r\n");
    Bed bed(b);
    EXPECT_FALSE(RunTestMySQL(bed.suite, true));
    EXPECT_EQ(bed.suite.status.gMySQLTestMessage,
              kFail4 + "information_schema: not found.; mysql: not found.; test: not found.");
    EXPECT_FALSE(bed.machine().files().exists(kOutput));
}

TEST(RunTestMySQL, NotInstalledWritesNothing) {
    for (const char* status : {"Unknown", "installed"}) {
        Bed bed(mysqlMachine());
        bed.suite.status.strStatusMySQLDirectory = status;
        EXPECT_FALSE(RunTestMySQL(bed.suite, false));
        EXPECT_EQ(bed.suite.status.gMySQLTestMessage,
                  "Fail 3: MySQL is not installed. No test can be conducted.");
        EXPECT_EQ(bed.boxTexts(),
                  std::vector<std::string>{"MySQL is not installed on your machine. No test can be "
                                           "conducted."});
        EXPECT_FALSE(bed.machine().files().exists(std::string(kMySQLDir) + "\\x_TestMySQL.bat"));
    }
    Bed unknownFolder(mysqlMachine());
    unknownFolder.suite.status.strMySQLDirectory = "Unknown";
    EXPECT_FALSE(RunTestMySQL(unknownFolder.suite, true));
    EXPECT_TRUE(unknownFolder.ui.boxes().empty());
    EXPECT_EQ(unknownFolder.suite.status.gMySQLTestMessage.substr(0, 7), "Fail 3:");
}

TEST(RunTestMySQL, ScriptNotWritten) {
    Bed bed(mysqlMachine());
    bed.suite.status.strMySQLDirectory = "C:\\Missing";
    EXPECT_FALSE(RunTestMySQL(bed.suite, false));
    EXPECT_EQ(bed.suite.status.gMySQLTestMessage, "Fail 1: Failed to create MySQL test files.");
    ASSERT_FALSE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.ui.boxes().back().text, "Error: Failed to create MySQL test files.\r\nTest MySQL aborted.");
    EXPECT_EQ(bed.ui.boxes().back().icon, MsgIcon::Critical);
}

// The script is a host process, so its 0.3 s are real; what the test asks is that the wait ends
// with the script, not with the wait's limit, however busy the host is.
TEST(RunTestMySQL, WaitsForTheScriptWhileTheWindowStaysResponsive) {
    Bed bed(answering("sleep 0.3; printf 'information_schema\\nmysql\\ntest\\n' > xtestMySQL.txt"));
    bed.suite.settings.scriptWaitSeconds = 20;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunTestMySQL(bed.suite, true));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_GT(bed.ui.doEventsCount(), 5);
}

TEST(RunTestMySQL, GivesUpAfterTheConfiguredWait) {
    Bed bed(answering("sleep 3"));
    bed.suite.settings.scriptWaitSeconds = 1;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunTestMySQL(bed.suite, true));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(bed.suite.status.gMySQLTestMessage, "Fail 5: The MySQL test did not end within 1 seconds.");
}

// The list is complete, but the script never ends: nothing it wrote counts, and a test without
// an end is no reading that the databases are missing.
TEST(RunTestMySQL, AScriptThatHasNotEndedFails) {
    Bed bed(answering("printf 'information_schema\\nmysql\\ntest\\n' > xtestMySQL.txt; sleep 2"));
    bed.suite.settings.scriptWaitSeconds = 1;
    EXPECT_FALSE(RunTestMySQL(bed.suite, false));
    EXPECT_FALSE(bed.suite.status.gMySQLWorks);
    EXPECT_EQ(bed.suite.status.gMySQLTestMessage, "Fail 5: The MySQL test did not end within 1 seconds.");
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "The MySQL test did not end within 1 seconds, so it is not known whether MySQL works.\r\n"
              "Please wait a moment and click 'Test MySQL' again.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
}

// Another suite on the machine is testing: its list stays its own, and this test waits for it.
TEST(RunTestMySQL, AnotherSuitesTestIsNotDisturbed) {
    Bed bed(listing("information_schema\\nmysql\\ntest\\n"));
    bed.suite.settings.scriptWaitSeconds = 1;
    const std::string lock = std::string(kMySQLDir) + "\\x_TestMySQL.lock";
    {
        // Held as another process would hold it: a second opening of the file.
        FileLock theirs = bed.machine().files().lock(lock, std::chrono::milliseconds(0));
        ASSERT_TRUE(theirs.held());
        bed.machine().files().writeFileAtomic(kOutput, "theirs\r\n");
        EXPECT_FALSE(RunTestMySQL(bed.suite, true));
        EXPECT_EQ(bed.suite.status.gMySQLTestMessage,
                  "Fail 5: The MySQL test could not start within 1 seconds, as another program was testing "
                  "MySQL.");
        EXPECT_EQ(bed.machine().files().readFile(kOutput), "theirs\r\n");
    }
    EXPECT_TRUE(RunTestMySQL(bed.suite, true)); // given up: the test runs
}

TEST(ScriptWait, TakenFromTheEnvironment) {
    const std::pair<const char*, int> cases[] = {
        {"5", 5}, {"120", 120}, {"", 60}, {"0", 60}, {"-3", 60}, {"ten", 60}, {"5s", 60}, {"99999999999", 60},
    };
    for (const auto& [text, seconds] : cases) {
        ::setenv("KORVA_SCRIPT_WAIT", text, 1);
        SuiteSettings settings;
        applyEnvironmentSettings(settings);
        EXPECT_EQ(settings.scriptWaitSeconds, seconds) << text;
    }
    ::unsetenv("KORVA_SCRIPT_WAIT");
    SuiteSettings unset;
    applyEnvironmentSettings(unset);
    EXPECT_EQ(unset.scriptWaitSeconds, 60);
}

} // namespace
