// The main window's controls: every one the other procedures find by name, on its tab, with
// its design-time state.
#include "AutoLoadFixture.h"

namespace korva::testing {
namespace {

// The page of SSTabMain that holds a control, or -1 for the window itself.
int pageOf(const Control& c) {
    for (const Control* at = &c; at->container(); at = at->container())
        if (at->container()->kind() == ControlKind::TabControl)
            return at->tabPage();
    return -1;
}

class AutoLoadControls : public AutoLoadFixture {};

TEST_F(AutoLoadControls, EveryNamedControlSitsOnItsTab) {
    make();
    const std::vector<std::pair<int, std::vector<const char*>>> byPage = {
        {-1,
         {"lblSuiteTitle", "lblSPVersion", "lblSuiteReleasedate", "LabelInstruction1", "lblMsgDOS",
          "SSTabMain", "cmdClose", "Timer1", "Timer2", "DirList", "DrvList", "FilList"}},
        {0,
         {"FrameWin",
          "lblWindowsVersion",
          "lblWindowsdirectory",
          "lblWindowsSysDir",
          "lblCPU",
          "lblNumberProcessor",
          "lblTotalMemory",
          "lblAvailMemory",
          "FrameKORVA",
          "cmdFresh",
          "lbl31",
          "Label29",
          "Label30",
          "Label28",
          "lblKORVADB",
          "Label68",
          "lblJavaDirectory",
          "lblJavaVersion",
          "lblStatusJavaDirectory",
          "lblMySQLDirectory",
          "lblMySQLVersion",
          "lblStatusMySQLDirectory",
          "lblMySQLDataDirectory",
          "lblMySQLDataVersion",
          "lblStatusMySQLDataDirectory",
          "lblMySQL50Directory",
          "lblMySQL50Version",
          "lblStatusMySQL50Directory",
          "lblKORVAdirectory",
          "lblKORVAVersion",
          "lblStatusKORVADirectory",
          "lblKORVADBdirectory",
          "lblKORVADBVer",
          "lblStatusKORVADB",
          "lblMySQLBrowserDirectory",
          "lblMySQLBrowserVersion",
          "lblStatusMySQLBrowserDirectory",
          "lblMySQLODBCdirectory",
          "lblMySQLODBCVersion",
          "lblStatusMySQLODBCdirectory"}},
        {1,
         {"FrameImportantJava", "FrameNoteJava", "FrameInstallJava", "Label22", "Label70", "Label71",
          "Label72", "Label73", "cmdInstalljava", "cmdOpenInstallJavapdf"}},
        {2,
         {"FrameNoteRemoveMySQL", "FrameImportantRemoveMySQL", "FrameRemoveNewMySQL", "FrameRemoveOldMySQL",
          "Label54", "Label56", "Label57", "Label78", "Label86", "lblMySQL50Installed_Msg",
          "cmdRemoveMySQL5027", "cmdOpenRemoveMySQL5027pdf", "cmdOpenRemoveMySQL4",
          "cmdOpenRemoveMySQL4pdf"}},
        {3,
         {"FrameImportantSetupMySQL",
          "frameKORVADirectory",
          "FrameSetupMySQL",
          "FrameNoteSetupMySQL",
          "lblchkMySQLInstalled",
          "Label14",
          "Label49",
          "Label64",
          "cmdExecuteInstallMySQL",
          "cmdUpdateSytem",
          "LabelUpdateSystem",
          "cmdConfigureStartMySQL",
          "cmdTestMySQL",
          "lblTestMySQL",
          "cmdTuneMySQL",
          "lblMaxMemoryUsedByMySQL",
          "cmdOpenInstruction",
          "cmdPreviewNoConfigure",
          "txtMySQLDataDir",
          "cmdBrowseDataDirectory",
          "cmdYesMySQLData",
          "cmdNoMySQLData",
          "txtDirectory",
          "cmdBrowse",
          "txtPortNumber",
          "cmdBrowsKORVAAppDir",
          "txtKORVAAppDir",
          "Command1",
          "Command2"}},
        {4,
         {"FrameNoteINstallKORVA", "FrameInstallKORVA", "FrameImportantInstallKORVA", "Label44", "Label45",
          "Label58", "Label79", "Label17", "Label88", "Label90", "Label96", "lblchkKORVAInstalled",
          "cmdInstallKORVA", "cmdTestKORVA", "cmdOpenInstallKORVApdf"}},
        {5,
         {"FrameInstallQueryBrowser", "FrameTipsInstallQueryBrowser", "FrameImportantInstallQueryBrowser",
          "cmdInstallBrowser", "cmdViewQBInstruction"}},
        {6,
         {"FrameNoteInstallMySQLODBC", "FrameInstallMySQLODBC", "FrameImportantInstallMySQLODBC",
          "cmdInstallODBC", "cmdViewODBCInstruction", "lblchkMySQLODBCInstalled"}},
        {7,
         {"FrameHelpDocuments", "FrameContacInformation", "FrameProblemsSolutions", "Label2", "Label16",
          "Label38", "Label40", "Label47", "Label48", "Label60", "Label61", "cmdViewMatserDoc",
          "cmdOpenUserGuide", "cmdViewKORVAERD", "cmdViewKORVADB", "cmdViewSampleConvertCode",
          "cmdVista_Security_Disable_Instructionspdf", "cmdWin7UAC", "cmdOpemInstallKORVA2009pdf2"}},
    };
    for (const auto& [page, names] : byPage)
        for (const char* name : names) {
            const Control* c = autoLoad().find(name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_EQ(pageOf(*c), page) << name;
        }
}

TEST_F(AutoLoadControls, DesignTimeState) {
    make();
    EXPECT_EQ(autoLoad().caption(), "KORVA2010 Installation Suite");
    const std::vector<std::string> captions = {"System Information",        "Install Java",
                                               "Remove Existing MySQL 5.0", "Set up MySQL",
                                               "Install KORVA Application", "Install Query Browser",
                                               "&Install MySQL ODBC 3.51",  "Help / Contact Info"};
    EXPECT_EQ(ctl("SSTabMain").tabCaptions(), captions);

    // Hidden test and forwarding buttons.
    for (const char* name : {"Command1", "Command2"}) {
        EXPECT_FALSE(ctl(name).visible()) << name;
        EXPECT_FALSE(ctl(name).enabled()) << name;
    }
    EXPECT_EQ(ctl("Command1").caption(), "Create Scripts");
    EXPECT_EQ(ctl("cmdUpdateSytem").caption(), "Update Sytem");
    EXPECT_EQ(ctl("cmdUpdateSytem").toolTip(), "Click to update system information.");
    EXPECT_FALSE(ctl("cmdUpdateSytem").enabled());
    EXPECT_EQ(ctl("cmdClose").caption(), "Exit Suite");

    EXPECT_FALSE(ctl("Timer1").enabled());
    EXPECT_EQ(ctl("Timer1").interval(), 1000);
    EXPECT_FALSE(ctl("Timer2").enabled());
    for (const char* name :
         {"lblSPVersion", "lblSuiteReleasedate", "DirList", "DrvList", "FilList", "txtDirectory",
          "txtMySQLDataDir", "txtPortNumber", "frameKORVADirectory", "cmdBrowsKORVAAppDir"})
        EXPECT_FALSE(ctl(name).visible()) << name;
    EXPECT_TRUE(ctl("txtDirectory").locked());
    EXPECT_TRUE(ctl("txtPortNumber").locked());
    EXPECT_EQ(ctl("txtPortNumber").text(), "3306");
    EXPECT_EQ(ctl("txtDirectory").text(), "C:\\Program Files\\MySQL\\MySQL Server 5.1");

    for (const char* name :
         {"lblWindowsVersion", "lblWindowsdirectory", "lblWindowsSysDir", "lblCPU", "lblNumberProcessor",
          "lblTotalMemory", "lblAvailMemory", "lblJavaDirectory", "lblStatusMySQLODBCdirectory"})
        EXPECT_EQ(ctl(name).caption(), "Unknown") << name;
}

TEST_F(AutoLoadControls, DocumentButtonsKeepTheirExactCaptions) {
    make();
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"cmdOpenInstallJavapdf", "View"},
        {"cmdOpenInstruction", "View"},
        {"cmdPreviewNoConfigure", "Preview"},
        {"cmdOpenRemoveMySQL4", "View"},
        {"cmdOpenRemoveMySQL4pdf", "Open R&emoveMySQL4AndEarlier.pdf"},
        {"cmdOpenRemoveMySQL5027pdf", "View"},
        {"cmdOpenInstallKORVApdf", "View"},
        {"cmdViewQBInstruction", "View"},
        {"cmdViewODBCInstruction", "View"},
        {"cmdViewMatserDoc", "Suite User Guide"},
        {"cmdOpenUserGuide", "User Guide"},
        {"cmdViewKORVAERD", "Design Drawings"},
        {"cmdViewKORVADB", "KORVA Doc"},
        {"cmdViewSampleConvertCode", "Sample code"},
        {"cmdVista_Security_Disable_Instructionspdf", " Disable UAC Vista"},
        {"cmdWin7UAC", " Disable UAC Win 7"},
        {"cmdOpemInstallKORVA2009pdf2", "Troubleshooting"},
    };
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(ctl(name).caption(), caption) << name;
}

} // namespace
} // namespace korva::testing
