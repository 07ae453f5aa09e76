// Finding the KORVA application: the quick search, its folder walk, and the thorough search
// driven through its form.
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Files.h"
#include "suite/detect/FolderWalk.h"
#include "suite/detect/KORVASearch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kPackage = "\\gov\\telma\\vask\\korva\\master\\gui";

// An installed application under root: the identifying files, with the ANT_HOME line and the
// release date as given.
MachineBuilder& korvaAt(MachineBuilder& b, const std::string& root, const std::string& antHome = "",
                        const std::string& releaseDate = "2010/08/26") {
    return b
        .file(root + "\\setenv.bat", "@echo off\r\nset JAVA_HOME=C:\\Java\r\nset ANT_HOME=" +
                                         (antHome.empty() ? root + "\\Ant" : antHome) + "\r\n")
        .file(root + kPackage + "\\KORVAWindow.java",
              "package gov.telma.vask.korva.master.gui;\r\n  static final String KORVA_RELEASE_DATE = \"" +
                  releaseDate + "\";\r\n")
        .file(root + "\\ant\\bin\\ant.bat", "")
        .file(root + "\\KORVAMaster.bat", "");
}

void asXp(Suite& s) {
    s.gPathProgramFiles = "C:\\Program Files";
    s.gWinVersionCode = 5120;
}

void asWin7x64(Suite& s) {
    s.gPathProgramFiles = "C:\\Program Files (x86)";
    s.gWinVersionCode = 6121;
}

// Runs a check as an ordinary user: rights that read any folder would hide what denied access
// does. True when the check held.
bool asOrdinaryUser(SuiteBed& bed, const std::function<bool()>& check) {
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        namespace fs = std::filesystem;
        fs::permissions(bed.machine().folder(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        const bool user = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(user && check() ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The thorough-search form, loaded, with a start folder typed in.
Form& searchForm(SuiteBed& bed, const std::string& typed) {
    Form& f = bed.suite.forms().frmSelectKORVADirectory();
    bed.ui.loadForm(f);
    f.ctl("txtDirectory").setText(typed);
    return f;
}

} // namespace

TEST(QuickSearch, XpProgramFilesFoundWithoutWalk) {
    MachineBuilder b = MachineBuilder().xp32();
    SuiteBed bed(korvaAt(b, "C:\\Program Files\\KORVA20100826"));
    asXp(bed.suite);
    EXPECT_TRUE(SearchKORVAStep1(bed.suite, false));
    EXPECT_EQ(bed.ui.doEventsCount(), 0); // no folder was walked
    EXPECT_EQ(bed.suite.status.strKORVADirectory, "C:\\Program Files\\KORVA20100826");
    EXPECT_EQ(bed.suite.status.strStatusKORVADirectory, "Installed");
    EXPECT_EQ(bed.caption("lblKORVAdirectory"), "C:\\Program Files\\KORVA20100826");
    EXPECT_TRUE(bed.win().ctl("FrameImportantInstallKORVA").visible());
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(QuickSearch, Win7x64FoundByWalkUnderUsers) {
    MachineBuilder b = MachineBuilder().win7x64().dir("C:\\Users\\alice\\Documents");
    SuiteBed bed(korvaAt(b, "C:\\Users\\bob\\KORVA20100826"));
    asWin7x64(bed.suite);
    EXPECT_TRUE(SearchKORVAStep1(bed.suite, true));
    EXPECT_GT(bed.ui.doEventsCount(), 0);
    EXPECT_EQ(bed.suite.status.strKORVADirectory, "C:\\Users\\bob\\KORVA20100826");
    EXPECT_EQ(bed.suite.search.gstrKORVAMasterPath, "C:\\Users\\bob\\KORVA20100826");
}

TEST(QuickSearch, MissingProgramFileGivesMessageUnlessSilentAndRejects) {
    for (bool silent : {false, true}) {
        MachineBuilder b = MachineBuilder().xp32();
        korvaAt(b, "C:\\Program Files\\KORVA20100826");
        SuiteBed bed(b);
        asXp(bed.suite);
        bed.machine().files().removeFile("C:\\Program Files\\KORVA20100826\\KORVAMaster.bat");
        EXPECT_FALSE(SearchKORVAStep1(bed.suite, silent));
        EXPECT_EQ(bed.boxTexts().size(), silent ? 0u : 1u);
        if (!silent) {
            EXPECT_EQ(bed.boxTexts()[0],
                      "KORVA was not found after a quick search. KORVA may not be installed, or may "
                      "be installed but needs an exhaustive search to find it.");
        }
        EXPECT_EQ(bed.suite.status.strKORVADirectory, "Unknown");
        EXPECT_EQ(bed.suite.status.strStatusKORVADirectory, "Unknown");
        EXPECT_FALSE(bed.win().ctl("FrameImportantInstallKORVA").visible());
    }
}

TEST(QuickSearch, NothingInstalledLeavesDirectoryUnknown) {
    SuiteBed bed(MachineBuilder().win7x64());
    asWin7x64(bed.suite);
    EXPECT_FALSE(SearchKORVAStep1(bed.suite, false));
    EXPECT_EQ(bed.suite.status.strKORVADirectory, "Unknown");
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(FolderWalk, ReverseOrderDepthFirstTestBeforeDescent) {
    struct Case {
        std::vector<std::string> dirs;
        std::string found;
    } cases[] = {
        // bob comes before alice; its deeper match wins over alice's shallow one.
        {{"C:\\Users\\alice\\KORVA20100826", "C:\\Users\\bob\\deep\\KORVA20100826"},
         "C:\\Users\\bob\\deep\\KORVA20100826"},
        // A folder is tested before the walk looks inside it.
        {{"C:\\Users\\carl\\KORVA20100826\\inner\\KORVA20100826"}, "C:\\Users\\carl\\KORVA20100826"},
        // A name that merely ends with the one asked for matches too, in any case.
        {{"C:\\Users\\dan\\Mykorva20100826"}, "C:\\Users\\dan\\Mykorva20100826"},
    };
    for (const auto& c : cases) {
        MachineBuilder b = MachineBuilder().win7x64();
        for (const auto& d : c.dirs)
            b.dir(d);
        SuiteBed bed(b);
        EXPECT_TRUE(SearchKORVAStep2(bed.suite, "C:\\Users", "KORVA20100826"));
        EXPECT_EQ(bed.suite.search.gstrSearchResult, c.found);
    }
}

TEST(FolderWalk, UnreadableFolderIsSkippedAndTheWalkGoesOn) {
    MachineBuilder b =
        MachineBuilder().win7x64().dir("C:\\Users\\zoe\\locked\\inner").dir("C:\\Users\\amy\\KORVA20100826");
    SuiteBed bed(b);
    const auto locked = bed.machine().files().hostPath("C:\\Users\\zoe\\locked");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    EXPECT_TRUE(asOrdinaryUser(bed, [&] {
        return ::access(locked.c_str(), R_OK) != 0 &&
               SearchKORVAStep2(bed.suite, "C:\\Users", "KORVA20100826") &&
               bed.suite.search.gstrSearchResult == "C:\\Users\\amy\\KORVA20100826" &&
               bed.ui.boxes().empty(); // denied access shows nothing
    }));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// A name with no code-page-1252 form or with a character Windows forbids cannot be named, and a
// folder that may be read but not searched cannot be entered: both pass without a word, at
// every start-up as in the thorough search.
TEST(FolderWalk, FoldersTheMachineCannotNameOrEnterPassSilently) {
    MachineBuilder b =
        MachineBuilder().win7x64().dir("C:\\Users\\zed\\inner").dir("C:\\Users\\amy\\KORVA20100826");
    SuiteBed bed(b);
    const auto users = bed.machine().files().hostPath("C:\\Users");
    std::filesystem::create_directories(users / "\xE6\x97\xA5\xE6\x9C\xAC" / "KORVA20100826"); // Japanese
    std::filesystem::create_directories(users / "why?" / "inner");
    std::filesystem::permissions(users / "zed", std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
    EXPECT_TRUE(asOrdinaryUser(bed, [&] {
        const bool quick = SearchKORVAStep2(bed.suite, "C:\\Users", "KORVA20100826") &&
                           bed.suite.search.gstrSearchResult == "C:\\Users\\amy\\KORVA20100826";
        bed.suite.search.gstrSearchResult.clear();
        const bool thorough = !SearchAfileRecursive(bed.suite, "C:\\Users", "C:\\Users", "KORVAWindow.java",
                                                    "KORVA_RELEASE_DATE", "2010/08/26", false);
        return quick && thorough && bed.ui.boxes().empty();
    }));
    std::filesystem::permissions(users / "zed", std::filesystem::perms::owner_all);
}

TEST(FolderWalk, LinkBackToAnAncestorEnds) {
    // C:\Users\bob\loop leads back to C:\Users; the walk must still reach alice afterwards.
    MachineBuilder b =
        MachineBuilder().win7x64().dir("C:\\Users\\bob").dir("C:\\Users\\alice\\KORVA20100826");
    SuiteBed bed(b);
    const auto users = bed.machine().files().hostPath("C:\\Users");
    std::filesystem::create_directory_symlink(users, users / "bob" / "loop");
    std::filesystem::create_directory_symlink(users, users / "bob" / "loop2");
    EXPECT_TRUE(SearchKORVAStep2(bed.suite, "C:\\Users", "KORVA20100826"));
    EXPECT_EQ(bed.suite.search.gstrSearchResult, "C:\\Users\\alice\\KORVA20100826");

    Form& f = searchForm(bed, "C:\\Users");
    f.ctl("cmdStartSearch").click();
    EXPECT_EQ(bed.boxTexts().back(),
              "KORVA was not found in the specified drive (C:\\Users\\). KORVA may not be "
              "installed, or may be installed elsewhere.");
}

namespace {

// A chain root\d\d\...\d of the given depth, made below the host's own path limit by working
// relative to each folder; beside: a folder made beside each level's next (none when empty).
void makeChain(const std::filesystem::path& root, int depth, const char* beside = "") {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        if (*beside) {
            ASSERT_EQ(::mkdirat(fd, beside, 0755), 0);
        }
        ASSERT_EQ(::mkdirat(fd, "level_of_the_tree", 0755), 0);
        const int next = ::openat(fd, "level_of_the_tree", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    ::close(fd);
}

// Removes such a chain one level at a time: the grandchild moves up, the emptied child goes.
void removeChain(const std::filesystem::path& root, const std::string& beside = "") {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    if (!beside.empty())
        ::unlinkat(fd, beside.c_str(), AT_REMOVEDIR);
    while (::renameat(fd, "level_of_the_tree/level_of_the_tree", fd, "moved") == 0) {
        if (!beside.empty())
            ::unlinkat(fd, ("level_of_the_tree/" + beside).c_str(), AT_REMOVEDIR);
        ::unlinkat(fd, "level_of_the_tree", AT_REMOVEDIR);
        ::renameat(fd, "moved", fd, "level_of_the_tree");
    }
    ::unlinkat(fd, "level_of_the_tree", AT_REMOVEDIR);
    ::close(fd);
}

} // namespace

// Deeper than the host can name in one path: each folder is opened from its parent. The walk
// goes down first and meets the deepest application folder first, on its way back.
TEST(FolderWalk, AFolderDeeperThanAnyHostPathIsFound) {
    SuiteBed bed(MachineBuilder().win7x64().dir("C:\\Deep"));
    const auto root = bed.machine().files().hostPath("C:\\Deep");
    makeChain(root, 3000, "KORVA20100826");
    std::string expected = "C:\\Deep";
    for (int i = 0; i < 2999; ++i)
        expected += "\\level_of_the_tree";
    EXPECT_TRUE(SearchKORVAStep2(bed.suite, "C:\\Deep", "KORVA20100826"));
    EXPECT_EQ(bed.suite.search.gstrSearchResult, expected + "\\KORVA20100826");
    EXPECT_TRUE(bed.ui.boxes().empty());
    removeChain(root, "KORVA20100826");
}

// Every level keeps a folder still to walk, so every level's folder is wanted again on the way
// back: with few handles allowed, they are closed on the way down and found again on the way up,
// and a link back to the start, closed long before, is still known.
TEST(FolderWalk, AWalkDeeperThanItsHandlesReturnsThroughEveryLevel) {
    SuiteBed bed(MachineBuilder().win7x64().dir("C:\\Deep"));
    const auto root = bed.machine().files().hostPath("C:\\Deep");
    makeChain(root, 300, "a_leaf");
    std::filesystem::create_directory_symlink(root, root / "a_leaf" / "loop");
    bed.machine().files().createDirectory("C:\\Deep\\0_korva\\KORVA20100826"); // walked last
    EXPECT_TRUE(asOrdinaryUser(bed, [&] {
        const rlimit few{100, 100};
        return ::setrlimit(RLIMIT_NOFILE, &few) == 0 &&
               SearchKORVAStep2(bed.suite, "C:\\Deep", "KORVA20100826") &&
               bed.suite.search.gstrSearchResult == "C:\\Deep\\0_korva\\KORVA20100826" &&
               bed.ui.boxes().empty() &&
               bed.ui.doEventsCount() == 1 + 300 * 2 + 1; // the start, each level and its leaf, 0_korva
    }));
    std::filesystem::remove(root / "a_leaf" / "loop");
    removeChain(root, "a_leaf");
}

// A folder link into a deep tree elsewhere: coming back, ".." of the link's folder is not the
// folder that holds the link, which is then opened again from the start.
TEST(FolderWalk, ComingBackFromADeepLinkedTreeTheWalkGoesOn) {
    SuiteBed bed(MachineBuilder().win7x64().dir("C:\\Root\\a_korva\\KORVA20100826").dir("C:\\Elsewhere"));
    const auto elsewhere = bed.machine().files().hostPath("C:\\Elsewhere");
    makeChain(elsewhere, 150, "");
    std::filesystem::create_directory_symlink(elsewhere,
                                              bed.machine().files().hostPath("C:\\Root") / "b_link");
    EXPECT_TRUE(SearchKORVAStep2(bed.suite, "C:\\Root", "KORVA20100826"));
    EXPECT_EQ(bed.suite.search.gstrSearchResult, "C:\\Root\\a_korva\\KORVA20100826");
    EXPECT_EQ(bed.ui.doEventsCount(), 1 + 1 + 150 + 1); // the start, the link, the chain, a_korva
    removeChain(elsewhere, "");
}

TEST(FolderWalk, TenThousandFoldersDeepEnds) {
    SuiteBed bed(MachineBuilder().win7x64().dir("C:\\Deep"));
    const auto root = bed.machine().files().hostPath("C:\\Deep");
    makeChain(root, 10000);
    EXPECT_FALSE(SearchKORVAStep2(bed.suite, "C:\\Deep", "KORVA20100826"));
    EXPECT_GT(bed.ui.doEventsCount(), 100);
    EXPECT_LE(bed.ui.boxes().size(), 1u); // at most the one folder the host cannot reach

    bed.ui.clearBoxes();
    Form& f = searchForm(bed, "C:\\Deep");
    f.ctl("cmdStartSearch").click();
    EXPECT_EQ(bed.boxTexts().back(),
              "KORVA was not found in the specified drive (C:\\Deep\\). KORVA may not be "
              "installed, or may be installed elsewhere.");
    removeChain(root);
}

TEST(ThoroughSearch, FindsByReleaseDateAndPublishes) {
    MachineBuilder b = MachineBuilder().win7x64().dir("C:\\Tools\\x");
    SuiteBed bed(korvaAt(b, "C:\\Apps\\KORVA2010"));
    std::vector<std::string> shown;
    bed.ui.onDoEvents = [&] {
        shown.push_back(bed.suite.forms().frmSelectKORVADirectory().ctl("txtDisplaySearchPath").text());
    };
    Form& f = searchForm(bed, "C:\\Apps\\");
    f.ctl("cmdStartSearch").click();
    EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{"KORVA was found at C:\\Apps\\KORVA2010"});
    EXPECT_EQ(bed.suite.status.strKORVADirectory, "C:\\Apps\\KORVA2010");
    EXPECT_EQ(bed.caption("txtKORVAAppDir"), "C:\\Apps\\KORVA2010");
    EXPECT_EQ(f.ctl("txtDisplaySearchPath").text(), "C:\\Apps\\KORVA2010");
    EXPECT_TRUE(f.ctl("cmdStartSearch").enabled());
    EXPECT_FALSE(f.ctl("cmdStop").enabled());
    // While the walk ran, the display showed the first file it examined.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "C:\\Apps\\KORVA2010\\KORVAMaster.bat"), shown.end());
}

TEST(ThoroughSearch, HiddenOrSystemMainSourceIsPassedOver) {
    for (unsigned attribute : {fileattr::Hidden, fileattr::System}) {
        SCOPED_TRACE(attribute);
        MachineBuilder b = MachineBuilder().win7x64();
        korvaAt(b, "C:\\Apps\\KORVA2010");   // walked first
        korvaAt(b, "C:\\Apps\\B_KORVA2010"); // walked second
        SuiteBed bed(b);
        bed.suite.machine.files().setAttributes(
            std::string("C:\\Apps\\KORVA2010") + kPackage + "\\KORVAWindow.java", attribute);
        searchForm(bed, "C:\\Apps").ctl("cmdStartSearch").click();
        EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{"KORVA was found at C:\\Apps\\B_KORVA2010"});
    }
}

TEST(BothSearches, WrongAntHomeIsRefused) {
    MachineBuilder b = MachineBuilder().xp32();
    SuiteBed bed(korvaAt(b, "C:\\Program Files\\KORVA20100826", "C:\\OtherAnt"));
    asXp(bed.suite);
    EXPECT_FALSE(SearchKORVAStep1(bed.suite, false));
    EXPECT_TRUE(bed.ui.boxes().empty()); // no setenv line: not even the quick-search message
    EXPECT_EQ(bed.suite.status.strStatusKORVADirectory, "Unknown");

    Form& f = searchForm(bed, "C:\\Program Files");
    f.ctl("cmdStartSearch").click();
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"KORVA was not found in the specified drive (C:\\Program "
                                       "Files\\). KORVA may not be installed, or may be installed "
                                       "elsewhere."});
    EXPECT_EQ(bed.suite.status.strKORVADirectory, "Unknown");
}

TEST(BothSearches, OtherReleaseDateOnlyPassesTheQuickSearch) {
    MachineBuilder b = MachineBuilder().xp32();
    SuiteBed bed(korvaAt(b, "C:\\Program Files\\KORVA20100826", "", "2009/12/04"));
    Form& f = searchForm(bed, "C:\\");
    f.ctl("cmdStartSearch").click();
    EXPECT_EQ(bed.suite.status.strStatusKORVADirectory, "Unknown");
    EXPECT_EQ(bed.boxTexts().size(), 1u);

    asXp(bed.suite);
    EXPECT_TRUE(SearchKORVAStep1(bed.suite, false));
    EXPECT_EQ(bed.suite.status.strKORVADirectory, "C:\\Program Files\\KORVA20100826");
}

TEST(ThoroughSearch, StopEndsTheWalkAtTheNextFolder) {
    MachineBuilder b = MachineBuilder().win7x64();
    for (int i = 0; i < 20; ++i)
        b.dir("C:\\Data\\f" + std::to_string(i) + "\\sub");
    korvaAt(b, "C:\\Data\\a_first\\KORVA"); // walked last
    SuiteBed bed(b);
    Form& f = searchForm(bed, "C:\\Data");
    int atStop = -1;
    bed.ui.onDoEvents = [&] {
        if (bed.ui.doEventsCount() == 5) {
            f.ctl("cmdStop").click();
            atStop = bed.ui.doEventsCount();
        }
    };
    f.ctl("cmdStartSearch").click();
    EXPECT_EQ(bed.ui.doEventsCount(), atStop); // no folder entered after the press
    EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{"User stopped searching KORVA. KORVA was not found."});
    EXPECT_EQ(f.ctl("txtDisplaySearchPath").text(), "");
    EXPECT_TRUE(f.ctl("cmdStartSearch").enabled());
    EXPECT_FALSE(f.ctl("cmdStop").enabled());
    EXPECT_EQ(bed.suite.status.strStatusKORVADirectory, "Unknown");
}

TEST(ThoroughSearch, MissingStartFolderOrDrive) {
    struct Case {
        std::string typed, message;
    } cases[] = {
        {"Q:\\",
         "The directory 'Q:\\' that you entered does not exist. Please enter again.  Or click 'Exit'."},
        {"C:\\Nowhere",
         "The directory 'C:\\Nowhere' that you entered does not exist. Please enter again.  Or click "
         "'Exit'."},
    };
    for (const auto& c : cases) {
        SuiteBed bed(MachineBuilder().win7x64());
        Form& f = searchForm(bed, c.typed);
        f.ctl("cmdStartSearch").click();
        EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
        EXPECT_TRUE(f.ctl("cmdStartSearch").enabled());
        EXPECT_FALSE(f.ctl("cmdStop").enabled());
        EXPECT_EQ(bed.ui.doEventsCount(), 0);
    }
}

TEST(ThoroughSearch, DriveNotReady) {
    SuiteBed bed(MachineBuilder().win7x64().drive('E', DriveType::CdRom, false));
    Form& f = searchForm(bed, "");
    f.ctl("DrvList").setCaption("e:");
    bed.ui.clearBoxes();
    f.ctl("cmdStartSearch").click();
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"The drive 'e:' that you entered does not exist. Please enter "
                                       "again.  Or click 'Exit'."});
}

TEST(CheckUpdateKORVA, QuestionOpensTheSearchFormOnYes) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SuiteBed bed(MachineBuilder().win7x64());
        asWin7x64(bed.suite);
        bed.ui.answer("would you like to do a more thorough seach", answer);
        int shown = 0;
        bed.ui.onShowModal = [&](Form& form) { shown += form.name() == "frmSelectKORVADirectory"; };
        EXPECT_FALSE(CheckUpdateKORVA(bed.suite, true));
        ASSERT_EQ(bed.ui.boxes().size(), 1u);
        EXPECT_EQ(bed.ui.boxes()[0].text, "A quick search did not find KORVA2010a application, would you "
                                          "like to do a more thorough seach on "
                                          "hard drive(s), which may take a while?\r\nIf KORVA2010a "
                                          "application has not been installed, click "
                                          "'No' since there's no need to search for it.");
        EXPECT_EQ(shown, answer == MsgResult::Yes ? 1 : 0);
    }
}

// The form is shown inside the check's busy spell: its handlers leave the pointer to the check,
// and its load and drive change report failures with the critical icon.
TEST(CheckUpdateKORVA, TheSearchFormKeepsTheChecksBusyPointer) {
    SuiteBed bed(MachineBuilder().win7x64().drive('E', DriveType::CdRom, false));
    asWin7x64(bed.suite);
    bed.ui.answer("would you like to do a more thorough seach", MsgResult::Yes);
    std::vector<bool> busy;
    bed.ui.onShowModal = [&](Form& f) {
        busy.push_back(bed.ui.busy());
        bed.ui.clearBoxes();
        f.ctl("DrvList").setCaption("e:");
        busy.push_back(bed.ui.busy());
        f.ctl("txtDirectory").setText("C:\\Nowhere");
        f.ctl("cmdStartSearch").click();
        busy.push_back(bed.ui.busy());
        ASSERT_EQ(bed.ui.boxes().size(), 2u);
        EXPECT_TRUE(bed.ui.boxes()[0].text.ends_with(" in DrvList_Change of module frmSelectKORVADirectory"))
            << bed.ui.boxes()[0].text;
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    };
    EXPECT_FALSE(CheckUpdateKORVA(bed.suite, true));
    EXPECT_EQ(busy, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(bed.ui.busy());
}

TEST(GetKORVAHomeDir, PackageFolderGivesTheRoot) {
    SuiteBed bed(MachineBuilder().win7x64().dir("C:\\Apps"));
    EXPECT_EQ(getKORVAHomeDir(bed.suite, "C:\\K\\gov\\telma\\vask\\korva\\master\\gui\\"), "C:\\K");
    EXPECT_EQ(getKORVAHomeDir(bed.suite, " C:\\Apps\\ "), "C:\\Apps");
    EXPECT_EQ(getKORVAHomeDir(bed.suite, "C:\\Missing"), "");
    EXPECT_EQ(getKORVAHomeDir(bed.suite, "C:\\K\\GOV\\telma\\vask\\korva\\x"),
              ""); // the package test is exact
}

TEST(ProgressThrottle, ShowsAtMostOneItemPer50MsOfTheMachinesClock) {
    ManualClock clock;
    ProgressThrottle throttle(clock);
    EXPECT_TRUE(throttle.due()) << "the first item";
    throttle.shown();
    EXPECT_FALSE(throttle.due());
    clock.advance(std::chrono::milliseconds(49));
    EXPECT_FALSE(throttle.due());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(throttle.due());
}
