// Start-up: the run mode picks the first form and the start tab; the home directory.
#include "tests/suite/SuiteFixture.h"

#include "suite/shell/Main.h"

#include <algorithm>
#include <fstream>

using namespace korva;
using namespace korva::testing;

namespace {

MachineBuilder distribution() {
    return MachineBuilder().win7x64().dir("D:\\readme").program("D:\\Support_Files\\suiterun.exe");
}

bool shown(const SuiteBed& bed, const std::string& form) {
    const auto log = bed.ui.log();
    return std::find(log.begin(), log.end(), "show " + form) != log.end();
}

struct RunModeCase {
    const char* commandLine;
    int startTab;
    bool splash;
};

class RunMode : public ::testing::TestWithParam<RunModeCase> {};

} // namespace

TEST_P(RunMode, SelectsTheFirstFormAndTheStartTab) {
    const RunModeCase& c = GetParam();
    SuiteBed bed(distribution());
    bed.suite.gStartTab = -1;
    Main(bed.suite, c.commandLine);
    EXPECT_EQ(bed.suite.gStartTab, c.startTab);
    EXPECT_EQ(shown(bed, "frmSplash"), c.splash);
    EXPECT_EQ(shown(bed, "AutoLoad"), !c.splash);
    for (const auto& box : bed.ui.boxes())
        EXPECT_EQ(box.text.find("in Main of module"), std::string::npos) << box.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunMode,
    ::testing::Values(RunModeCase{"", 0, true}, RunModeCase{"0", 0, true}, RunModeCase{"abc", 0, true},
                      RunModeCase{"1", 0, true}, RunModeCase{"2", 0, true}, RunModeCase{"99", 0, true},
                      RunModeCase{"-3", 0, true}, RunModeCase{"3", 3, false}, RunModeCase{" 3.9 ", 3, false},
                      RunModeCase{"11.5", 1, false}, RunModeCase{"12", 2, false}, RunModeCase{"14", 4, false},
                      RunModeCase{"15", 5, false}, RunModeCase{"16", 6, false}, RunModeCase{"17", 7, false}));

TEST(Main, OutOfRangeRunModeIsReportedAndShowsNoWindow) {
    SuiteBed bed(distribution());
    Main(bed.suite, "40000");
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text, "Error: Overflow in Main of module - Utility.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    EXPECT_TRUE(bed.ui.log().empty());
}

TEST(GetHomeDir, FindsTheDistributionOrSaysStop) {
    struct Case {
        MachineBuilder machine;
        std::string home;
    };
    Case cases[] = {
        {MachineBuilder().win7x64().program("D:\\Support_Files\\suiterun.exe"), "D:"},
        {MachineBuilder().win7x64().program("C:\\Dist 2010\\Support_Files\\suiterun.exe"), "C:\\Dist 2010"},
        {MachineBuilder().win7x64().dir("C:\\Dist\\Support_Files").program("C:\\Dist\\suiterun.exe"),
         "C:\\Dist"},
        // The search for the folder name is case-sensitive.
        {MachineBuilder()
             .win7x64()
             .dir("C:\\Dist\\support_files")
             .program("C:\\Dist\\support_files\\suiterun.exe"),
         "Stop"},
        {MachineBuilder().win7x64().dir("C:\\Elsewhere").program("C:\\Elsewhere\\suiterun.exe"), "Stop"},
    };
    for (Case& c : cases) {
        SuiteBed bed(c.machine);
        EXPECT_EQ(getHomeDir(bed.suite), c.home) << bed.machine().programPath();
        EXPECT_TRUE(bed.ui.boxes().empty());
    }
}

// A damaged registry file is said once, by its name, and no window opens on it.
TEST(Main, AnUnreadableRegistryIsSaidOnce) {
    SuiteBed bed(distribution());
    std::ofstream(bed.test().folder() / "registry.reg", std::ios::binary | std::ios::trunc)
        << "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\nrubbish\r\n";
    Main(bed.suite, "");
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"Error: The registry of this machine cannot be read: "
                                       "registry.reg:3: expected a key or a value\r\nThe suite "
                                       "cannot tell what is installed and does not start."});
    EXPECT_TRUE(bed.ui.log().empty());
}
