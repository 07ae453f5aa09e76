// Windows classification by version numbers and characteristic folders, and the system folders.
#include "LibFixture.h"

#include "korva/platform/Machine.h"

#include <fstream>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* PF = "C:\\Program Files";
constexpr const char* PF86 = "C:\\Program Files (x86)";
constexpr const char* DS = "C:\\Documents and Settings";
constexpr const char* UP = "C:\\Users\\Public";

struct VersionCase {
    const char* label;
    std::uint32_t major, minor, platformId;
    std::vector<const char*> folders;
    std::int32_t code;
    const char* description;
    const char* programFiles;
    const char* userLocation;
};

// Names the case in failure messages instead of a byte dump.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.label;
}

class Classification : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Classification, StoresCodeDescriptionAndFolders) {
    const VersionCase& c = GetParam();
    MachineBuilder builder;
    builder.windows(c.major, c.minor, c.platformId);
    for (const char* folder : c.folders)
        builder.dir(folder);
    Lib lib(std::move(builder));
    lib->InitializeWinInfo();
    ASSERT_TRUE(lib->GetWindowsVersion());
    EXPECT_EQ(lib->getWinVersion(), c.code);
    EXPECT_EQ(lib->getWinVerDescription(), c.description);
    EXPECT_EQ(lib->getWinProgramFilesLocation(), c.programFiles);
    EXPECT_EQ(lib->getWinUserLocation(), c.userLocation);
    EXPECT_EQ(lib->getWinMajorVersion(), static_cast<std::int32_t>(c.major));
    EXPECT_EQ(lib->getWinMinorVersion(), static_cast<std::int32_t>(c.minor));
    EXPECT_EQ(lib->getWinExtraInfo(), static_cast<std::int32_t>(c.platformId));
    EXPECT_TRUE(lib.ui().boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Classification,
    ::testing::Values(
        VersionCase{"Win2000", 5, 0, 2, {PF, DS}, 5020, "Windows 2000", PF, DS},
        VersionCase{"Win2000NoDS", 5, 0, 2, {PF}, 5020, "Windows 2000", "", ""},
        VersionCase{"XP", 5, 1, 2, {PF, DS}, 5120, "Windows XP 32 Bit", PF, DS},
        VersionCase{"XPNoDS", 5, 1, 2, {PF}, 5120, "Windows XP 32 Bit", "", ""},
        VersionCase{"XP64", 5, 2, 2, {PF, PF86, UP, DS}, 5221, "Windows XP 64 Bit", PF86, UP},
        VersionCase{"Server2003", 5, 2, 2, {PF, DS}, 5220, "Windows 2003 Server", PF, DS},
        VersionCase{"Family52NoFolders", 5, 2, 2, {}, 5220, "Windows version: Unknown ", "", ""},
        VersionCase{"Vista32", 6, 0, 2, {PF, UP}, 6020, "Vista 32 Bit", PF, UP},
        VersionCase{"Vista64BothFoldersReads32", 6, 0, 2, {PF, PF86, UP}, 6020, "Vista 32 Bit", PF, UP},
        VersionCase{"Vista64", 6, 0, 2, {PF86, UP}, 6021, "Vista 64 Bit/Windows 2008 Server", PF86, UP},
        VersionCase{"Win7x64", 6, 1, 2, {PF, PF86, UP}, 6121, "Windows 7 64 Bit", PF86, UP},
        VersionCase{"Win7x32", 6, 1, 2, {PF, UP}, 6120, "Windows 7, 32 bit OS", PF, UP},
        VersionCase{"Win7NoFoldersKeepsPreset", 6, 1, 2, {}, 6120, "Windows 7 64 Bit", "", ""},
        VersionCase{"Win8NotInTable", 6, 2, 2, {PF, PF86, UP}, 6220, "Windows version: Unknown ", "", ""},
        VersionCase{"NT4", 4, 0, 2, {PF}, 4020, "Windows NT version: ", "", ""},
        VersionCase{"Win95", 4, 0, 1, {}, 4010, "Windows 95 version: ", "", ""},
        VersionCase{"Major4OtherPlatform", 4, 0, 0, {}, 4000, "Windows NT/95 version: ", "", ""},
        VersionCase{"Major3", 3, 10, 2, {}, 4020, "Windows earlier than 95: ", "", ""}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(WindowsInfo, Win7x64MachineAndResetState) {
    Lib lib;
    lib->InitializeWinInfo();
    EXPECT_EQ(lib->getWinVersion(), 0);
    EXPECT_EQ(lib->getWinMajorVersion(), 0);
    EXPECT_EQ(lib->getWinVerDescription(), "Unknown");
    EXPECT_EQ(lib->getWinProgramFilesLocation(), "Unknown");
    EXPECT_EQ(lib->getWinUserLocation(), "Unknown");

    ASSERT_TRUE(lib->GetWindowsVersion());
    EXPECT_EQ(lib->getWinVersion(), 6121);
    EXPECT_EQ(lib->getWinVerDescription(), "Windows 7 64 Bit");
    EXPECT_EQ(lib->getWinProgramFilesLocation(), "C:\\Program Files (x86)");
    EXPECT_EQ(lib->getWinUserLocation(), "C:\\Users\\Public");

    EXPECT_TRUE(lib->setWinProgramFilesLocation("D:\\Programs"));
    EXPECT_TRUE(lib->setWinUserLocation("D:\\Shared"));
    EXPECT_EQ(lib->getWinProgramFilesLocation(), "D:\\Programs");
    EXPECT_EQ(lib->getWinUserLocation(), "D:\\Shared");

    lib->InitializeWinInfo();
    EXPECT_EQ(lib->getWinVersion(), 0);
    EXPECT_EQ(lib->getWinUserLocation(), "Unknown");
    EXPECT_TRUE(lib.ui().boxes().empty());
}

TEST(WindowsInfo, VersionBeyondALongFailsAndStoresNothing) {
    Lib lib(MachineBuilder().windows(3000000, 0, 2));
    lib->InitializeWinInfo();
    EXPECT_FALSE(lib->GetWindowsVersion());
    EXPECT_EQ(lib.boxTexts(),
              (std::vector<std::string>{
                  "Error: Overflow in FindWindowsVersion of module clsKORVALib",
                  "Error: Windows version information not found. Error in GetWindowsVersion of "
                  "module clsKORVALib"}));
    EXPECT_EQ(lib->getWinMajorVersion(), 0);
    EXPECT_EQ(lib->getWinVerDescription(), "Unknown");
}

TEST(WindowsInfo, AFileIsNoFolder) {
    // "C:\Users\Public" as a file: the 64-bit test fails, and so does the 32-bit one.
    Lib lib(
        MachineBuilder().windows(6, 1, 2).dir("C:\\Program Files").dir("C:\\Program Files (x86)").file(UP));
    ASSERT_TRUE(lib->GetWindowsVersion());
    EXPECT_EQ(lib->getWinVersion(), 6120);
    EXPECT_EQ(lib->getWinUserLocation(), "");
}

TEST(WindowsInfo, SystemFolders) {
    Lib lib;
    EXPECT_EQ(lib->WindowsDirectory(), "C:\\Windows");
    EXPECT_EQ(lib->SystemDirectory(), "C:\\Windows\\system32");
    EXPECT_TRUE(lib.ui().boxes().empty());
}

TEST(WindowsInfo, SystemFolderMustFitTheBuffer) {
    // A folder fills the 145-character buffer only with its terminating zero.
    const std::string fits = "C:\\" + std::string(141, 'w'), tooLong = fits + "w";
    ASSERT_EQ(fits.size(), 144u);
    Lib lib;
    std::ofstream(lib.folder() / "machine.ini", std::ios::app)
        << "\n[windows]\ndirectory=" << fits << "\nsystem_directory=" << tooLong << "\n";
    auto reopened = Machine::open(lib.folder());
    ScriptedUi ui;
    auto object = createObject<_clsKORVALib>(*reopened, ui, kKORVALibProgId);
    EXPECT_EQ(object->WindowsDirectory(), fits);
    EXPECT_EQ(object->SystemDirectory(), "");
    EXPECT_TRUE(ui.boxes().empty());
}

} // namespace
