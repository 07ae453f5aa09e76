// The real suiterun, run headless on a fresh sample machine with a control file; the
// transcript shows what a user would have seen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SuiterunRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("korva-e2e-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const fs::path build = fs::path(KORVA_BIN_DIR).parent_path();
        const std::string cmd = "KORVA_BUILD='" + build.string() +
                                "' bash '" KORVA_SOURCE_DIR "/examples/new-machine' '" +
                                (m_dir / "machine").string() + "' " + m_machineOptions + " > '" +
                                (m_dir / "new-machine.log").string() + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << read(m_dir / "new-machine.log");
        ASSERT_TRUE(fs::exists(suite())) << "the sample machine has no suiterun.exe";
    }
    void TearDown() override {
        // Nothing the run started outlives its machine: scripts, their programs, services.
        const std::string stop = "KORVA_BUILD='" + fs::path(KORVA_BIN_DIR).parent_path().string() +
                                 "' bash '" KORVA_SOURCE_DIR "/examples/stop-machine' '" +
                                 (m_dir / "machine").string() + "' > /dev/null";
        EXPECT_EQ(std::system(stop.c_str()), 0);
        fs::remove_all(m_dir);
    }

    fs::path suite() const { return m_dir / "machine/drives/D/Support_Files/suiterun.exe"; }

    // Runs the suite with the control lines: success when it ends with status 0, else the
    // status and what it wrote to its error output.
    ::testing::AssertionResult run(const std::string& controlLines, const std::string& arguments = {}) {
        return runProgram(suite(), controlLines, arguments, transcriptPath().string());
    }
    // Runs a program of the machine from the test's folder; the transcript may be named relative to it.
    ::testing::AssertionResult runProgram(const fs::path& program, const std::string& controlLines,
                                          const std::string& arguments, const std::string& transcript) {
        std::ofstream(m_dir / "control.ctl") << controlLines;
        const std::string cmd =
            "cd '" + m_dir.string() + "' && env -u KORVA_MACHINE KORVA_UI=headless KORVA_CONTROL='" +
            (m_dir / "control.ctl").string() + "' KORVA_TRANSCRIPT='" + transcript + "' timeout 60 '" +
            program.string() + "' " + arguments + " > '" + (m_dir / "stderr.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << program.filename() << " ended with status "
                                             << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ":\n"
                                             << read(m_dir / "stderr.txt");
    }

    // MySQL 5.1 installed and registered with its data folder C:\MySQL, its programs still
    // placeholders; the machine's command interpreter is a host script that answers the test
    // script as a running or a stopped server would.
    void installMySQL51(bool running) {
        installMySQL51Files();
        const fs::path machine = m_dir / "machine";
        const fs::path shell = m_dir / "cmd.sh";
        std::ofstream(shell)
            << "#!/bin/sh\n"
               "echo \"$1\" >> '"
            << (m_dir / "scripts.log").string()
            << "'\n"
               "case \"$1\" in *x_TestMySQL.bat)\n"
            << (running ? "  printf 'Database\\r\\ninformation_schema\\r\\nmysql\\r\\ntest\\r\\n'"
                        : "  printf ''")
            << " > \"$(dirname \"$1\")/xtestMySQL.txt\" ;;\nesac\n";
        fs::permissions(shell, fs::perms::owner_all);
        std::ofstream(machine / "machine.ini", std::ios::app) << ".bat=" << shell.string() << " %1\n";
    }

    void installMySQL51Files() {
        const fs::path machine = m_dir / "machine";
        const fs::path mysql = machine / "drives/C/Program Files/MySQL/MySQL Server 5.1";
        fs::create_directories(mysql / "bin");
        fs::create_directories(machine / "drives/C/MySQL");
        for (const char* exe : {"mysql.exe", "mysqld.exe", "mysqladmin.exe"})
            std::ofstream(mysql / "bin" / exe) << "";
        std::ofstream(machine / "registry.reg", std::ios::app)
            << "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1]\r\n"
               "\"Location\"=\"C:\\\\Program Files\\\\MySQL\\\\MySQL Server 5.1\\\\\"\r\n"
               "\"Version\"=\"5.1.32\"\r\n\"DataLocation\"=\"C:\\\\MySQL\"\r\n";
    }
    // A fresh machine made with new-machine's options (--unregistered).
    void remakeMachine(const std::string& options) {
        TearDown();
        m_machineOptions = options;
        SetUp();
    }
    fs::path drive(const std::string& path) const { return m_dir / "machine/drives" / path; }
    // The console file of the machine's nth script start (1, 2, ...) of that file name.
    std::string console(const std::string& file) const {
        for (const auto& e : fs::directory_iterator(m_dir / "machine/consoles"))
            if (e.path().filename().string().substr(5) == file + ".txt")
                return read(e.path());
        return "(no console for " + file + ")";
    }

    fs::path transcriptPath() const { return m_dir / "transcript.txt"; }
    std::vector<std::string> transcript() const {
        std::vector<std::string> lines;
        std::istringstream in(read(transcriptPath()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Waits until the transcript holds n "end" lines (a restarted suite writes its own).
    bool waitForEnds(int n) const {
        for (int i = 0; i < 300; ++i) {
            int ends = 0;
            for (const auto& line : transcript())
                ends += line == "end";
            if (ends >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The position of the first line at or after `from` that starts with prefix, or -1.
    static int find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0)
                return i;
        return -1;
    }

    fs::path m_dir;
    std::string m_machineOptions;
};

const char* const kNoUacDocument =
    "answer No \"Would you like to view information on how to turn off UAC?\"\n";

TEST_F(SuiterunRun, OrdinaryStartShowsSplashAnnouncementThenSystemInformation) {
    ASSERT_TRUE(run(std::string(kNoUacDocument) + "key\ntick TimerMsg 31\ndump SSTabMain\n"));
    const auto lines = transcript();
    const int splash = find(lines, "show frmSplash");
    const int announcement = find(lines, "show frmMsg", splash);
    const int closed = find(lines, "unload frmMsg", announcement);
    const int uac = find(lines, "box question YesNo", closed);
    const int window = find(lines, "show AutoLoad", closed);
    const int tab = find(lines, "control AutoLoad.SSTabMain", window);
    ASSERT_GE(splash, 0) << read(transcriptPath());
    ASSERT_GT(announcement, splash) << read(transcriptPath());
    ASSERT_GT(closed, announcement) << read(transcriptPath());
    ASSERT_GT(uac, closed) << read(transcriptPath());
    ASSERT_GT(window, closed) << read(transcriptPath());
    ASSERT_GT(tab, window) << read(transcriptPath());
    EXPECT_NE(lines[static_cast<std::size_t>(tab)].find(" tab=0"), std::string::npos)
        << lines[static_cast<std::size_t>(tab)];
    EXPECT_EQ(lines.back(), "end") << read(transcriptPath());
}

TEST_F(SuiterunRun, AnnouncementClosesAtTheTickAfterContinue) {
    // Thirty ticks are not enough: the next line still finds the announcement active.
    ASSERT_TRUE(run(std::string(kNoUacDocument) + "key\ntick TimerMsg 30\nclick cmdExit\ntick TimerMsg 1\n"
                                                  "dump SSTabMain\n"));
    const auto lines = transcript();
    EXPECT_GE(find(lines, "unload frmMsg"), 0) << read(transcriptPath());
    EXPECT_GE(find(lines, "control AutoLoad.SSTabMain"), 0) << read(transcriptPath());
}

TEST_F(SuiterunRun, TitleBarCloseAfterMySQLSetupRestartsOnTab3) {
    // The package's install is not what this run shows: it is started and does nothing.
    std::ofstream(m_dir / "machine/machine.ini", std::ios::app) << ".msi=/bin/true %1\n";
    ASSERT_TRUE(
        run(std::string(kNoUacDocument) + "click cmdExecuteInstallMySQL\nclose\ndump SSTabMain\n", "3"));
    ASSERT_TRUE(waitForEnds(2)) << read(transcriptPath());
    const auto lines = transcript();
    const int installer = find(lines, "start \"D:\\MySQL5132\\mysql-5.1.32-win32.msi\"");
    const int restart = find(lines, "start \"D:\\Support_Files\\suiterun.exe\" \"3\" -> 0", installer);
    ASSERT_GE(installer, 0) << read(transcriptPath());
    ASSERT_GT(restart, installer) << read(transcriptPath());
    // The new process continues with the line not yet used, on the MySQL tab.
    const int window = find(lines, "show AutoLoad", restart);
    const int tab = find(lines, "control AutoLoad.SSTabMain", window);
    ASSERT_GT(tab, window) << read(transcriptPath());
    EXPECT_NE(lines[static_cast<std::size_t>(tab)].find(" tab=3"), std::string::npos)
        << lines[static_cast<std::size_t>(tab)];
}

TEST_F(SuiterunRun, ExitSuiteAfterMySQLSetupDoesNotRestart) {
    ASSERT_TRUE(run(std::string(kNoUacDocument) + "click cmdExecuteInstallMySQL\nclick cmdClose\n", "3"));
    const auto lines = transcript();
    EXPECT_GE(find(lines, "start \"D:\\MySQL5132\\mysql-5.1.32-win32.msi\""), 0) << read(transcriptPath());
    EXPECT_EQ(find(lines, "start \"D:\\Support_Files\\suiterun.exe\""), -1) << read(transcriptPath());
    EXPECT_EQ(lines.back(), "end") << read(transcriptPath());
}

// The test runs its script and judges the server only by what that run wrote.
TEST_F(SuiterunRun, TestMySQLTellsARunningFromAStoppedServer) {
    struct Case {
        bool running;
        const char* box;
    };
    const Case cases[] = {
        {true, "box information OK \"suiterun\" \"MySQL has been installed on your machine.\" -> OK"},
        {false,
         "box exclamation OK \"suiterun\" \"MySQL is either not installed or not configured correctly.\\r\\n"
         "information_schema: not found.; mysql: not found.; test: not found.\" -> OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running ? "running" : "stopped");
        TearDown();
        SetUp();
        installMySQL51(c.running);
        ASSERT_TRUE(run(std::string(kNoUacDocument) +
                            "answer No \"desktop icon\"\nclick cmdTestMySQL\nclick cmdClose\n",
                        "3"));
        const auto lines = transcript();
        const int window = find(lines, "show AutoLoad");
        const int test =
            find(lines, "start \"C:\\Program Files\\MySQL\\MySQL Server 5.1\\x_TestMySQL.bat\"", window);
        ASSERT_GT(test, window) << read(transcriptPath());
        EXPECT_EQ(find(lines, c.box, test), test + 1) << read(transcriptPath());
        EXPECT_EQ(find(lines, "box question YesNo \"suiterun\" \"Would you like to create a desktop icon") >=
                      0,
                  c.running)
            << read(transcriptPath());
        EXPECT_EQ(lines.back(), "end") << read(transcriptPath());
    }
}

// Configure on a stopped server starts the control script and sets the restart code: closing
// by the title bar restarts the suite on the MySQL tab.
TEST_F(SuiterunRun, ConfigureStartsTheControlScriptAndTheCloseRestarts) {
    installMySQL51(false);
    ASSERT_TRUE(
        run(std::string(kNoUacDocument) + "click cmdConfigureStartMySQL\nclose\ndump SSTabMain\n", "3"));
    ASSERT_TRUE(waitForEnds(2)) << read(transcriptPath());
    const auto lines = transcript();
    const int control =
        find(lines, "start \"C:\\Program Files\\MySQL\\MySQL Server 5.1\\x_ControlFile.bat\" \"\" -> 0");
    const int ended = find(lines, "box information OK \"suiterun\" \"MySQL configuration ended.", control);
    const int restart = find(lines, "start \"D:\\Support_Files\\suiterun.exe\" \"3\" -> 0", ended);
    ASSERT_GE(control, 0) << read(transcriptPath());
    ASSERT_GT(ended, control) << read(transcriptPath());
    ASSERT_GT(restart, ended) << read(transcriptPath());
    const int tab = find(lines, "control AutoLoad.SSTabMain", restart);
    ASSERT_GT(tab, restart) << read(transcriptPath());
    EXPECT_NE(lines[static_cast<std::size_t>(tab)].find(" tab=3"), std::string::npos)
        << lines[static_cast<std::size_t>(tab)];
    const std::string option = read(m_dir / "machine/drives/C/MySQL/KORVA.ini");
    EXPECT_NE(option.find("port=3306\r\n"), std::string::npos) << option;
}

// Setup, run from the administrator's folder with a transcript named relative to it, starts
// the suite in the distribution, which must still append to that same transcript.
TEST_F(SuiterunRun, SetupNoStartsTheSuiteIntoTheSameTranscript) {
    ASSERT_TRUE(runProgram(m_dir / "machine/drives/D/Setup.exe",
                           "answer No \"requires that a KORVA library\"\n" + std::string(kNoUacDocument) +
                               "key\ntick TimerMsg 31\ndump lblWindowsVersion\n",
                           "", "transcript.txt"));
    ASSERT_TRUE(waitForEnds(2)) << read(transcriptPath());
    const auto lines = transcript();
    const int question =
        find(lines, "box question YesNo \"Registering libraries for KORVA Installation Suite\"");
    const int suite = find(lines, "start \"D:\\Support_Files\\suiterun.exe\" \"\" -> 0", question);
    ASSERT_GE(question, 0) << read(transcriptPath());
    ASSERT_GT(suite, question) << read(transcriptPath());
    // No writes and starts nothing else. Setup writes its start line once the start returned,
    // so the suite's first lines may come before it.
    EXPECT_EQ(find(lines, "start "), suite) << read(transcriptPath());
    EXPECT_EQ(find(lines, "start ", suite + 1), -1) << read(transcriptPath());
    EXPECT_GE(find(lines, "control AutoLoad.lblWindowsVersion caption=\"Windows 7 64 Bit, version: 6.1.2\"",
                   question),
              0)
        << read(transcriptPath());
}

// An application folder the quick search cannot reach: Refresh offers the thorough search,
// which finds it from a typed folder and makes it the application folder of the suite.
TEST_F(SuiterunRun, RefreshFindsTheApplicationByTheThoroughSearch) {
    const fs::path app = m_dir / "machine/drives/C/Apps/KORVA20100826";
    fs::create_directories(app / "gov/telma/vask/korva/master/gui");
    fs::create_directories(app / "ant/bin");
    std::ofstream(app / "setenv.bat") << "@echo off\r\nset ANT_HOME=C:\\Apps\\KORVA20100826\\Ant\r\n";
    std::ofstream(app / "gov/telma/vask/korva/master/gui/KORVAWindow.java")
        << "    static final String KORVA_RELEASE_DATE = \"2010/08/26\";\r\n";
    std::ofstream(app / "ant/bin/ant.bat") << "@echo off\r\n";
    std::ofstream(app / "KORVAMaster.bat") << "@echo off\r\n";
    ASSERT_TRUE(run(std::string(kNoUacDocument) +
                        "answer Yes \"more thorough seach\"\nclick cmdFresh\ntype txtDirectory \"C:\\Apps\"\n"
                        "click cmdStartSearch\nclick cmdExit\ndump lblKORVAdirectory\ndump txtKORVAAppDir\n",
                    "3"));
    const auto lines = transcript();
    const int form = find(lines, "show frmSelectKORVADirectory");
    const int found =
        find(lines, "box information OK \"suiterun\" \"KORVA was found at C:\\Apps\\KORVA20100826\"", form);
    ASSERT_GE(form, 0) << read(transcriptPath());
    ASSERT_GT(found, form) << read(transcriptPath());
    EXPECT_GT(find(lines, "control AutoLoad.lblKORVAdirectory caption=\"C:\\Apps\\KORVA20100826\"", found),
              found)
        << read(transcriptPath());
    EXPECT_GT(find(lines, "control AutoLoad.txtKORVAAppDir text=\"C:\\Apps\\KORVA20100826\"", found), found)
        << read(transcriptPath());
}

// The walk that the run command shows on a machine without a display: Setup, then the suite,
// both ending normally, with the actions it runs visible in the transcript.
TEST_F(SuiterunRun, TheShippedWalkRunsToItsEnd) {
    std::ifstream in(KORVA_SOURCE_DIR "/examples/walk.ctl");
    std::stringstream walk;
    walk << in.rdbuf();
    ASSERT_TRUE(runProgram(m_dir / "machine/drives/D/Setup.exe", walk.str(), "", transcriptPath().string()));
    ASSERT_TRUE(waitForEnds(2)) << read(transcriptPath());
    const auto lines = transcript();
    EXPECT_EQ(find(lines, "exit "), -1) << read(transcriptPath());
    EXPECT_GE(find(lines, "start \"D:\\readme\\InstallJava.pdf\" \"\" -> 0"), 0) << read(transcriptPath());
    EXPECT_GE(
        find(lines, "box information OK \"suiterun\" \"Warning: MySQL 5.1 was not found on this machine.\""),
        0)
        << read(transcriptPath());
    EXPECT_EQ(lines.back(), "end") << read(transcriptPath());
}

// What the machine's own interpreter carries out: the scripts the suite and Setup write run.

// Setup answered Yes on an unregistered machine: its script copies the library and registers
// it, so the suite it starts makes the library's object (no error 429) once the script is done.
TEST_F(SuiterunRun, SetupYesRegistersTheLibraryThroughItsScript) {
    remakeMachine("--unregistered");
    ASSERT_FALSE(fs::exists(drive("C/Windows/system32/KORVALib.dll")));
    ASSERT_TRUE(runProgram(m_dir / "machine/drives/D/Setup.exe",
                           "answer Yes \"requires that a KORVA library\"\n" + std::string(kNoUacDocument) +
                               "wait\nkey\ntick TimerMsg 31\ndump lblWindowsVersion\n",
                           "", transcriptPath().string()));
    ASSERT_TRUE(waitForEnds(2)) << read(transcriptPath());
    const auto lines = transcript();
    const int script = find(lines, "start \"C:\\Windows\\RegisterOCX.bat\" \"\" -> 0");
    const int suite = find(lines, "start \"D:\\Support_Files\\suiterun.exe\" \"\" -> 0", script);
    ASSERT_GE(script, 0) << read(transcriptPath());
    ASSERT_GT(suite, script) << read(transcriptPath());
    EXPECT_GT(find(lines, "ended \"C:\\Windows\\RegisterOCX.bat\" -> 0"), script) << read(transcriptPath());
    EXPECT_GT(
        find(lines, "control AutoLoad.lblWindowsVersion caption=\"Windows 7 64 Bit, version: 6.1.2\"", suite),
        suite)
        << read(transcriptPath());
    EXPECT_EQ(read(transcriptPath()).find("can't create object"), std::string::npos)
        << read(transcriptPath());
    EXPECT_TRUE(fs::exists(drive("C/Windows/system32/KORVALib.dll")));
    EXPECT_TRUE(fs::exists(drive("C/Windows/system32/TABCTL32.ocx")));
    EXPECT_NE(read(m_dir / "machine/registry.reg").find("KORVALib.clsKORVALib"), std::string::npos);
    EXPECT_EQ(
        console("RegisterOCX.bat"),
        "        1 file(s) copied.\r\n        1 file(s) copied.\r\n"
        "Registering Microsoft Tab control, which is required by KORVA Installation Suite. please wait...\r\n"
        "Registering KORVA library, which is required by KORVA Installation Suite. please wait...\r\n");
}

// Configure: the control script calls the three scripts; the data folder goes to its backup,
// the new folders and the option file are there; the server's programs are placeholders here
// and fail as such in the console, so net.exe finds no MySQL service to start.
TEST_F(SuiterunRun, ConfigureCarriesOutTheControlScript) {
    installMySQL51Files();
    fs::create_directories(drive("C/MySQL/data/mysql"));
    std::ofstream(drive("C/MySQL/data/mysql/user.MYD")) << "old";
    ASSERT_TRUE(run(std::string(kNoUacDocument) + "click cmdConfigureStartMySQL\nwait\n", "3"));
    const auto lines = transcript();
    const int control =
        find(lines, "start \"C:\\Program Files\\MySQL\\MySQL Server 5.1\\x_ControlFile.bat\" \"\" -> 0");
    ASSERT_GE(control, 0) << read(transcriptPath());
    EXPECT_GT(
        find(lines, "ended \"C:\\Program Files\\MySQL\\MySQL Server 5.1\\x_ControlFile.bat\" -> ", control),
        control)
        << read(transcriptPath());
    std::vector<fs::path> backups;
    for (const auto& e : fs::directory_iterator(drive("C/MySQL")))
        if (e.path().filename().string().starts_with("data2"))
            backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(read(backups[0] / "mysql/user.MYD"), "old");
    for (const char* folder : {"C/MySQL/data/mysql", "C/MySQL/data/test", "C/MySQL/temp"})
        EXPECT_TRUE(fs::is_directory(drive(folder))) << folder;
    EXPECT_FALSE(fs::exists(drive("C/MySQL/data/mysql/user.MYD")));
    const std::string option = read(drive("C/MySQL/KORVA.ini"));
    EXPECT_NE(option.find("port=3306\r\n"), std::string::npos) << option;
    EXPECT_EQ(option, read(drive("C/Program Files/MySQL/MySQL Server 5.1/KORVA.ini")));
    const std::string text = console("x_ControlFile.bat");
    for (const char* missing : {"The service name is invalid.",
                                "MySQL Server 5.1\\bin\\mysqld.exe is not a valid Win32 application.",
                                "MySQL Server 5.1\\bin\\mysql.exe is not a valid Win32 application."})
        EXPECT_NE(text.find(missing), std::string::npos) << missing << "\n" << text;
}

// Exit: the clean-up script deletes the temporary files up to and including itself, and none
// of its lines after that runs.
TEST_F(SuiterunRun, ExitCleansUpAndTheCleanUpStopsAfterDeletingItself) {
    installMySQL51Files();
    const fs::path mysql = drive("C/Program Files/MySQL/MySQL Server 5.1");
    for (const fs::path& p : {mysql / "x_old.bat", mysql / "x_grant.sql", mysql / "MDMySQL.bat",
                              drive("C/MySQL/xtestMySQL.txt"), drive("C/MySQL/MyVariables.txt")})
        std::ofstream(p) << "temporary";
    ASSERT_TRUE(run(std::string(kNoUacDocument) + "click cmdClose\n", "3"));
    const auto lines = transcript();
    const int cleanup =
        find(lines, "start \"C:\\Program Files\\MySQL\\MySQL Server 5.1\\x_cleanup.bat\" \"\" -> 0");
    ASSERT_GE(cleanup, 0) << read(transcriptPath());
    EXPECT_GT(find(lines, "ended \"C:\\Program Files\\MySQL\\MySQL Server 5.1\\x_cleanup.bat\" -> ", cleanup),
              cleanup)
        << read(transcriptPath());
    EXPECT_EQ(lines.back(), "end") << read(transcriptPath());
    for (const fs::path& gone :
         {mysql / "x_old.bat", mysql / "x_grant.sql", mysql / "x_cleanup.bat", mysql / "x_TestMySQL.bat",
          drive("C/MySQL/xtestMySQL.txt"), drive("C/MySQL/MyVariables.txt")})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_TRUE(fs::exists(mysql / "MDMySQL.bat")); // its line comes after the script's own deletion
    EXPECT_EQ(console("x_cleanup.bat"), "The batch file cannot be found.\r\n");
}

} // namespace

// A package the suite starts gets the run's answer rules; a box of it that none covers ends
// the run as a box of the suite would. The driver is installed first, so that its package asks.
TEST_F(SuiterunRun, StartedPackageIsAnsweredByTheRunAndUnansweredFailsIt) {
    const std::string msiexec = (m_dir / "machine/drives/C/Windows/system32/msiexec.exe").string();
    ASSERT_EQ(std::system(("cd '" + drive("D").string() + "' && KORVA_MACHINE='" +
                           (m_dir / "machine").string() + "' KORVA_UI=headless '" + msiexec +
                           "' /i 'ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi' /qn")
                              .c_str()),
              0);
    const std::string clicks = "key\ntick TimerMsg 31\ntab 6\nclick cmdInstallODBC\nwait\n";
    ASSERT_TRUE(run(std::string(kNoUacDocument) + "answer Cancel \"is already installed\"\n" + clicks));
    auto lines = transcript();
    const int box = find(lines, "box question YesNoCancel \"MySQL Connector/ODBC 3.51\"");
    ASSERT_GE(box, 0) << read(transcriptPath());
    EXPECT_NE(lines[static_cast<std::size_t>(box)].find("-> Cancel"), std::string::npos);
    EXPECT_GE(find(lines, "ended \"D:\\ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi\" -> 1602"), 0)
        << read(transcriptPath());
    EXPECT_EQ(lines.back(), "end");

    fs::remove(transcriptPath());
    EXPECT_FALSE(run(std::string(kNoUacDocument) + clicks));
    lines = transcript();
    EXPECT_GE(find(lines, "box question YesNoCancel \"MySQL Connector/ODBC 3.51\""), 0)
        << read(transcriptPath());
    EXPECT_GE(find(lines, "error the installer of \"D:\\ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi\""),
              0)
        << read(transcriptPath());
    EXPECT_EQ(lines.back(), "exit 3");
}
