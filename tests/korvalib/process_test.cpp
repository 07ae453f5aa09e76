// Starting files through the machine's shell, and the directory test.
#include "LibFixture.h"
#include "platform/testing/HostProcesses.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace korva;
using namespace korva::testing;

namespace {

struct Start {
    std::string file, parameters;
    int code;
};

// The machine's starts, as the shell reports them.
void recordStarts(Lib& lib, std::vector<Start>& starts) {
    lib.machine().shell().setObserver(
        [&starts](const std::string& file, const std::string& parameters, int code) {
            starts.push_back({file, parameters, code});
        });
}

MachineBuilder scripts() {
    return MachineBuilder()
        .win7x64()
        .file("C:\\Scripts\\go.bat", "@echo off\r\n")
        .file("C:\\Scripts\\data.xyz", "x");
}

TEST(RunBatch, ResultByShellCodeNeverAMessage) {
    const std::pair<const char*, std::int16_t> cases[] = {
        {"C:\\Scripts\\go.bat", 0},       {"\"C:\\Scripts\\go.bat\"", 0},
        {"C:\\Scripts\\missing.bat", -1}, // file not found
        {"C:\\Scripts\\data.xyz", -1},    // no associated program
        {"C:\\No Folder\\go.bat", -2},    // path not found is no "known" code
    };
    for (const auto& [file, expected] : cases) {
        Lib lib(scripts());
        EXPECT_EQ(lib->RunBatch(file, "/x \"a b\""), expected) << file;
        EXPECT_TRUE(lib.ui().boxes().empty()) << file;
    }
}

TEST(RunBatch, HandsFileAndParametersOverAsGiven) {
    Lib lib(scripts());
    std::vector<Start> starts;
    recordStarts(lib, starts);
    ASSERT_EQ(lib->RunBatch("\"C:\\Scripts\\go.bat\"", "3 \"C:\\My Data\""), 0);
    ASSERT_EQ(lib->RunBatch("C:\\Scripts\\go.bat"), 0);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].parameters, "3 \"C:\\My Data\"");
    EXPECT_EQ(starts[1].parameters, "");
}

// A machine with /bin/sleep as C:\Tools\sleep.exe.
MachineBuilder withSleep() {
    std::ifstream sleepBinary("/bin/sleep", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(sleepBinary)), std::istreambuf_iterator<char>());
    return MachineBuilder().win7x64().file("C:\\Tools\\sleep.exe", image);
}

void makeExecutable(Lib& lib, const char* winPath) {
    std::filesystem::permissions(lib.machine().files().hostPath(winPath), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
}

TEST(RunBatch, ReturnsWithoutWaitingForTheProgram) {
    ASSERT_TRUE(std::filesystem::exists("/bin/sleep"));
    Lib lib(withSleep());
    makeExecutable(lib, "C:\\Tools\\sleep.exe");

    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(lib->RunBatch("C:\\Tools\\sleep.exe", "5"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

// Processes whose parent is this one.
std::vector<int> children() {
    std::vector<int> pids;
    for (const ChildProcess& child : childProcesses())
        pids.push_back(child.pid);
    return pids;
}

// The library may be unloaded as soon as its object is released, so nothing of its code may
// stay behind for a started program: no thread to reap it, no child of ours to reap.
TEST(RunBatch, LeavesNothingRunningForTheProgram) {
    ASSERT_TRUE(std::filesystem::exists("/bin/sleep"));
    Lib lib(withSleep());
    makeExecutable(lib, "C:\\Tools\\sleep.exe");
    const std::size_t threads = threadCount();
    ASSERT_EQ(lib->RunBatch("C:\\Tools\\sleep.exe", "2"), 0);
    EXPECT_EQ(threadCount(), threads);
    EXPECT_EQ(children(), std::vector<int>{});
}

TEST(RunBatchOnDosShell, MissingProgramWarnsOnceAndStillSucceeds) {
    Lib lib(scripts());
    EXPECT_TRUE(lib->RunBatchOnDosShell("C:\\Support_Files\\missing.exe", Variant("3")));
    EXPECT_EQ(lib.boxTexts(),
              std::vector<std::string>{
                  "Error: failed to RunBatchOnDosShell. In RunBatchOnDosShell of module clsKORVALib"});
    EXPECT_EQ(lib.ui().boxes()[0].icon, MsgWarning);
}

TEST(RunBatchOnDosShell, StartsWithTextParametersAndLetsEventsRun) {
    Lib lib(scripts());
    std::vector<Start> starts;
    recordStarts(lib, starts);
    EXPECT_TRUE(lib->RunBatchOnDosShell("C:\\Scripts\\go.bat", Variant(std::int32_t{3})));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].parameters, "3");
    EXPECT_GT(lib.ui().doEventsCount(), 0);
    EXPECT_TRUE(lib.ui().boxes().empty());
}

TEST(RunBatchOnDosShell, MissingParametersAreAnErrorAndStartNothing) {
    Lib lib(scripts());
    std::vector<Start> starts;
    recordStarts(lib, starts);
    EXPECT_FALSE(lib->RunBatchOnDosShell("C:\\Scripts\\go.bat", Variant()));
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(
        lib.boxTexts(),
        std::vector<std::string>{"Error: Argument not optional in RunBatchOnDosShell of module clsKORVALib"});
}

TEST(CheckIfDirectoryExists, OnlyReachableFolders) {
    Lib lib(MachineBuilder()
                .win7x64()
                .file("C:\\Data\\readme.txt")
                .drive('E', DriveType::CdRom, false)
                .drive('F', DriveType::Removable, true));
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Data", true},     {"c:\\DATA", true}, {"C:\\Data\\", true},
        {"C:\\", true},         {"F:\\", true},     {"C:\\Data\\readme.txt", false},
        {"C:\\Missing", false}, {"E:\\", false},    {"Z:\\Data", false},
        {"Data", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(lib->CheckIfDirectoryExists(path), expected) << path;
    EXPECT_TRUE(lib.ui().boxes().empty());
}

} // namespace
