// Document buttons and installer buttons: what they open or start, and what they refuse.
#include "tests/suite/install/InstallBed.h"

#include "suite/install/Installers.h"
#include "suite/sysinfo/SystemInformation.h"

using namespace korva;
using namespace korva::testing;

namespace {

struct Document {
    const char* control;
    const char* caption;
    std::vector<std::string> files;
};

const std::vector<Document> kDocuments = {
    {"cmdOpenInstallJavapdf", "View", {"InstallJava.pdf"}},
    {"cmdOpenInstruction", "View", {"InstallMySQL5132.pdf"}},
    {"cmdPreviewNoConfigure", "Preview", {"NoConfigure.pdf"}},
    {"cmdOpenRemoveMySQL4", "View", {"RemoveSQL4AndEarlier.pdf"}},
    {"cmdOpenRemoveMySQL4pdf", "Open R&emoveMySQL4AndEarlier.pdf", {"RemoveSQL4AndEarlier.pdf"}},
    {"cmdOpenRemoveMySQL5027pdf", "View", {"RemovelMySQL5027.pdf"}},
    {"cmdOpenInstallKORVApdf", "View", {"InstallKORVA.pdf"}},
    {"cmdViewQBInstruction", "View", {"InstallMySQLQueryBrowser.pdf"}},
    {"cmdViewODBCInstruction", "View", {"InstallMySQLODBC.pdf"}},
    {"cmdViewMatserDoc", "Suite User Guide", {"KORVA 2010aInstallationSuiteUserGuide.pdf"}},
    {"cmdOpenUserGuide", "User Guide", {"KORVA2010a_User_Guide.pdf"}},
    {"cmdViewKORVAERD", "Design Drawings", {"korvamain.pdf", "KORVAOutput.pdf"}},
    {"cmdViewKORVADB", "KORVA Doc", {"KORVADB.pdf"}},
    {"cmdViewSampleConvertCode", "Sample code", {"SampleConvetCode.pdf"}},
    {"cmdVista_Security_Disable_Instructionspdf",
     " Disable UAC Vista",
     {"Vista_Security_Disable_Instructions.pdf"}},
    {"cmdWin7UAC", " Disable UAC Win 7", {"Turnoff_UAC_Win7_OSFamily.pdf"}},
    {"cmdOpemInstallKORVA2009pdf2", "Troubleshooting", {"TroubleShooting.txt"}},
};

// A suite whose home is drive D, with the given files of the distribution.
SuiteBed& home(SuiteBed& bed) {
    bed.suite.gHomeDir = "D:";
    SetupInstallPrograms(bed.suite);
    return bed;
}

} // namespace

TEST(DocumentButtons, CaptionsAndFilesOpened) {
    MachineBuilder b = MachineBuilder().win7x64();
    for (const auto& d : kDocuments)
        for (const auto& f : d.files)
            b.file("D:\\readme\\" + f, "doc");
    SuiteBed bed(b);
    home(bed);
    for (const auto& d : kDocuments) {
        auto& button = bed.win().ctl(d.control);
        EXPECT_EQ(button.caption(), d.caption) << d.control;
        const auto before = starts(bed).size();
        button.click();
        const auto after = starts(bed);
        ASSERT_EQ(after.size(), before + d.files.size()) << d.control;
        for (std::size_t i = 0; i < d.files.size(); ++i)
            EXPECT_EQ(after[before + i], "\"D:\\readme\\" + d.files[i] + "\" \"\" -> 42") << d.control;
    }
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(DocumentButtons, DesignDrawingsReportEachMissingFile) {
    SuiteBed bed(MachineBuilder().win7x64().dir("D:\\readme"));
    home(bed);
    bed.win().ctl("cmdViewKORVAERD").click();
    EXPECT_EQ(bed.boxTexts(),
              (std::vector<std::string>{
                  "Error: 'korvamain.pdf' not found. Error in OpenAFile of module AutoLoad.frm",
                  "Error: 'KORVAOutput.pdf' not found. Error in OpenAFile of module AutoLoad.frm"}));
    EXPECT_TRUE(starts(bed).empty());
}

TEST(DocumentButtons, StartRefusedByTheShell) {
    // A document type the machine cannot open.
    SuiteBed bed(MachineBuilder().win7x64().file("D:\\readme\\notes.xyz", "x"));
    home(bed);
    OpenAFile(bed.suite, "D:\\readme", " notes.xyz ");
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{
                  "Error: failed to start notes.xyz. Error occurred in OpenAFile of module AutoLoad.frm"});
}

TEST(InstallerButtons, StartOrNameTheMissingInstaller) {
    struct Case {
        const char* button;
        std::string installer;
        std::string missing;
    } cases[] = {
        {"cmdInstalljava", "D:\\Java_1.6.0_12\\jdk-6u12-windows-i586-p.exe",
         "Error: Java install program 'D:\\Java_1.6.0_12\\jdk-6u12-windows-i586-p.exe' not found. Error in "
         "cmdInstalljava_Click of module AutoLoad.frm"},
        {"cmdInstallBrowser", "D:\\MySQL_Query_Browser\\mysql-gui-tools-5.0-r16-win32.msi",
         "Error: KORVA install program '\\MySQL_Query_Browser\\mysql-gui-tools-5.0-r16-win32.msi' not found. "
         "Error in "
         "cmdInstallBrowser_Click of module AutoLoad.frm."},
        {"cmdInstallODBC", "D:\\ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi",
         "Error: KORVA install program '\\ODBC_3.51\\mysql-connector-odbc-3.51.14-win32.msi' not found. "
         "Error in "
         "cmdInstallODBC_Click of module AutoLoad.frm."},
    };
    for (const auto& c : cases) {
        const std::string folder = c.installer.substr(0, c.installer.rfind('\\'));
        {
            SuiteBed bed(MachineBuilder().win7x64().file(c.installer, "setup"));
            home(bed).win().ctl(c.button).click();
            EXPECT_TRUE(bed.ui.boxes().empty()) << c.button;
            EXPECT_EQ(starts(bed), std::vector<std::string>{"\"" + c.installer + "\" \"\" -> 42"});
        }
        {
            SuiteBed bed(MachineBuilder().win7x64().dir(folder));
            home(bed).win().ctl(c.button).click();
            EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{c.missing});
            EXPECT_TRUE(starts(bed).empty());
        }
    }
}

namespace {

// KORVA's prerequisites as the System Information tab shows them.
void prerequisites(SuiteBed& bed, const char* java, const char* mysql, bool works) {
    fillKORVAInfo(bed.suite, "strJavaDirectory", "C:\\Java");
    fillKORVAInfoStatus(bed.suite, "strStatusJavaDirectory", java);
    fillKORVAInfoStatus(bed.suite, "strStatusMySQLDirectory", mysql);
    bed.suite.status.gMySQLWorks = works;
}

const std::string kTip =
    "Tip: After KORVA application has been installed, you need to come back to this Suite and "
    "click 'Configure KORVA' button (Step 4) to complete KORVA installation.";

MachineBuilder korvaDistribution(MachineBuilder b) {
    return b.file("D:\\KORVA\\KORVAInstallationPackage.jar", "jar").file("C:\\Java\\bin\\java.exe", "java");
}

} // namespace

TEST(InstallKORVA, PrerequisitesMissingStartNothing) {
    struct Case {
        const char* java;
        const char* mysql;
        bool works;
        std::string message;
    } cases[] = {
        {"Installed", "Unknown", true,
         "Warning: Both Java 1.6.0_12 and MySQL 5.1.32 must be installed before installing KORVA "
         "application."},
        {"Installed", "Installed", false,
         "Warning: Testing MySQL 5.1.32 failed. MySQL must be installed and be started (running) before "
         "installing "
         "KORVA application.\r\nCheck the MySQL 5.1.32 and make sure \r\n  - that it's been installed and "
         "configured "
         "successfully, and\r\n  - that it's been started and is running."},
    };
    for (const auto& c : cases) {
        SuiteBed bed(MachineBuilder().win7x64()); // no package either: it is not looked for
        home(bed);
        prerequisites(bed, c.java, c.mysql, c.works);
        bed.win().ctl("cmdInstallKORVA").click();
        EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
        EXPECT_TRUE(starts(bed).empty());
        EXPECT_FALSE(bed.suite.bKORVAConfigPending);
    }
}

TEST(InstallKORVA, AdviceByVersionThenTipThenJavaStart) {
    struct Case {
        MachineBuilder machine;
        int code, major, minor;
        std::string advice; // empty: none
    } cases[] = {
        {MachineBuilder().win7x64(), 6121, 6, 1,
         "Important: It's strongly recommended to install the KORVA application at the directory of "
         "C:\\Users\\Public\\KORVA20100826, instead of C:\\Program Files\\KORVA20100826.\r\n  When "
         "installing the KORVA "
         "application, make sure that you change the target directory to "
         "C:\\Users\\Public\\KORVA20100826.\r\n  This "
         "will allow KORVA to run without disabling Windows User Account Control (UAC)."},
        {MachineBuilder().xp32().dir("C:\\Documents and Settings\\All Users"), 5120, 5, 1, ""},
        {MachineBuilder().windows(6, 0).dir("C:\\Documents and Settings"), 6020, 6, 0,
         "Important: It's strongly recommended to install the KORVA application at the directory of "
         "C:\\Documents and "
         "Settings\\<your user name>\\KORVA20100826, instead of C:\\Program Files\\KORVA20100826.\r\n  When "
         "installing "
         "the KORVA application, make sure that you change the target directory to C:\\Documents and "
         "Settings\\<your "
         "user name>\\KORVA20100826.\r\n  Where <your user name> stands for your user or account name. For "
         "exampe, "
         "C:\\Documents and Settings\\PLoman\r\n  This will allow KORVA to run without disabling Windows "
         "User Account "
         "Control (UAC)."},
    };
    for (auto& c : cases) {
        SuiteBed bed(korvaDistribution(c.machine));
        home(bed);
        bed.suite.gWinVersionCode = c.code;
        bed.suite.gWinMajorVersion = c.major;
        bed.suite.gWinMinorVersion = c.minor;
        prerequisites(bed, "Installed", "Installed", true);
        bed.win().ctl("cmdTestKORVA").setEnabled(false);
        bed.win().ctl("cmdInstallKORVA").click();

        std::vector<std::string> expected;
        if (!c.advice.empty())
            expected.push_back(c.advice);
        expected.push_back(kTip);
        EXPECT_EQ(bed.boxTexts(), expected);
        EXPECT_EQ(
            starts(bed),
            std::vector<std::string>{
                "\"C:\\Java\\bin\\java.exe\" \" -jar \"D:\\KORVA\\KORVAInstallationPackage.jar\"\" -> 42"});
        EXPECT_TRUE(bed.suite.bKORVAConfigPending);
        EXPECT_TRUE(bed.win().ctl("cmdTestKORVA").enabled());
    }
}

TEST(InstallKORVA, UnknownJavaGivesThePackagePath) {
    SuiteBed bed(korvaDistribution(MachineBuilder().xp32()));
    home(bed);
    bed.suite.gWinVersionCode = 5120;
    prerequisites(bed, "Installed", "Installed", true);
    fillKORVAInfo(bed.suite, "strJavaDirectory", "Unknown");
    bed.win().ctl("cmdInstallKORVA").click();
    ASSERT_FALSE(bed.ui.boxes().empty());
    EXPECT_EQ(bed.boxTexts().back(),
              "The java executable file 'java.exe' was not found. \r\nPlease use Windows Explorer to find "
              "the file as "
              "shown below and double-click it to manually install KORVA application.\r\n  "
              "D:\\KORVA\\KORVAInstallationPackage.jar");
    EXPECT_EQ(bed.ui.boxes().back().icon, MsgIcon::Information);
    EXPECT_TRUE(starts(bed).empty());
    EXPECT_FALSE(bed.suite.bKORVAConfigPending);
}
