// The main window's end: clean-up script, self-restart, "Exit Suite" and the title-bar close.
#include "AutoLoadFixture.h"

#include "suite/shell/Main.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva::testing {
namespace {

const char* const kRestartNotice =
    "The Suite program needs to restart itself in order to update Windows registry";
const char* const kMySQLDir = "C:\\Program Files\\MySQL\\MySQL Server 5.1";

class AutoLoadUnload : public AutoLoadFixture {
protected:
    bool restartNoticeShown() const {
        for (const auto& box : ui.boxes())
            if (box.text.rfind(kRestartNotice, 0) == 0)
                return true;
        return false;
    }
    bool restarted() const { return started("D:\\Support_Files\\suiterun.exe", "3"); }
};

TEST_F(AutoLoadUnload, ExitSuiteNeverRestarts) {
    make();
    showMainWindow();
    s().gRestartCode = 1; // a MySQL install was started
    ctl("cmdClose").click();
    EXPECT_FALSE(restartNoticeShown());
    EXPECT_FALSE(restarted());
    EXPECT_EQ(s().gRestartCode, 0);
    EXPECT_TRUE(ui.ended());
}

class AutoLoadRestart : public AutoLoadUnload, public ::testing::WithParamInterface<int> {};

TEST_P(AutoLoadRestart, TitleBarCloseRestartsOnTheMySQLTab) {
    make();
    showMainWindow();
    s().gRestartCode = GetParam();
    ui.closeForm(autoLoad());
    EXPECT_TRUE(restartNoticeShown());
    ASSERT_TRUE(restarted());
    EXPECT_EQ(starts.back().file, "D:\\Support_Files\\suiterun.exe");
    EXPECT_TRUE(ui.ended());
    EXPECT_FALSE(ctl("Timer1").enabled());
}

INSTANTIATE_TEST_SUITE_P(Codes, AutoLoadRestart, ::testing::Values(1, 2));

TEST_F(AutoLoadUnload, TitleBarCloseWithoutRestartCodeJustEnds) {
    make();
    showMainWindow();
    ui.closeForm(autoLoad());
    EXPECT_FALSE(restartNoticeShown());
    EXPECT_FALSE(restarted());
    EXPECT_TRUE(ui.ended());
}

TEST_F(AutoLoadUnload, RestartThroughAnotherButtonRunsOnce) {
    make();
    showMainWindow();
    s().gRestartCode = 1;
    ctl("cmdUpdateSytem").setEnabled(true);
    ctl("cmdUpdateSytem").click(); // forwards to "Configure", which restarts when the code is set
    int restarts = 0;
    for (const auto& st : starts)
        restarts += st.parameters == "3";
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(ui.ended());
}

TEST_F(AutoLoadUnload, CleanUpWithoutMySQLFolderRunsNothing) {
    make();
    showMainWindow();
    ASSERT_EQ(s().status.strMySQLDirectory, "Unknown");
    EXPECT_FALSE(CleanUp(s()));
    EXPECT_FALSE(started("x_cleanup.bat", ""));
}

TEST_F(AutoLoadUnload, CleanUpWritesAndRunsTheScriptInTheMySQLFolder) {
    MachineBuilder b = sampleMachine();
    b.dir(kMySQLDir);
    make(b);
    showMainWindow();
    fillKORVAInfo(s(), "strMySQLDirectory", kMySQLDir);
    EXPECT_TRUE(CleanUp(s()));
    EXPECT_TRUE(machine().files().exists(std::string(kMySQLDir) + "\\x_cleanup.bat"));
    EXPECT_TRUE(started("x_cleanup.bat", ""));
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().file, std::string(kMySQLDir) + "\\x_cleanup.bat");
}

TEST_F(AutoLoadUnload, ExitSuiteOffersThePendingKORVAConfiguration) {
    make();
    showMainWindow();
    s().bKORVAConfigPending = true;
    ui.answer("KORVA application configuration is needed but has not been completed.", MsgResult::No);
    ctl("cmdClose").click();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back().text,
              "KORVA application configuration is needed but has not been completed.\r\n"
              "Click 'Yes' button to configure KORVA application.");
    EXPECT_EQ(ui.boxes().back().icon, MsgIcon::Question);
    EXPECT_TRUE(ui.ended());
}

} // namespace
} // namespace korva::testing
