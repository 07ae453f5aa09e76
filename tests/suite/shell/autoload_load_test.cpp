// The main window's load: start tab, UAC advice, release captions, the MySQL version line and
// the program-files choice.
#include "AutoLoadFixture.h"

#include "suite/shell/AutoLoad.h"
#include "suite/shell/Main.h"

namespace korva::testing {
namespace {

const char* const kUacStart = "During KORVA installation, the operating system may automatically offer";
const char* const kWin7Sentence =
    "Please refer to 'Turnoff_UAC_Win7_OSFamily.pdf', available in this Suite under "
    "readme folder, for how to turn off UAC.";
const char* const kBothSentence = "Please refer to 'Vista_Security_Disable_Instructions.pdf' or "
                                  "'Turnoff_UAC_Win7_OSFamily.pdf', available in "
                                  "this Suite under readme folder, for how to turn off UAC.";
const char* const kUacQuestion = "Would you like to view information on how to turn off UAC?";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// MySQL Server <series> ("5.1") registered with that version, its programs in dir.
void addMySQL(MachineBuilder& b, const std::string& series, const std::string& dir,
              const std::string& version) {
    const std::string key = "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server " + series;
    b.regString(key, "Location", dir + "\\")
        .regString(key, "Version", version)
        .file(dir + "\\bin\\mysql.exe")
        .file(dir + "\\bin\\mysqld.exe");
}

class AutoLoadLoad : public AutoLoadFixture {};

TEST_F(AutoLoadLoad, RunMode3OpensOnTheMySQLTabAfterEveryLoadStep) {
    make();
    Main(s(), "3");
    ASSERT_TRUE(autoLoad().visible());
    EXPECT_EQ(ctl("SSTabMain").tab(), 3);
    EXPECT_EQ(ctl("SSTabMain").tabCaptions()[3], "Setup MySQL 5.1.32");
    EXPECT_EQ(s().gHomeDir, "D:");
    // Windows panel, release captions and the reset record all ran before the tab was chosen.
    EXPECT_NE(ctl("lblWindowsVersion").caption(), "Unknown");
    EXPECT_EQ(ctl("lblSuiteTitle").caption(), "KORVA2010a Installation Suite");
    EXPECT_EQ(ctl("lblKORVAVersion").caption(), "KORVA20100826");
    EXPECT_EQ(s().status.gJavaInstaller, "jdk-6u12-windows-i586-p.exe");
    EXPECT_EQ(ctl("txtKORVAAppDir").text(), "C:\\Program Files (x86)\\KORVA20100826");
    EXPECT_TRUE(s().bTuningPending);
    EXPECT_FALSE(s().bKORVAConfigPending);
    // Nothing is installed: "Configure" and "Test MySQL" offered, "Remove 5.0" not.
    EXPECT_TRUE(ctl("cmdConfigureStartMySQL").enabled());
    EXPECT_TRUE(ctl("cmdTestMySQL").visible());
    EXPECT_FALSE(ctl("FrameImportantSetupMySQL").visible());
    EXPECT_FALSE(ctl("cmdRemoveMySQL5027").enabled());
    EXPECT_FALSE(ui.busy());
}

TEST_F(AutoLoadLoad, HomeDirectoryNotFoundStopsTheProgram) {
    MachineBuilder b = sampleMachine();
    b.file("C:\\Tools\\suiterun.exe", "program").program("C:\\Tools\\suiterun.exe");
    make(b);
    showMainWindow();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, "Error: executable files not found. Error occurred in Form_Load of module "
                                  "AutoLoad.frm\r\nProgram failed to start.");
    EXPECT_EQ(ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(s().gHomeDir, "");
    EXPECT_TRUE(ui.ended());
}

struct UacCase {
    const char* name;
    int major, minor;
    const char* document; // placed in D:\readme when set
    int boxes;            // information boxes
    const char* tail;     // end of the information box, empty: the bare advice
    bool question;
};

class AutoLoadUac : public AutoLoadFixture, public ::testing::WithParamInterface<UacCase> {};

TEST_P(AutoLoadUac, AdviceByWindowsVersion) {
    const UacCase& c = GetParam();
    MachineBuilder b = sampleMachine();
    b.windows(static_cast<std::uint32_t>(c.major), static_cast<std::uint32_t>(c.minor));
    if (c.document)
        b.file(std::string("D:\\readme\\") + c.document, "%PDF");
    make(b);
    ui.answer(kUacQuestion, MsgResult::No);
    showMainWindow();

    std::vector<ScriptedUi::Box> advice, questions;
    for (const auto& box : ui.boxes()) {
        if (box.text.rfind(kUacStart, 0) == 0)
            advice.push_back(box);
        if (box.text == kUacQuestion)
            questions.push_back(box);
    }
    ASSERT_EQ(static_cast<int>(advice.size()), c.boxes);
    if (c.boxes) {
        EXPECT_EQ(advice[0].icon, MsgIcon::Information);
        const std::string tail = *c.tail ? std::string("\r\n\r\n") + c.tail
                                         : std::string("it may be necessary to turn off UAC manually.");
        EXPECT_TRUE(endsWith(advice[0].text, tail)) << advice[0].text;
    }
    ASSERT_EQ(questions.size(), c.question ? 1u : 0u);
    if (c.question) {
        EXPECT_EQ(questions[0].icon, MsgIcon::Question);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, AutoLoadUac,
    ::testing::Values(UacCase{"Win7Missing", 6, 1, nullptr, 1, kWin7Sentence, false},
                      UacCase{"Win7Present", 6, 1, "Turnoff_UAC_Win7_OSFamily.pdf", 1, "", true},
                      UacCase{"VistaMissing", 6, 0, nullptr, 1, kBothSentence, false},
                      UacCase{"VistaPresent", 6, 0, "Vista_Security_Disable_Instructions.pdf", 1, "", true},
                      // The other document does not count for Vista.
                      UacCase{"VistaWithWin7Document", 6, 0, "Turnoff_UAC_Win7_OSFamily.pdf", 1,
                              kBothSentence, false},
                      UacCase{"Windows62", 6, 2, nullptr, 1, kBothSentence, false},
                      UacCase{"Server2003", 5, 2, "Turnoff_UAC_Win7_OSFamily.pdf", 1, kBothSentence, false},
                      UacCase{"XP", 5, 1, nullptr, 0, "", false}),
    [](const ::testing::TestParamInfo<UacCase>& p) { return std::string(p.param.name); });

TEST_F(AutoLoadLoad, YesToTheUacQuestionOpensTheDocument) {
    MachineBuilder b = sampleMachine();
    b.file("D:\\readme\\Turnoff_UAC_Win7_OSFamily.pdf", "%PDF");
    make(b);
    ui.answer(kUacQuestion, MsgResult::Yes);
    showMainWindow();
    EXPECT_TRUE(started("Turnoff_UAC_Win7_OSFamily.pdf", ""));
}

struct VersionLine {
    const char* version;
    const char* line; // nullptr: the design-time line stays
    bool setupAndConfigure;
};

class AutoLoadMySQLLine : public AutoLoadFixture, public ::testing::WithParamInterface<VersionLine> {};

TEST_P(AutoLoadMySQLLine, FollowsTheInstalledVersion) {
    const VersionLine& c = GetParam();
    make();
    s().status.strMySQLVersion = c.version;
    SetReleaseCaptions(s());
    EXPECT_EQ(ctl("lblchkMySQLInstalled").caption(), c.line ? c.line : kMySQLLineDesign);
    EXPECT_EQ(ctl("cmdExecuteInstallMySQL").enabled(), c.setupAndConfigure);
    EXPECT_EQ(ctl("cmdConfigureStartMySQL").enabled(), c.setupAndConfigure);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, AutoLoadMySQLLine,
    ::testing::Values(
        VersionLine{
            "5.1.32",
            "- MySQL 5.1.32 has been installed. To remove it, click 'Setup' button, then select 'Remove'.",
            true},
        VersionLine{
            "5.1.40",
            "- MySQL 5.1.40 (later than 5.1.32) has been installed. To remove it, use the original install "
            "program.",
            false},
        VersionLine{
            "6.0.1",
            "- MySQL 6.0.1 (later than 5.1.32) has been installed. To remove it, use the original install "
            "program.",
            false},
        VersionLine{
            "5.2.1",
            "- MySQL 5.2.1 (later than 5.1.32) has been installed. To remove it, use the original install "
            "program.",
            false},
        VersionLine{"5.1.30", "- An earlier version of MySQL 5.1.30 has been installed.", true},
        VersionLine{"5.0.27", "- An earlier version of MySQL 5.0.27 has been installed.", true},
        VersionLine{"Unknown", nullptr, true}, VersionLine{"", nullptr, true},
        VersionLine{"v5.1", nullptr, true}));

// At a real start the captions are set before detection: the line must follow the version that
// the load then detects, a later one keeping "Setup" and "Configure" disabled.
TEST_F(AutoLoadLoad, MySQLLineFollowsTheVersionDetectedAtLoad) {
    const struct {
        const char* version;
        const char* line;
        bool setupAndConfigure;
    } cases[] = {
        {"5.1.40",
         "- MySQL 5.1.40 (later than 5.1.32) has been installed. To remove it, use the original install "
         "program.",
         false},
        {"5.1.32",
         "- MySQL 5.1.32 has been installed. To remove it, click 'Setup' button, then select 'Remove'.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        MachineBuilder b = sampleMachine();
        addMySQL(b, "5.1", "C:\\MySQL51", c.version);
        make(b);
        showMainWindow();
        EXPECT_EQ(ctl("lblchkMySQLInstalled").caption(), c.line);
        EXPECT_EQ(ctl("cmdExecuteInstallMySQL").enabled(), c.setupAndConfigure);
        EXPECT_EQ(ctl("cmdConfigureStartMySQL").enabled(), c.setupAndConfigure);
    }
}

struct ProgramFilesCase {
    std::int32_t code;
    bool x86FolderExists;
    const char* folder;
};

class AutoLoadProgramFiles : public AutoLoadFixture,
                             public ::testing::WithParamInterface<ProgramFilesCase> {};

TEST_P(AutoLoadProgramFiles, ChoosesTheApplicationFolder) {
    const ProgramFilesCase& c = GetParam();
    MachineBuilder b; // 32-bit: no "Program Files (x86)" unless the case adds it
    b.win7x32().file("D:\\Support_Files\\suiterun.exe", "program");
    if (c.x86FolderExists)
        b.dir("C:\\Program Files (x86)");
    make(b);
    s().gWinVersionCode = c.code;
    SetReleaseCaptions(s());
    EXPECT_EQ(ctl("txtKORVAAppDir").text(), std::string(c.folder) + "\\KORVA20100826");
}

INSTANTIATE_TEST_SUITE_P(Codes, AutoLoadProgramFiles,
                         ::testing::Values(ProgramFilesCase{5221, false, "C:\\Program Files (x86)"},
                                           ProgramFilesCase{6021, false, "C:\\Program Files (x86)"},
                                           ProgramFilesCase{5120, true, "C:\\Program Files"},
                                           ProgramFilesCase{6020, true, "C:\\Program Files"},
                                           // 32-bit Windows 7 and codes not listed: by the folder.
                                           ProgramFilesCase{6120, false, "C:\\Program Files"},
                                           ProgramFilesCase{6121, true, "C:\\Program Files (x86)"},
                                           ProgramFilesCase{0, false, "C:\\Program Files"}));

} // namespace
} // namespace korva::testing

namespace korva::testing {
namespace {

struct OlderMySQLCase {
    const char* version; // nullptr: no MySQL 5.0 key at all
    bool removable;
};

class AutoLoadRemove50 : public AutoLoadFixture, public ::testing::WithParamInterface<OlderMySQLCase> {};

TEST_P(AutoLoadRemove50, RemoveButtonFollowsTheDetectedVersion) {
    const OlderMySQLCase& c = GetParam();
    MachineBuilder b = sampleMachine();
    if (c.version)
        addMySQL(b, "5.0", "C:\\MySQL50", c.version);
    make(b);
    showMainWindow();
    EXPECT_EQ(ctl("cmdRemoveMySQL5027").enabled(), c.removable) << s().status.strMySQL50Version;
}

INSTANTIATE_TEST_SUITE_P(Versions, AutoLoadRemove50,
                         ::testing::Values(OlderMySQLCase{"5.0.27", true}, OlderMySQLCase{"5.0.51", true},
                                           OlderMySQLCase{"4.1.22", false}, OlderMySQLCase{"5.1.32", false},
                                           OlderMySQLCase{nullptr, false}));

} // namespace
} // namespace korva::testing
