// The platform on the Windows API, run under Wine: registry round trips in the 32-bit view (type
// numbers checked against Windows' own), listings and attributes, renames and folder removal,
// starts and their waits, scripts and their ends, the version and system records.
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

namespace korva {
namespace {

class Win32Machine : public ::testing::Test {
protected:
    std::unique_ptr<Machine> m = Machine::openCurrent();
};

// A folder of this test's own under the temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        char base[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, base);
        path = std::string(base) + "korva-test-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~TempFolder() {
        const std::string cmd = "cmd.exe /c rmdir /s /q \"" + path + "\"";
        std::system(cmd.c_str());
    }
    std::string path;
};

// The files of a folder of the test's own.
class Win32Files : public Win32Machine {
protected:
    TempFolder t;
    FileSystem& files = m->files();
};

constexpr const char* kKey = "SOFTWARE\\KorvaBackendTest";

// The Visual Basic error a call raises, 0 when it raises none.
template <class Call> int vbNumber(Call&& call) {
    try {
        call();
    } catch (const VbError& e) {
        return e.number();
    }
    return 0;
}

std::string environmentValue(const char* name) {
    char value[256] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n ? std::string(value, n) : "<unset>";
}

// The Windows under the test: a 32-bit program on 64-bit Windows runs under WoW64, which tells
// it the machine's own processor in this variable.
bool on64BitWindows() {
    return environmentValue("PROCESSOR_ARCHITEW6432") != "<unset>";
}

TEST_F(Win32Machine, RegistryValuesRoundTripWithTheirTypesInThe32BitView) {
    Registry& reg = m->registry();
    reg.deleteKey(kKey);
    reg.createKey(std::string(kKey) + "\\Sub");
    const std::string multi("a\0b\0", 4);
    const std::vector<std::pair<std::string, RegValue>> values = {
        {"Sz", RegValue::text("C:\\MySQL\\")},
        {"Expand", RegValue::text("%SystemRoot%\\x", REG_EXPAND_SZ)},
        {"Multi", RegValue{REG_MULTI_SZ, multi + '\0'}},
        {"Binary", RegValue{REG_BINARY, std::string("\x01\x00\xff", 3)}},
        {"Dword", RegValue::dword(0x12345678)},
        {"Qword", RegValue::qword(0x0102030405060708ull)},
        {"", RegValue::text("default value")},
        {"Latin", RegValue::text("Caf\xe9")}, // code page 1252 crosses unchanged
    };
    for (const auto& [name, value] : values)
        ASSERT_TRUE(reg.setValue(kKey, name, value)) << name;
    for (const auto& [name, value] : values) {
        auto read = reg.queryValue(kKey, name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(*read, value) << name;
        // 64-bit Windows keeps what a 32-bit program writes under Wow6432Node; a 32-bit Windows
        // has one view, and no such key.
        if (on64BitWindows())
            EXPECT_EQ(reg.queryValue("SOFTWARE\\Wow6432Node\\KorvaBackendTest", name, RegView::Native),
                      value);
        else
            EXPECT_EQ(reg.queryValue(kKey, name, RegView::Native), value);
    }
    EXPECT_FALSE(reg.queryValue(kKey, "Missing"));
    if (on64BitWindows())
        EXPECT_FALSE(reg.queryValue(kKey, "Sz", RegView::Native)) << "the 64-bit view must not see it";
    else
        EXPECT_FALSE(
            reg.openKey("SOFTWARE\\Wow6432Node\\KorvaBackendTest", RegAccess::Read, RegView::Native));
    EXPECT_EQ(reg.subKeys(kKey), std::vector<std::string>{"Sub"});
    EXPECT_EQ(reg.valueNames(kKey).size(), values.size());
    EXPECT_TRUE(reg.openKey(kKey, RegAccess::ReadWrite));

    EXPECT_TRUE(reg.deleteValue(kKey, "Sz"));
    EXPECT_FALSE(reg.queryValue(kKey, "Sz"));
    EXPECT_TRUE(reg.deleteKey(kKey));
    EXPECT_FALSE(reg.openKey(kKey, RegAccess::Read));
    EXPECT_FALSE(reg.setValue(kKey, "Sz", RegValue::text("x"))) << "a value is never written without its key";
    EXPECT_FALSE(reg.deleteKey(kKey));
}

TEST_F(Win32Files, ListingIsSortedIgnoringCaseWithAttributesAndErrorsAsVisualBasicGivesThem) {
    files.createDirectory(t.path + "\\b\\deep");
    files.writeFileAtomic(t.path + "\\C.txt", "one\r\n");
    files.writeFileAtomic(t.path + "\\a.ini", "x");
    files.writeFileAtomic(t.path + "\\hidden.sys", "");
    files.setAttributes(t.path + "\\hidden.sys", fileattr::Hidden | fileattr::System | fileattr::ReadOnly);
    files.writeFileAtomic(t.path + "\\C.txt", "two\r\n"); // replaces

    const auto entries = files.list(t.path);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "a.ini");
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_EQ(entries[1].attributes, fileattr::Directory);
    EXPECT_EQ(entries[2].name, "C.txt");
    EXPECT_EQ(entries[2].size, 5u);
    EXPECT_EQ(entries[3].attributes, fileattr::Hidden | fileattr::System | fileattr::ReadOnly);
    EXPECT_EQ(files.attributes(t.path + "\\hidden.sys"),
              fileattr::Hidden | fileattr::System | fileattr::ReadOnly);
    EXPECT_EQ(files.readFile(t.path + "/c.TXT"), "two\r\n");
    EXPECT_TRUE(files.directoryExists(t.path + "\\B\\DEEP"));
    EXPECT_FALSE(files.fileExists(t.path + "\\b"));
    files.setAttributes(t.path + "\\hidden.sys", fileattr::Normal);
    files.copyFile(t.path + "\\a.ini", t.path + "\\b\\copy.ini");
    EXPECT_EQ(files.readFile(t.path + "\\b\\copy.ini"), "x");
    files.removeFile(t.path + "\\b\\copy.ini");

    EXPECT_EQ(vbNumber([&] { files.list(t.path + "\\missing"); }), vberr::PathNotFound);
    EXPECT_EQ(vbNumber([&] { files.list(t.path + "\\a.ini"); }), vberr::PathNotFound);
    EXPECT_EQ(vbNumber([&] { files.readFile(t.path + "\\missing.txt"); }), vberr::FileNotFound);
    EXPECT_EQ(vbNumber([&] { files.readFile("relative\\file.txt"); }), vberr::PathNotFound);
    EXPECT_EQ(vbNumber([&] { files.writeFileAtomic(t.path + "\\no\\such.txt", "x"); }), vberr::PathNotFound);
    EXPECT_TRUE(files.list(t.path + "\\b\\deep").empty());
}

TEST_F(Win32Files, RenameNeverReplacesAndOnlyAnEmptyFolderIsRemoved) {
    files.createDirectory(t.path + "\\full\\inner");
    files.writeFileAtomic(t.path + "\\a.txt", "a");
    files.writeFileAtomic(t.path + "\\b.txt", "b");

    files.rename(t.path + "\\a.txt", t.path + "\\full\\moved.txt");
    EXPECT_EQ(files.readFile(t.path + "\\full\\moved.txt"), "a");
    files.rename(t.path + "\\full\\inner", t.path + "\\empty");
    EXPECT_TRUE(files.directoryExists(t.path + "\\empty"));
    files.removeDirectory(t.path + "\\empty");
    EXPECT_FALSE(files.exists(t.path + "\\empty"));

    const struct {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"rename onto a file", [&] { files.rename(t.path + "\\b.txt", t.path + "\\full\\moved.txt"); },
         vberr::PathFileAccessError},
        {"rename onto a folder", [&] { files.rename(t.path + "\\b.txt", t.path + "\\full"); },
         vberr::PathFileAccessError},
        {"rename of a missing file", [&] { files.rename(t.path + "\\gone.txt", t.path + "\\c.txt"); },
         vberr::FileNotFound},
        {"remove a folder with a file", [&] { files.removeDirectory(t.path + "\\full"); },
         vberr::PathFileAccessError},
        {"remove a missing folder", [&] { files.removeDirectory(t.path + "\\gone"); }, vberr::PathNotFound},
        {"remove a file as a folder", [&] { files.removeDirectory(t.path + "\\b.txt"); },
         vberr::PathNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vbNumber(c.call), c.error) << c.what;
    EXPECT_EQ(files.readFile(t.path + "\\b.txt"), "b");
    EXPECT_EQ(files.readFile(t.path + "\\full\\moved.txt"), "a");
}

TEST_F(Win32Files, AnOpenFolderWalksDownAndBackUpByIdentity) {
    files.createDirectory(t.path + "\\Outer\\Inner");
    files.writeFileAtomic(t.path + "\\Outer\\file.txt", "x");
    OpenFolder top = files.openFolder(t.path);
    OpenFolder outer = top.open("Outer");
    const auto names = outer.listNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "file.txt");
    EXPECT_EQ(names[1].name, "Inner");
    EXPECT_TRUE(names[1].isDirectory);
    OpenFolder inner = outer.open("Inner");
    EXPECT_FALSE(inner.isLink());
    EXPECT_FALSE(inner.identity() == outer.identity());
    auto back = inner.openParent(outer.identity());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identity(), outer.identity());
    EXPECT_FALSE(inner.openParent(top.identity())) << "the parent is not the folder named";
    const auto kept = outer.identity();
    outer.close();
    EXPECT_EQ(outer.identity(), kept);
    EXPECT_EQ(vbNumber([&] { top.open("missing"); }), vberr::PathNotFound);
    EXPECT_EQ(vbNumber([&] { files.openFolder(t.path + "\\Outer\\file.txt"); }), vberr::PathNotFound);
}

TEST_F(Win32Machine, DrivesListTheSystemDriveAsFixedAndReady) {
    bool sawC = false;
    for (const auto& d : m->files().drives())
        if (d.letter == 'C') {
            sawC = true;
            EXPECT_EQ(d.type, DriveType::Fixed);
            EXPECT_TRUE(d.ready);
        }
    EXPECT_TRUE(sawC);
}

TEST_F(Win32Machine, AStartCanBeAwaitedAndFailuresGiveTheShellsInstanceCodes) {
    TempFolder t;
    m->files().writeFileAtomic(t.path + "\\exit7.bat", "@echo off\r\nexit 7\r\n");
    std::vector<int> observed;
    m->shell().setObserver(
        [&](const std::string&, const std::string&, int code) { observed.push_back(code); });

    ShellStart started = m->shell().start("\"" + t.path + "\\exit7.bat\"", "");
    EXPECT_GT(started.code, 32);
    ASSERT_TRUE(started.process);
    ASSERT_TRUE(started.process->wait(std::chrono::seconds(30)));
    EXPECT_EQ(started.process->exitCode(), 7);

    EXPECT_EQ(m->shell().execute(t.path + "\\missing.exe", ""), shellcode::FileNotFound);
    m->files().writeFileAtomic(t.path + "\\doc.korvanoassoc", "x");
    EXPECT_EQ(m->shell().execute(t.path + "\\doc.korvanoassoc", ""), shellcode::NoAssociation);
    EXPECT_EQ(observed.size(), 3u);
    EXPECT_EQ(runBatchResult(observed[1]), -1);
}

TEST_F(Win32Machine, ScriptsReportTheirEndsAndGetTheEnvironmentEditsOfTheirStart) {
    TempFolder t;
    Shell& shell = m->shell();
    m->files().writeFileAtomic(t.path + "\\env.bat", "@echo off\r\necho [%KORVA_PROBE%][%KORVA_GONE%]>\"" +
                                                         t.path + "\\env.txt\"\r\nexit 3\r\n");
    m->files().writeFileAtomic(t.path + "\\loop.cmd", "@echo off\r\n:again\r\ngoto again\r\n");
    std::vector<std::pair<std::string, int>> ended;
    shell.setEndObserver([&](const RunningScript& s) { ended.emplace_back(s.file(), s.exitCode()); });
    std::vector<std::shared_ptr<RunningScript>> consoles;
    shell.setConsoleObserver([&](const std::shared_ptr<RunningScript>& s) { consoles.push_back(s); });
    std::vector<bool> asked;
    shell.setChildEnvironment([&](const std::string&, bool program) {
        asked.push_back(program);
        return std::vector<std::string>{"KORVA_PROBE=seen", "KORVA_GONE"};
    });
    SetEnvironmentVariableA("KORVA_GONE", "kept");

    ASSERT_GT(shell.execute(t.path + "\\env.bat", ""), 32);
    const std::optional<int> id = shell.lastProgramId();
    ASSERT_TRUE(id);
    EXPECT_EQ(environmentValue("KORVA_PROBE"), "<unset>") << "the edits are the started script's only";
    EXPECT_EQ(environmentValue("KORVA_GONE"), "kept");
    EXPECT_TRUE(shell.waitForScripts(std::chrono::seconds(30)).empty());
    ASSERT_EQ(ended.size(), 1u) << "an end is reported once";
    EXPECT_EQ(ended[0], std::make_pair(t.path + "\\env.bat", 3));
    EXPECT_EQ(m->files().readFile(t.path + "\\env.txt"), "[seen][]\r\n");
    EXPECT_FALSE(Shell::programRunning(*id));
    EXPECT_EQ(shell.collectEnded(), 0u);

    ShellStart loop = shell.start(t.path + "\\loop.cmd", "");
    ASSERT_TRUE(loop.process);
    ASSERT_EQ(consoles.size(), 2u);
    // Ended as closing its console ends it, also when a check below fails.
    struct Closer {
        std::shared_ptr<RunningScript> script;
        ~Closer() { script->terminate(); }
    } closer{consoles[1]};
    ASSERT_TRUE(shell.lastProgramId());
    EXPECT_TRUE(Shell::programRunning(*shell.lastProgramId()));
    EXPECT_EQ(shell.waitForScripts(std::chrono::milliseconds(100)),
              std::vector<std::string>{t.path + "\\loop.cmd"});
    {
        // Another program of this Windows sees the script only when it asks machine-wide.
        auto other = Machine::openCurrent();
        EXPECT_TRUE(other->shell().waitForScripts(std::chrono::milliseconds(0)).empty());
        // Other tests of the run may have scripts of their own running in the same Windows.
        const std::vector<std::string> all =
            other->shell().waitForScripts(std::chrono::milliseconds(0), {}, true);
        const std::string ours = "cmd.exe (process " + std::to_string(*shell.lastProgramId()) + ")";
        EXPECT_NE(std::find(all.begin(), all.end(), ours), all.end()) << ours;
    }
    EXPECT_FALSE(loop.process->wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(ended.size(), 1u);
    consoles[1]->terminate();
    ASSERT_TRUE(loop.process->wait(std::chrono::seconds(5)));
    EXPECT_EQ(loop.process->exitCode(), kConsoleClosedCode);
    ASSERT_EQ(ended.size(), 2u) << "an awaited script's end is reported when it is seen";
    EXPECT_EQ(ended[1], std::make_pair(t.path + "\\loop.cmd", kConsoleClosedCode));
    EXPECT_EQ(consoles[0]->file(), t.path + "\\env.bat");
    EXPECT_TRUE(consoles[0]->console().empty()) << "the output stays in Windows' console";

    // A program is no script: told so when asked for its environment, awaited by its handle.
    ShellStart program = shell.start(m->system().systemDirectory() + "\\cmd.exe", "/c exit 4");
    ASSERT_TRUE(program.process);
    ASSERT_TRUE(program.process->wait(std::chrono::seconds(30)));
    EXPECT_EQ(program.process->exitCode(), 4);
    EXPECT_EQ(consoles.size(), 2u);
    EXPECT_EQ(asked, (std::vector<bool>{false, false, true}));
    SetEnvironmentVariableA("KORVA_GONE", nullptr);
}

TEST_F(Win32Machine, QueriesGiveTheRecordsOfThisWindows) {
    const SystemQueries& q = m->system();
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExA(&v));
#pragma GCC diagnostic pop
    EXPECT_EQ(q.version().major, v.dwMajorVersion);
    EXPECT_EQ(q.version().minor, v.dwMinorVersion);
    EXPECT_EQ(q.version().platformId, 2u);
    EXPECT_EQ(q.version().csd, v.szCSDVersion);

    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_EQ(q.systemInfo().NumberOfProcessors, si.dwNumberOfProcessors);
    EXPECT_EQ(q.systemInfo().PageSize, si.dwPageSize);
    EXPECT_LE(q.systemInfo().MaximumApplicationAddress, 0x7FFEFFFFu);

    auto mem = q.memory();
    ASSERT_TRUE(mem);
    EXPECT_GT(mem->totalPhys, 64ull << 20);
    EXPECT_LE(mem->availPhys, mem->totalPhys);
    EXPECT_EQ(q.is64Bit(), on64BitWindows());

    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(q.windowsDirectory(), windows);
    EXPECT_TRUE(equalsIgnoreCase(q.systemDirectory(), std::string(windows) + "\\system32"));
    EXPECT_TRUE(endsWith(vbLCase(m->programPath()), "backend_test.exe"));
}

} // namespace
} // namespace korva
