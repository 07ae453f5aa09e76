// A program's whole exit code reaches the program of the machine that waits for it, beside the
// host's 8-bit status: msiexec's 1619 is 1619 to the interpreter's ERRORLEVEL and to the
// shell's end report, not its low byte 83.
#include "korva/platform/Automation.h"
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Files.h"
#include "korva/platform/HeadlessUi.h"
#include "korva/platform/Shell.h"
#include "platform/testing/MachineBuilder.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace korva;

namespace {

TEST(ExitCode, AFailedInstallIsSeenWhole) {
    auto m = korva::testing::MachineBuilder()
                 .windowsPrograms()
                 .file("C:\\s\\go.bat", "@echo off\r\n"
                                        "msiexec /i D:\\truncated.msi /qn\r\n"
                                        "echo %errorlevel%\r\n"
                                        "if errorlevel 1600 exit /b %errorlevel%\r\n"
                                        "echo fell through\r\n")
                 .build();
    FileSystem& files = m->machine().files();
    const fs::path built =
        fs::path(KORVA_BIN_DIR).parent_path() / "distribution" / "MySQL5132" / "mysql-5.1.32-win32.msi";
    const std::string package = korva::testing::readHostFile(built);
    ASSERT_GT(package.size(), 4096u);
    files.writeFileAtomic("D:\\truncated.msi", package.substr(0, package.size() / 2));

    const fs::path transcript = m->folder() / "transcript.txt";
    HeadlessUi ui;
    Automation automation(ui, {}, transcript);
    Shell& shell = m->machine().shell();
    automation.watchShell(shell);
    std::shared_ptr<RunningScript> script;
    shell.setConsoleObserver([&](const std::shared_ptr<RunningScript>& r) { script = r; });
    auto started = shell.start("C:\\s\\go.bat", "");
    ASSERT_EQ(started.code, shellcode::Started);
    ASSERT_TRUE(started.process->wait(std::chrono::seconds(60)));
    EXPECT_EQ(started.process->exitCode(), 1619);
    ASSERT_TRUE(script);
    EXPECT_EQ(korva::testing::readHostFile(script->console()), "1619\r\n");
    EXPECT_NE(korva::testing::readHostFile(transcript).find("ended \"C:\\s\\go.bat\" -> 1619\n"),
              std::string::npos)
        << korva::testing::readHostFile(transcript);
}

// The parent's side directly: the code of a program of the machine, a negative one too, and
// the low byte only from a program that does not hand its code over.
TEST(ExitCode, RunChildGetsTheWholeCode) {
    auto m = korva::testing::MachineBuilder().windowsPrograms().build();
    const fs::path cmd = m->machine().files().hostPath("C:\\Windows\\system32\\cmd.exe");
    struct Case {
        fs::path program;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {cmd, {"/c", "exit 3010"}, 3010},
        {cmd, {"/c", "exit -1"}, -1},
        {cmd, {"/c", "nothere"}, 9009},
        {"/bin/sh", {"-c", "exit 194"}, 194},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ChildStart start;
        start.program = c.program;
        start.args = c.args;
        start.machine = m->folder();
        start.output = start.error = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(runChild(start), c.code);
        ::close(start.output);
    }
}

} // namespace
