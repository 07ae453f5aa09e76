// The distribution's installers one after another on a bare machine, each started as the suite
// starts it: the JDK installer, the KORVA package on the Java it installed, the default database
// unpacked by that JDK's jar.exe; and a database archive that is no archive.
#include "tests/installers/InstallerBed.h"

#include "korva/platform/Files.h"
#include "suite/detect/DefaultDatabase.h"
#include "suite/detect/Detection.h"
#include "suite/detect/KORVASearch.h"
#include "suite/sysinfo/SystemInformation.h"

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kDatabase = "C:\\MySQLData\\data\\korvadb20100830";

fs::path jdkInstaller(InstallerBed& bed) {
    return bed.drive('D') / "Java_1.6.0_12/jdk-6u12-windows-i586-p.exe";
}

// The distribution's JDK installer is a program only where the build made one.
bool jdkInstallerBuilt(InstallerBed& bed) {
    return readHostFile(jdkInstaller(bed))
        .starts_with("\x7F"
                     "ELF");
}

// The JDK the distribution's installer put on the machine: its bin folder, as a host path.
fs::path installJava(InstallerBed& bed) {
    const fs::path installer = jdkInstaller(bed);
    EXPECT_EQ(bed.run("'" + installer.string() + "' /s"), 0) << bed.output();
    Suite& s = bed.suite();
    EXPECT_TRUE(CheckUpdateJava16(s, true));
    return s.machine.files().hostPath(s.status.strJavaDirectory + "\\bin");
}

// A bare machine on which the distribution's JDK installer has run: bin is its Java's.
class InstallerChain : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bed.ready());
        if (!jdkInstallerBuilt(bed))
            GTEST_SKIP() << "this build has no JDK installer";
        bin = installJava(bed);
    }

    InstallerBed bed{"win7-64"};
    fs::path bin;
};

} // namespace

TEST_F(InstallerChain, JavaThenKORVAThenTheDefaultDatabase) {
    ASSERT_TRUE(fs::exists(bin / "java.exe"));

    ASSERT_EQ(bed.run("'" + (bin / "java.exe").string() + "' -jar 'D:\\KORVA\\KORVAInstallationPackage.jar'"),
              0)
        << bed.output();
    Suite& s = bed.suite();
    FillWinSysInfo(s);
    EXPECT_TRUE(SearchKORVAStep1(s, true));
    EXPECT_EQ(s.status.strKORVADirectory, "C:\\Users\\Public\\KORVA20100826");

    s.machine.files().createDirectory(kDatabase);
    ASSERT_EQ(bed.runIn(s.machine.files().hostPath(kDatabase),
                        "'" + (bin / "jar.exe").string() + "' xf 'D:\\data\\korvadb.jar'"),
              0)
        << bed.output();
    Suite& after = bed.suite();
    after.status.strMySQLDataDirectory = "C:\\MySQLData";
    EXPECT_TRUE(FindDBFiles(after));
}

TEST_F(InstallerChain, ADatabaseArchiveThatIsNoArchiveLeavesTheDatabaseMissing) {
    std::ofstream(bed.drive('D') / "data/korvadb.jar", std::ios::trunc) << "not an archive\r\n";
    const fs::path folder = bed.drive('C') / "MySQLData/data/korvadb20100830";
    fs::create_directories(folder);

    EXPECT_NE(bed.runIn(folder, "'" + (bin / "jar.exe").string() + "' xf 'D:\\data\\korvadb.jar'"), 0);
    EXPECT_TRUE(fs::is_empty(folder));
    Suite& s = bed.suite();
    s.status.strMySQLDataDirectory = "C:\\MySQLData";
    bed.ui->answer("", MsgResult::OK);
    EXPECT_FALSE(FindDBFiles(s));
    EXPECT_EQ(
        bed.ui->boxTexts(),
        std::vector<std::string>{"Error: Table 'agecategory' was not found in the KORVA default database."});
}
