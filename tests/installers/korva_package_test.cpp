// The KORVA installation package run as the suite runs it (java -jar, no display): where it
// installs on each Windows version, whether the suite then finds and configures what it left, and
// the folders it must refuse without leaving anything behind.
#include "tests/installers/InstallerBed.h"

#include "korva/platform/Files.h"
#include "suite/detect/KORVASearch.h"
#include "suite/install/Installers.h"
#include "suite/scripts/ScriptTexts.h"
#include "suite/sysinfo/SystemInformation.h"

#include <sys/mount.h>

using namespace korva;
using namespace korva::testing;

namespace {

// The distribution's package, as the suite starts it.
int install(InstallerBed& bed, const std::string& folder = {}) {
    const fs::path package = bed.drive('D') / "KORVA/KORVAInstallationPackage.jar";
    return bed.run("java -jar '" + package.string() + "'" + (folder.empty() ? "" : " '" + folder + "'"));
}

// The suite's start-up view of the machine: its Windows panel, then the quick search.
bool quickSearchFinds(InstallerBed& bed) {
    Suite& s = bed.suite();
    FillWinSysInfo(s);
    return SearchKORVAStep1(s, true);
}

} // namespace

TEST(KORVAPackage, InstallsWhereTheQuickSearchLooksFirstAndConfigures) {
    struct Case {
        const char* profile;
        std::string folder;
    } cases[] = {
        {"win7-64", "C:\\Users\\Public\\KORVA20100826"},
        {"xp-32", "C:\\Documents and Settings\\KORVA20100826"},
        {"win2000-32", "C:\\Documents and Settings\\KORVA20100826"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        InstallerBed bed(c.profile);
        ASSERT_TRUE(bed.ready());
        ASSERT_EQ(install(bed), 0) << bed.output();
        EXPECT_NE(bed.output().find("has been installed in " + c.folder + "."), std::string::npos)
            << bed.output();

        Suite& s = bed.suite();
        FillWinSysInfo(s);
        ASSERT_TRUE(SearchKORVAStep1(s, true));
        EXPECT_EQ(s.status.strKORVADirectory, c.folder);
        // The thorough search accepts it too: the release date of the main window's source.
        EXPECT_EQ(getKORVAHomeDir(s, c.folder + "\\gov\\telma\\vask\\korva\\master\\gui"), c.folder);

        // The package's configuration names its build folder; the suite points it at the real one.
        FileSystem& files = bed.machine().files();
        const std::string config = c.folder + "\\KORVAConfiguration.txt";
        EXPECT_EQ(files.readFile(config).find("masterFolderPath = " + c.folder + "\r\n"), std::string::npos);
        ASSERT_TRUE(CheckUpdateMasterConfigFile(s));
        const std::string rewritten = files.readFile(config);
        EXPECT_NE(rewritten.find("masterFolderPath = " + c.folder + "\r\n"), std::string::npos) << rewritten;
        EXPECT_NE(rewritten.find("sharedDistributedFolderPath = " + c.folder + "\\SharedWork"),
                  std::string::npos);
        EXPECT_TRUE(files.directoryExists(c.folder + "\\SharedWork"));

        // Each file the configuration script replaces is one the package installed.
        s.status.strMySQLDirectory = "C:\\MySQL";
        s.status.strMySQLDataDirectory = "C:\\MySQL";
        int erased = 0;
        for (const std::string& line : getTextConfigureKORVA(s)) {
            const auto at = line.find(" erase /Q \"");
            if (at == std::string::npos)
                continue;
            const std::string target = line.substr(at + 11, line.size() - at - 12);
            EXPECT_TRUE(files.fileExists(target)) << target;
            ++erased;
        }
        EXPECT_EQ(erased, 3);
    }
}

TEST(KORVAPackage, MatchesExistingFoldersIgnoringCase) {
    InstallerBed bed("win7-64");
    ASSERT_TRUE(bed.ready());
    ASSERT_EQ(install(bed, "c:\\USERS\\public\\KORVA20100826"), 0) << bed.output();
    EXPECT_TRUE(fs::is_regular_file(bed.drive('C') / "Users/Public/KORVA20100826/KORVAMaster.bat"));
    EXPECT_FALSE(fs::exists(bed.drive('C') / "USERS"));
    EXPECT_TRUE(quickSearchFinds(bed)); // the ANT_HOME line matches the search's folder ignoring case
}

TEST(KORVAPackage, RefusedFolderLeavesTheMachineAsItWas) {
    struct Case {
        const char* name;
        std::string folder; // empty: the proposal
        std::string message;
    } cases[] = {
        {"file in the way", "", "a file named 'KORVA20100826' is in the way"},
        {"cd-rom", "D:\\KORVA20100826", "The media is write protected."},
        {"no such drive", "Q:\\KORVA20100826", "The device is not ready."},
        {"relative", "KORVA20100826", "is not a full path with a drive letter"},
        {"bad name", "C:\\KORVA|2010", "syntax is incorrect"},
        {"whole drive", "C:\\", "not a whole drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerBed bed("win7-64");
        ASSERT_TRUE(bed.ready());
        std::ofstream(bed.drive('C') / "Users/Public/KORVA20100826") << "not a folder";
        const auto before = snapshot(bed.machineDir() / "drives");
        EXPECT_EQ(install(bed, c.folder), 1);
        EXPECT_NE(bed.output().find(c.message), std::string::npos) << bed.output();
        EXPECT_EQ(snapshot(bed.machineDir() / "drives"), before);
        EXPECT_FALSE(quickSearchFinds(bed));
    }
}

TEST(KORVAPackage, ReinstallHonoursAttributesOfExistingFiles) {
    struct Case {
        unsigned attributes;
        int status;
    } cases[] = {
        {fileattr::Normal, 0},
        {fileattr::ReadOnly, 1},
        {fileattr::Hidden, 1},
    };
    const std::string root = "C:\\Users\\Public\\KORVA20100826";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        InstallerBed bed("win7-64");
        ASSERT_TRUE(bed.ready());
        ASSERT_EQ(install(bed), 0) << bed.output();
        Machine& m = bed.suite().machine;
        m.files().writeFileAtomic(root + "\\KORVAMaster.bat", "edited");
        m.files().setAttributes(root + "\\ant\\bin\\ant.bat", c.attributes);
        const auto before = snapshot(bed.machineDir() / "drives");

        EXPECT_EQ(install(bed), c.status) << bed.output();
        if (c.status == 0) {
            EXPECT_NE(m.files().readFile(root + "\\KORVAMaster.bat"), "edited");
        } else {
            EXPECT_NE(bed.output().find("Access is denied. (" + root + "\\ant\\bin\\ant.bat)"),
                      std::string::npos)
                << bed.output();
            EXPECT_EQ(snapshot(bed.machineDir() / "drives"), before); // not even the files before it
        }
    }
}

TEST(KORVAPackage, DiskFullPartWayUndoesWhatItWrote) {
    InstallerBed bed("win7-64");
    ASSERT_TRUE(bed.ready());
    const fs::path target = bed.drive('C') / "Users/Public/KORVA20100826";
    fs::create_directories(target);
    if (::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const auto before = snapshot(bed.machineDir() / "drives");
    const int status = install(bed);
    const std::string output = bed.output();
    const auto after = snapshot(bed.machineDir() / "drives");
    ::umount(target.c_str());
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("There is not enough space on the disk."), std::string::npos) << output;
    EXPECT_EQ(after, before);
}
