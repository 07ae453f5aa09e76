// cmd.exe's own command line: /c with a command or a file, /k and the prompt, the exit code.
#include "CmdRun.h"

#include <gtest/gtest.h>

namespace korva::cmdtest {
namespace {

TEST(CommandLine, SlashCRunsTheLineAndEndsWithItsCode) {
    auto m = caseMachine();
    const Result r = runOurs(*m, {"echo", "a&echo", "b&exit", "4"});
    EXPECT_EQ(r.out, "a\r\nb\r\n");
    EXPECT_EQ(r.code, 4);
    // At the prompt an undefined variable stays as written.
    EXPECT_EQ(runOurs(*m, {"echo", "%NOPE%"}).out, "%NOPE%\r\n");
}

TEST(CommandLine, SlashCRunsAFileWhoseNameHoldsBlanksAndCarets) {
    auto m = caseMachine();
    m->machine().files().createDirectory("M:\\a b^c");
    m->machine().files().writeFileAtomic("M:\\a b^c\\x.bat", "@echo %~nx0 %1\r\n@exit /b 6\r\n");
    const Result r = runOurs(*m, {"M:\\a b^c\\x.bat", "arg"});
    EXPECT_EQ(r.out, "x.bat arg\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 6);
}

TEST(CommandLine, SlashKReadsCommandsAtThePrompt) {
    auto m = caseMachine();
    auto cmd = m->machine().files().hostPath("C:\\Windows\\system32\\cmd.exe").string();
    const Result r = spawn({cmd, "/k", "set", "X=5"}, driveFolder(*m, 'M'),
                           {"KORVA_MACHINE=" + m->folder().string()}, "echo %X%\r\ncd \\\r\nexit 2\r\n");
    EXPECT_EQ(r.out, "\r\nM:\\>5\r\n\r\nM:\\>\r\nM:\\>");
    EXPECT_EQ(r.code, 2);
}

} // namespace
} // namespace korva::cmdtest
