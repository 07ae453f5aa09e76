// Setup on built machines: the question, the registration script and the start of the suite.
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "setup/modRegisterOCX.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kQuestion = "The KORVA Installation Suite requires that a KORVA library";
constexpr const char* kScript = "C:\\Windows\\RegisterOCX.bat";

// Setup.exe on drive D with the suite beside it, as the distribution holds them.
MachineBuilder distribution() {
    return MachineBuilder()
        .win7x64()
        .program("D:\\Setup.exe")
        .file("D:\\Support_Files\\suiterun.exe", "suite");
}

struct SetupBed {
    explicit SetupBed(MachineBuilder b) : test(b.build()) {}
    std::unique_ptr<TestMachine> test;
    ScriptedUi ui;
    setup::Setup s{test->machine(), ui};

    std::vector<std::string> starts() const { return test->starts(); }
    std::vector<std::string> texts() const { return ui.boxTexts(); }
};

std::string scriptText(bool copyTabControl) {
    std::string t = "@echo off\r\n";
    if (copyTabControl)
        t += "Copy /Y \"D:\\data\\TABCTL32.ocx\" \"C:\\Windows\\system32\\TABCTL32.ocx\"\r\n";
    t += "Copy /Y \"D:\\data\\KORVALib.dll\" \"C:\\Windows\\system32\\KORVALib.dll\"\r\n"
         "echo Registering Microsoft Tab control, which is required by KORVA Installation Suite. please "
         "wait...\r\n"
         "\"C:\\Windows\\system32\\regsvr32.exe\" /s \"C:\\Windows\\system32\\TABCTL32.ocx\"\r\n"
         "echo Registering KORVA library, which is required by KORVA Installation Suite. please wait...\r\n"
         "\"C:\\Windows\\system32\\regsvr32.exe\" /s \"C:\\Windows\\system32\\KORVALib.dll\"\r\n"
         "exit\r\n";
    return t;
}

} // namespace

TEST(Setup, NoStartsTheSuiteAtOnceWritingNothing) {
    SetupBed bed(distribution());
    bed.ui.answer(kQuestion, MsgResult::No);
    setup::Main(bed.s);
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].title, "Registering libraries for KORVA Installation Suite");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Question);
    EXPECT_FALSE(bed.test->machine().files().exists(kScript));
    EXPECT_EQ(bed.starts(), std::vector<std::string>{"\"D:\\Support_Files\\suiterun.exe\" \"\" -> 42"});
}

TEST(Setup, YesWritesTheScriptWithTheTabControlCopyOnlyWhenMissing) {
    for (bool present : {false, true}) {
        MachineBuilder b = distribution();
        if (present)
            b.file("C:\\Windows\\system32\\tabctl32.OCX", "ocx");
        SetupBed bed(b);
        bed.ui.answer(kQuestion, MsgResult::Yes);
        setup::Main(bed.s);
        EXPECT_EQ(bed.test->machine().files().readFile(kScript), scriptText(!present));
        EXPECT_EQ(bed.texts().back(), "Press any key to start KORVA Installation Suite.");
        EXPECT_EQ(bed.starts(), (std::vector<std::string>{"\"C:\\Windows\\RegisterOCX.bat\" \"\" -> 42",
                                                          "\"D:\\Support_Files\\suiterun.exe\" \"\" -> 42"}));
    }
}

TEST(Setup, MissingSuiteIsReported) {
    SetupBed bed(MachineBuilder().win7x64().program("D:\\Setup.exe").dir("D:\\Support_Files"));
    bed.ui.answer(kQuestion, MsgResult::No);
    setup::Main(bed.s);
    EXPECT_EQ(bed.texts().back(), "Error: failed to start KORVA Installation Suite.");
    EXPECT_EQ(bed.ui.boxes().back().icon, MsgIcon::Critical);
}

TEST(Setup, UnwritableWindowsFolderEndsBeforeAnyStart) {
    // The Windows folder is missing: the writer, CreateScripts and Main each report.
    SetupBed bed(MachineBuilder().win7x64().program("D:\\Setup.exe").file("D:\\Support_Files\\suiterun.exe"));
    std::filesystem::remove_all(bed.test->machine().files().hostPath("C:\\Windows"));
    bed.ui.answer(kQuestion, MsgResult::Yes);
    setup::Main(bed.s);
    const std::vector<std::string> texts = bed.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind(kQuestion, 0), 0u) << texts[0];
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
              (std::vector<std::string>{
                  "Error: Path not found in CreateATextFile of module modRegisterMSOCX.\r\n"
                  "       Failed to create C:\\Windows\\RegisterOCX.bat. Program aborted.",
                  "Error:  in CreateScripts of module modRegisterMSOCX.",
                  "Error: failed to create script file. Error in Main of modRegisterMSOCX."}));
    EXPECT_TRUE(bed.starts().empty());
}

TEST(Setup, FindAFileMessages) {
    SetupBed bed(
        MachineBuilder().win7x64().drive('E', DriveType::CdRom, false).file("C:\\Data\\Hidden.ocx", "", 2));
    EXPECT_FALSE(setup::FindAFile(bed.s, "C:\\Data", "hidden.ocx", false)); // hidden files are not listed
    EXPECT_FALSE(setup::FindAFile(bed.s, "C:\\Nowhere", "x", false));
    EXPECT_FALSE(setup::FindAFile(bed.s, "E:\\", "x", false));
    EXPECT_FALSE(setup::FindAFile(bed.s, "C:\\Nowhere", "x", true));
    EXPECT_EQ(bed.texts(),
              (std::vector<std::string>{"Error: Specified path 'C:\\Nowhere' not found. Please select again.",
                                        "Error: Specified drive or directory not ready or missing."}));
}

TEST(Setup, PercentInTheDistributionPathIsDoubledInTheScript) {
    SetupBed bed(MachineBuilder()
                     .win7x64()
                     .program("D:\\Kit 100%\\Setup.exe")
                     .file("C:\\Windows\\system32\\TABCTL32.ocx"));
    std::string windowsDir;
    ASSERT_TRUE(setup::CreateScripts(bed.s, "RegisterOCX.bat", windowsDir));
    EXPECT_EQ(windowsDir, "C:\\Windows");
    const std::string text = bed.test->machine().files().readFile(kScript);
    EXPECT_NE(text.find("Copy /Y \"D:\\Kit 100%%\\data\\KORVALib.dll\" "), std::string::npos) << text;
}

// A folder the programs cannot name (a character of another script, read as '?', or so deep
// that the distribution's files pass MAX_PATH) is said in one box, before any script or start.
TEST(Setup, AFolderTheProgramsCannotNameIsSaidInOneBoxBeforeAnything) {
    const std::string deep = "D:\\" + std::string(193, 'k'); // 196 + 64 reach 260
    for (const std::string& folder : {std::string("C:\\Users\\???????\\Desktop\\KORVA Suite"), deep}) {
        SetupBed bed(MachineBuilder().win7x64().program(folder + "\\Setup.exe"));
        bed.ui.answer(kQuestion, MsgResult::Yes);
        setup::Main(bed.s);
        ASSERT_EQ(bed.texts().size(), 1u) << folder;
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
        EXPECT_NE(bed.texts()[0].find("cannot run from the folder " + folder + "."), std::string::npos);
        EXPECT_TRUE(bed.starts().empty()) << folder;
        EXPECT_FALSE(bed.test->machine().files().exists(kScript));
    }
    // One character shallower, it starts.
    SetupBed fits(MachineBuilder().win7x64().program(deep.substr(0, deep.size() - 1) + "\\Setup.exe"));
    fits.ui.answer(kQuestion, MsgResult::No);
    setup::Main(fits.s);
    EXPECT_EQ(fits.starts().size(), 1u);
}

// A damaged registry file is said once, by its name, as the suite says it, before the question,
// the script or a start.
TEST(Setup, AnUnreadableRegistryIsSaidOnceBeforeAnything) {
    SetupBed bed(distribution());
    std::ofstream(bed.test->folder() / "registry.reg", std::ios::binary | std::ios::trunc)
        << "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\nrubbish\r\n";
    bed.ui.answer(kQuestion, MsgResult::Yes);
    setup::Main(bed.s);
    EXPECT_EQ(bed.texts(), std::vector<std::string>{"Error: The registry of this machine cannot be read: "
                                                    "registry.reg:3: expected a key or a value\r\nThe suite "
                                                    "cannot tell what is installed and does not start."});
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(bed.starts().empty());
    EXPECT_FALSE(bed.test->machine().files().exists(kScript));
}
