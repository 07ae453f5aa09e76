// The MySQL tab on a real server: Configure brings the machine's service up through the
// generated scripts, Test MySQL and Tune MySQL read what that server answers, a second
// Configure replaces a running server, and the machine's stop ends it. On each sample
// profile; Windows 2000 gets the short option file.
#include "tests/e2e/ServerRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korva;
using namespace korva::testing;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;

const std::string kStart = "answer No \"Would you like to view information on how to turn off UAC?\"\n"
                           "answer No \"desktop icon\"\n";
const std::string kPassed = "\"MySQL has been installed on your machine.\" -> OK";
const std::string kFailedAll =
    "\"MySQL is either not installed or not configured correctly.\\r\\ninformation_schema: "
    "not found.; mysql: not found.; test: not found.\" -> OK";

class MySQLTab : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_run = std::make_unique<ServerRun>(GetParam(), testName());
        ASSERT_TRUE(m_run->ready()) << m_run->setupLog();
    }
    void TearDown() override { m_run.reset(); }

    static std::string testName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        return name;
    }

    // Runs the suite on tab 3 and checks it ran to the end of its control lines (where a
    // headless run ends without the unload's clean-up, which would take the scripts of a
    // configuration still running).
    std::string suite(const std::string& lines) {
        EXPECT_EQ(m_run->suite(kStart + lines), 0) << m_run->stderrText() << m_run->transcript();
        return m_run->transcript();
    }
    // Configure, then, once its scripts have ended, Test MySQL in a new run of the suite.
    void configure() {
        suite("click cmdConfigureStartMySQL\n");
        ASSERT_TRUE(m_run->awaitScripts()) << consoles();
        const std::string t = suite("click cmdTestMySQL\n");
        ASSERT_THAT(t, HasSubstr(kPassed)) << t << consoles();
    }
    bool serverRuns() { return m_run->mysql("-e \"select 1;\"") == 0; }
    // The machine's processes still running, each with its command line, for the failure messages.
    std::string runningProcesses() {
        std::string all;
        for (int pid : machineProcesses(m_run->folder())) {
            std::string line = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
            std::replace(line.begin(), line.end(), '\0', ' ');
            all += std::to_string(pid) + ": " + line + "\n";
        }
        return all;
    }
    // Every console of the machine's scripts, for the failure messages.
    std::string consoles() {
        std::string all;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_run->folder() / "consoles", ec))
            all += "--- " + e.path().filename().string() + "\n" + readHostFile(e.path());
        return all;
    }

    std::unique_ptr<ServerRun> m_run;
};

// 1. Configure: the service is removed and installed with KORVA.ini, net start brings a real
// server up, the first grant script stops at its second line and the second grants; Test MySQL
// then passes on the server's own answer.
TEST_P(MySQLTab, ConfigureStartsARealServerThatTestMySQLPasses) {
    configure();
    const std::string c = consoles();
    EXPECT_THAT(c, HasSubstr("Service successfully installed."));
    EXPECT_THAT(c, HasSubstr("The MySQL service was started successfully."));
    EXPECT_THAT(c, HasSubstr("at line 2"));
    EXPECT_TRUE(fs::exists(m_run->folder() / "services/MySQL.pid"));
    std::string databases;
    EXPECT_EQ(m_run->mysql("-e \"show databases;\"", &databases), 0);
    EXPECT_EQ(databases, "Database\r\ninformation_schema\r\nmysql\r\ntest\r\n");
    EXPECT_THAT(readHostFile(m_run->host(m_run->mysqlFolder() + "\\xMySQLver.txt")), HasSubstr(" version "));
}

// 2. A stopped service, and a KORVA.ini the server refuses: net start says it could not start,
// Test MySQL gives its failure class, nothing is left running.
TEST_P(MySQLTab, TestMySQLFailsOnAStoppedOrRefusedServer) {
    configure();
    std::string out;
    EXPECT_EQ(m_run->net("stop MySQL", &out), 0) << out;
    EXPECT_THAT(suite("click cmdTestMySQL\n"), HasSubstr(kFailedAll)) << consoles();

    const fs::path ini = m_run->folder() / "drives/C/MySQL/KORVA.ini";
    std::ofstream(ini, std::ios::app | std::ios::binary) << "[mysqld]\r\nfrobnicate_buffer=1\r\n";
    EXPECT_EQ(m_run->net("start MySQL", &out), 2) << out;
    EXPECT_THAT(out, HasSubstr("The MySQL service could not be started."));
    EXPECT_THAT(m_run->readData("data/mysqld.err"), HasSubstr("unknown variable 'frobnicate_buffer=1'"));
    EXPECT_THAT(suite("click cmdTestMySQL\n"), HasSubstr(kFailedAll)) << consoles();
    EXPECT_EQ(runningProcesses(), "");
}

// 3. Tune MySQL reads the running server: no change while it runs what KORVA.ini says, and the
// variables it no longer has are not applicable; when the file was changed under the running
// server the file's values stay and a restart is asked for, after which a second Tune finds
// nothing.
TEST_P(MySQLTab, TuneReadsTheRunningServer) {
    configure();
    std::string estimate;
    ASSERT_EQ(m_run->mysql(
                  "-N -e \"SELECT ( @@key_buffer_size + @@query_cache_size + @@tmp_table_size + "
                  "@@max_heap_table_size + @@bulk_insert_buffer_size + (@@max_connections - 1) * ( "
                  "@@read_buffer_size + @@read_rnd_buffer_size + @@sort_buffer_size + @@join_buffer_size + "
                  "@@binlog_cache_size + @@thread_stack ) ) / 1073741824;\"",
                  &estimate),
              0);
    const std::string memory =
        "Maximum memory MySQL may use: " + std::to_string(std::llround(std::stod(estimate) * 1024.0)) +
        " MB.";
    // The short option file sets none of the compared variables: nothing can differ.
    const bool shortFile = GetParam() == std::string("win2000-32");
    const std::string first = suite("click cmdTuneMySQL\n");
    EXPECT_THAT(
        first,
        HasSubstr(std::string(shortFile ? "\"MySQL has been checked for KORVA. No change is needed. On "
                                          "this version of Windows KORVA.ini is the short option "
                                          "file, which sets no sizes to tune.\\r\\n"
                                        : "\"MySQL has been tuned for KORVA. No change is needed.\\r\\n") +
                  memory + "\\r\\nNot applicable to this server: have_innodb" +
                  (shortFile ? "" : ", engine_condition_pushdown") + ".\""))
        << first;

    const fs::path ini = m_run->folder() / "drives/C/MySQL/KORVA.ini";
    if (!shortFile) {
        std::string text = readHostFile(ini);
        const auto at = text.find("\r\nkey_buffer_size=410M\r\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 26, "\r\nkey_buffer_size=300M\r\n");
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
        m_run->setAvailableMemory(1024);
        const std::string second = suite("click cmdTuneMySQL\n");
        EXPECT_THAT(second,
                    HasSubstr("KORVA.ini already holds the settings recommended for KORVA and has not "
                              "been changed.\\r\\nMySQL runs with other values than KORVA.ini holds "
                              "for: key_buffer_size."))
            << second;
        EXPECT_EQ(readHostFile(ini), text);
    }
    std::string out;
    EXPECT_EQ(m_run->net("stop MySQL", &out), 0) << out;
    EXPECT_EQ(m_run->net("start MySQL", &out), 0) << out << m_run->readData("data/mysqld.err");
    EXPECT_THAT(suite("click cmdTuneMySQL\n"), HasSubstr("No change is needed."));
}

// 4. Configure again on a running server that no longer passes the test (the anonymous
// account lost its rights): it is stopped, its data folder set aside, a fresh one installed.
TEST_P(MySQLTab, ConfigureAgainReplacesARunningServer) {
    configure();
    ASSERT_EQ(
        m_run->mysql("-u root -e \"create database before_again; revoke all privileges, grant option from "
                     "''@'localhost';\""),
        0);
    ASSERT_TRUE(serverRuns());
    configure();
    std::string databases;
    EXPECT_EQ(m_run->mysql("-u root -e \"show databases;\"", &databases), 0);
    EXPECT_THAT(databases, Not(HasSubstr("before_again")));
    bool backedUp = false;
    for (const auto& e : fs::directory_iterator(m_run->folder() / "drives/C/MySQL"))
        backedUp = backedUp ||
                   (e.path().filename() != "data" && e.path().filename().string().rfind("data", 0) == 0 &&
                    fs::exists(e.path() / "before_again"));
    EXPECT_TRUE(backedUp) << "the old data folder is kept as data<time stamp>";
}

// 5. The machine's stop ends its server; another machine's server runs on beside it.
TEST_P(MySQLTab, StopMachineEndsTheServerBesideAnotherMachine) {
    configure();
    ServerRun other("win7-64", testName() + "-other");
    ASSERT_TRUE(other.ready()) << other.setupLog();
    EXPECT_EQ(other.suite(kStart + "click cmdConfigureStartMySQL\n"), 0) << other.stderrText();
    ASSERT_TRUE(other.awaitScripts());
    EXPECT_EQ(other.suite(kStart + "click cmdTestMySQL\n"), 0) << other.stderrText();
    EXPECT_THAT(other.transcript(), HasSubstr(kPassed));
    ASSERT_TRUE(serverRuns());

    // The stop program of this build, whatever its folder's name.
    const std::string cmd = "KORVA_BUILD='" + fs::path(KORVA_BIN_DIR).parent_path().string() +
                            "' bash '" KORVA_SOURCE_DIR "/examples/stop-machine' '" +
                            m_run->folder().string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(serverRuns());
    EXPECT_FALSE(fs::exists(m_run->folder() / "services/MySQL.pid"));
    EXPECT_EQ(runningProcesses(), "");
    EXPECT_EQ(other.mysql("-e \"select 1;\""), 0) << "the other machine's server still runs";
}

INSTANTIATE_TEST_SUITE_P(Profiles, MySQLTab, ::testing::Values("win7-64", "xp-32", "win2000-32"),
                         [](const auto& profile) {
                             std::string name = profile.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
