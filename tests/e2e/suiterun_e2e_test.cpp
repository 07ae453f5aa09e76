// The real suiterun, run headless on a fresh sample machine with a control file; the
// transcript shows what a user would have seen.
#include <gtest/gtest.h>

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
        const std::string cmd =
            "KORVA_BUILD='" + build.string() + "' bash '" KORVA_SOURCE_DIR "/examples/new-machine' '" +
            (m_dir / "machine").string() + "' > '" + (m_dir / "new-machine.log").string() + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << read(m_dir / "new-machine.log");
        ASSERT_TRUE(fs::exists(suite())) << "the sample machine has no suiterun.exe";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path suite() const { return m_dir / "machine/drives/D/Support_Files/suiterun.exe"; }

    // Runs the suite with the control lines and returns its exit status.
    int run(const std::string& controlLines, const std::string& arguments = {}) {
        std::ofstream(m_dir / "control.ctl") << controlLines;
        const std::string cmd = "cd '" + m_dir.string() +
                                "' && env -u KORVA_MACHINE KORVA_UI=headless KORVA_CONTROL='" +
                                (m_dir / "control.ctl").string() + "' KORVA_TRANSCRIPT='" +
                                transcriptPath().string() + "' timeout 60 '" + suite().string() + "' " +
                                arguments + " > '" + (m_dir / "stderr.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
};

const char* const kNoUacDocument =
    "answer No \"Would you like to view information on how to turn off UAC?\"\n";

TEST_F(SuiterunRun, OrdinaryStartShowsSplashAnnouncementThenSystemInformation) {
    ASSERT_EQ(run(std::string(kNoUacDocument) + "key\ntick TimerMsg 31\ndump SSTabMain\n"), 0)
        << read(m_dir / "stderr.txt");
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
    ASSERT_EQ(run(std::string(kNoUacDocument) + "key\ntick TimerMsg 30\nclick cmdExit\ntick TimerMsg 1\n"
                                                "dump SSTabMain\n"),
              0)
        << read(m_dir / "stderr.txt");
    const auto lines = transcript();
    EXPECT_GE(find(lines, "unload frmMsg"), 0) << read(transcriptPath());
    EXPECT_GE(find(lines, "control AutoLoad.SSTabMain"), 0) << read(transcriptPath());
}

TEST_F(SuiterunRun, TitleBarCloseAfterMySQLSetupRestartsOnTab3) {
    ASSERT_EQ(run(std::string(kNoUacDocument) + "click cmdExecuteInstallMySQL\nclose\ndump SSTabMain\n", "3"),
              0)
        << read(m_dir / "stderr.txt");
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
    ASSERT_EQ(run(std::string(kNoUacDocument) + "click cmdExecuteInstallMySQL\nclick cmdClose\n", "3"), 0)
        << read(m_dir / "stderr.txt");
    const auto lines = transcript();
    EXPECT_GE(find(lines, "start \"D:\\MySQL5132\\mysql-5.1.32-win32.msi\""), 0) << read(transcriptPath());
    EXPECT_EQ(find(lines, "start \"D:\\Support_Files\\suiterun.exe\""), -1) << read(transcriptPath());
    EXPECT_EQ(lines.back(), "end") << read(transcriptPath());
}

} // namespace
