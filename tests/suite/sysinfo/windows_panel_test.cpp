// The Windows panel from the library, and the suite's folder test.
#include "tests/suite/SuiteFixture.h"

#include "suite/sysinfo/SystemInformation.h"

using namespace korva;
using namespace korva::testing;

TEST(FillWinSysInfo, FillsTheGlobalsAndThePanel) {
    SuiteBed bed;
    Suite& s = bed.suite;
    EXPECT_TRUE(FillWinSysInfo(s));
    EXPECT_TRUE(bed.ui.boxes().empty());
    EXPECT_EQ(s.gWinMajorVersion, 6);
    EXPECT_EQ(s.gWinMinorVersion, 1);
    EXPECT_EQ(s.gWinVersionCode, 6121);
    EXPECT_EQ(s.gWinExtraInfo, 2);
    EXPECT_EQ(s.gWinDescription, "Windows 7 64 Bit");
    EXPECT_EQ(s.gPathProgramFiles, "C:\\Program Files (x86)");
    EXPECT_EQ(s.gWinUserLocation, "C:\\Users\\Public");
    EXPECT_EQ(bed.caption("lblWindowsVersion"), "Windows 7 64 Bit, version: 6.1.2");
    EXPECT_EQ(bed.caption("lblWindowsdirectory"), "C:\\Windows");
    EXPECT_EQ(bed.caption("lblWindowsSysDir"), "C:\\Windows\\system32");
    EXPECT_EQ(bed.caption("lblCPU"), "586");
    EXPECT_EQ(bed.caption("lblNumberProcessor"), "2");
    EXPECT_EQ(bed.caption("lblTotalMemory"), "4096");
    EXPECT_EQ(bed.caption("lblAvailMemory"), "2048");
}

TEST(FillWinSysInfo, AnUnclassifiedVersionStillFillsThePanel) {
    MachineBuilder b = MachineBuilder().win7x64();
    b.windows(6, 2, 2);
    SuiteBed bed(b);
    EXPECT_TRUE(FillWinSysInfo(bed.suite));
    EXPECT_EQ(bed.caption("lblWindowsVersion"), "Windows version: Unknown , version: 6.2.2");
    EXPECT_EQ(bed.suite.gWinVersionCode, 6220);
    EXPECT_EQ(bed.caption("lblWindowsdirectory"), "C:\\Windows");
    EXPECT_EQ(bed.caption("lblCPU"), "586");
    EXPECT_EQ(bed.caption("lblTotalMemory"), "4096");
}

TEST(FillWinSysInfo, WithoutTheLibraryReportsAndLeavesThePanel) {
    SuiteBed bed(MachineBuilder().win7x64(), /*registerLib=*/false);
    EXPECT_FALSE(FillWinSysInfo(bed.suite));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: ActiveX component can't create object in FillWinSysInfo of module Utility");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    EXPECT_EQ(bed.caption("lblWindowsVersion"), "Unknown");
    EXPECT_EQ(bed.suite.gWinVersionCode, 0);

    bed.ui.clearBoxes();
    Get_Memory(bed.suite);
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: ActiveX component can't create object in Get_Memory of module Utility");
}

TEST(CheckDirectoryExists, TrueOnlyForAReachableFolderAndNeverShowsABox) {
    SuiteBed bed(MachineBuilder()
                     .win7x64()
                     .drive('E', DriveType::CdRom, false)
                     .dir("C:\\MySQL\\data")
                     .file("C:\\MySQL\\my.ini", ""));
    Suite& s = bed.suite;
    const std::pair<const char*, bool> cases[] = {
        {"C:\\MySQL", true},    {"c:\\mysql\\DATA", true}, {"C:\\", true},   {"C:\\MySQL\\my.ini", false},
        {"C:\\Nothing", false}, {"E:\\", false},           {"Q:\\x", false}, {"", false},
    };
    for (const auto& [path, exists] : cases)
        EXPECT_EQ(CheckDirectoryExists(s, path), exists) << path;
    EXPECT_TRUE(bed.ui.boxes().empty());
}
