// Text-file helpers: writing line lists, finding a line, waiting for a file, path tidying.
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Files.h"
#include "suite/scripts/Utility.h"

using namespace korva;
using namespace korva::testing;

namespace {

class TextFiles : public ::testing::Test {
protected:
    SuiteBed bed{MachineBuilder().win7x64().dir("C:\\Work")};
    Suite& s = bed.suite;
    FileSystem& files() { return bed.machine().files(); }
};

} // namespace

TEST_F(TextFiles, WritesEveryLineWithCrLfInCodePage1252) {
    ASSERT_TRUE(CreateATextFile(s, " out.bat ", " C:\\Work ", {"@echo off", "", "caf\xE9"}));
    EXPECT_EQ(files().readFile("C:\\Work\\out.bat"), "@echo off\r\n\r\ncaf\xE9\r\n");
    ASSERT_TRUE(CreateATextFile(s, "empty.txt", "C:\\Work", {}));
    EXPECT_EQ(files().readFile("C:\\Work\\empty.txt"), "\r\n");
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST_F(TextFiles, ReplacesAnExistingFileWithoutLeavingATemporaryOne) {
    ASSERT_TRUE(CreateATextFile(s, "x.sql", "C:\\Work", {"a long first line", "and a second"}));
    ASSERT_TRUE(CreateATextFile(s, "x.sql", "C:\\Work", {"short"}));
    EXPECT_EQ(files().readFile("C:\\Work\\x.sql"), "short\r\n");
    const auto entries = files().list("C:\\Work");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "x.sql");
}

TEST_F(TextFiles, MissingFolderShowsTheCriticalBoxAndCreatesNothing) {
    EXPECT_FALSE(CreateATextFile(s, "x.bat", "C:\\Work\\Missing", {"line"}));
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text, "Error: Path not found in CreateATextFile of module Utility.\r\n"
                                      "       Failed to create C:\\Work\\Missing\\x.bat. Program aborted.");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(bed.ui.boxes()[0].buttons, MsgButtons::OK);
    EXPECT_FALSE(files().exists("C:\\Work\\Missing"));
    EXPECT_TRUE(files().list("C:\\Work").empty());
}

TEST_F(TextFiles, FindStringInAFileReturnsTheFirstMatchingLineTrimmed) {
    files().writeFileAtomic("C:\\Work\\out.txt", "first\r\n\r\n  Variable_name Value  \r\nhave_innodb YES\r\n"
                                                 "  last KEY here  ");
    files().writeFileAtomic("C:\\Work\\one.txt", "only line");
    struct Case {
        const char* file;
        const char* text;
        bool found;
        const char* line;
    };
    const Case cases[] = {
        {"out.txt", " have_INNODB ", true, "have_innodb YES"},
        {"out.txt", "key", true, "last KEY here"}, // the last line, without a line end
        {"out.txt", "value", true, "Variable_name Value"},
        {"one.txt", "LINE", true, "only line"},
        {"out.txt", "absent", false, "unchanged"},
        {"missing.txt", "first", false, "unchanged"},
    };
    for (const Case& c : cases) {
        std::string line = "unchanged";
        EXPECT_EQ(FindStringInAFile(s, std::string("C:\\Work\\") + c.file, c.text, line), c.found) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST_F(TextFiles, CheckFileExistsPausesAboutTwoSecondsPerAttempt) {
    // The clock starts at second 40 of a minute.
    bed.machine().setClock(std::make_unique<ManualClock>(DateTime{2026, 12, 30, 3, 27, 40}));
    auto& clock = dynamic_cast<ManualClock&>(bed.machine().clock());
    files().writeFileAtomic("C:\\Work\\result.txt", "done");
    EXPECT_TRUE(CheckFileExists(s, "C:\\Work", "RESULT.TXT"));
    EXPECT_EQ(clock.elapsedMs(), 2000);
    EXPECT_EQ(bed.ui.doEventsCount(), 1);

    EXPECT_FALSE(CheckFileExists(s, "C:\\Work", "never.txt"));
    EXPECT_EQ(clock.elapsedMs(), 2000 + 9 * 2000);
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST_F(TextFiles, CheckFileExistsFindsAHiddenFileByOpeningItAndStopsAtTheMinute) {
    bed.machine().setClock(std::make_unique<ManualClock>(DateTime{2026, 12, 30, 3, 27, 59}));
    auto& clock = dynamic_cast<ManualClock&>(bed.machine().clock());
    files().writeFileAtomic("C:\\Work\\h.txt", "x");
    files().setAttributes("C:\\Work\\h.txt", fileattr::Hidden);
    EXPECT_TRUE(CheckFileExists(s, "C:\\Work", "h.txt"));
    EXPECT_EQ(clock.elapsedMs(), 1000); // the pause ends when the minute turns
}

TEST(ReplaceCharacter, ReplacesEveryOccurrenceOrRefusesNonCharacters) {
    SuiteBed bed;
    EXPECT_EQ(ReplaceCharacter(bed.suite, "C:\\MySQL\\data\\", "\\", "/"), "C:/MySQL/data/");
    EXPECT_EQ(ReplaceCharacter(bed.suite, "aAa", " a ", "b"), "bAb");
    EXPECT_EQ(ReplaceCharacter(bed.suite, "", "\\", "/"), "");
    EXPECT_TRUE(bed.ui.boxes().empty());

    for (const auto& [find, replacement] :
         std::vector<std::pair<std::string, std::string>>{{"\\\\", "/"}, {" ", "/"}, {"\\", ""}}) {
        bed.ui.clearBoxes();
        EXPECT_EQ(ReplaceCharacter(bed.suite, "C:\\x", find, replacement), "");
        ASSERT_EQ(bed.ui.boxes().size(), 1u);
        EXPECT_EQ(
            bed.ui.boxes()[0].text,
            "Error: paramemter entered must be a character. Error in ReplaceCharacter of module Utility");
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    }
}

TEST(DeleteLastBackSlash, TrimsAndDropsOneTrailingBackslash) {
    SuiteBed bed;
    const std::pair<const char*, const char*> cases[] = {
        {"  C:\\MySQL\\  ", "C:\\MySQL"},
        {"C:\\MySQL", "C:\\MySQL"},
        {"C:\\", "C:"},
        {"C:\\x\\\\", "C:\\x\\"},
        {"", ""},
        {"   ", ""},
        {"C:\\a \\", "C:\\a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DeleteLastBackSlash(bed.suite, in), out) << '"' << in << '"';
}
