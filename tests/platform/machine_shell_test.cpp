#include "korva/platform/Com.h"
#include "korva/platform/Machine.h"
#include "korva/platform/ServiceRecord.h"
#include "korva/platform/Shell.h"
#include "platform/machine/MachineProcesses.h"
#include "platform/testing/HostProcesses.h"
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/platform/ErrorOf.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korva;
using korva::testing::ChildProcess;
using korva::testing::childProcesses;
using korva::testing::MachineBuilder;
using korva::testing::readHostFile;
using korva::testing::threadCount;
namespace fs = std::filesystem;

namespace {

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V args;
    } cases[] = {
        {"", V{}},
        {"   ", V{}},
        {"3", V{"3"}},
        {"a  b\tc", V{"a", "b", "c"}},
        {"\"C:\\Program Files\\x.dll\" /s", V{"C:\\Program Files\\x.dll", "/s"}},
        {"/s \"C:\\Windows\\system32\\KORVALib.dll\"", V{"/s", "C:\\Windows\\system32\\KORVALib.dll"}},
        {"a\"b c\"d", V{"ab cd"}},
        {"\"\" x", V{"", "x"}},
        {"a\\\\b", V{"a\\\\b"}},                          // backslashes not before a quote stay
        {"\"C:\\dir\\\\\" next", V{"C:\\dir\\", "next"}}, // 2n + quote: n and a toggle
        {"a\\\"b", V{"a\"b"}},                            // 2n+1 + quote: n and a literal quote
        {"a\\\\\\\"b", V{"a\\\"b"}},
        {"\"a\\\"b c\"", V{"a\"b c"}},
        {"\"unterminated arg", V{"unterminated arg"}},
        {"trailing\\", V{"trailing\\"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Shell::splitCommandLine(c.line), c.args);
    }
}

class ShellTest : public ::testing::Test {
protected:
    std::unique_ptr<korva::testing::TestMachine> m = MachineBuilder()
                                                         .file("D:\\readme\\Guide.pdf", "%PDF")
                                                         .file("D:\\readme\\notes.xyz", "")
                                                         .file("D:\\MySQL5132\\setup.msi", "")
                                                         .file("C:\\scripts\\go.bat", "@echo off\r\n")
                                                         .file("C:\\docs\\a.txt", "hello")
                                                         .shellAssociation(".txt", "cat %1 > shown.txt")
                                                         .build();
    Shell& shell = m->machine().shell();
    fs::path journal = m->folder() / "journal.log";
};

TEST_F(ShellTest, CodesForMissingJournalOnlyAndUnknownFiles) {
    std::vector<std::string> observed;
    shell.setObserver([&](const std::string& f, const std::string& p, int code) {
        observed.push_back(f + "|" + p + "|" + std::to_string(code));
    });
    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"D:\\readme\\missing.pdf", shellcode::FileNotFound},
        {"D:\\nofolder\\x.pdf", shellcode::PathNotFound},
        {"\"D:\\README\\guide.PDF\"", shellcode::Started},
        {"D:\\MySQL5132\\setup.msi", shellcode::Started},
        {"C:\\scripts\\go.bat", shellcode::Started},
        {"D:\\readme\\notes.xyz", shellcode::NoAssociation},
        {"Q:\\x.exe", shellcode::PathNotFound},
        {"relative.exe", shellcode::PathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(shell.execute(c.file, ""), c.code);
    }
    auto started = shell.start("D:\\readme\\Guide.pdf", "/q"); // only journaled: nothing to await
    ASSERT_TRUE(started.process);
    EXPECT_TRUE(started.process->wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(started.process->exitCode(), std::nullopt);

    std::string log = readHostFile(journal);
    EXPECT_NE(log.find("12/30/2026 3:27:40 AM start \"D:\\readme\\missing.pdf\" \"\" -> 2\n"),
              std::string::npos);
    EXPECT_NE(log.find("12/30/2026 3:27:40 AM start \"D:\\README\\guide.PDF\" \"\" -> 42\n"),
              std::string::npos);
    EXPECT_NE(log.find("start \"D:\\readme\\Guide.pdf\" \"/q\" -> 42\n"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(std::size(cases)) + 1);
    ASSERT_EQ(observed.size(), std::size(cases) + 1);
    EXPECT_EQ(observed[2], "D:\\README\\guide.PDF||42");
}

// A disk that takes only part of a line: the journal keeps whole lines only, the lost line is
// reported on standard error, the start goes on, and the next line starts a line of its own.
TEST_F(ShellTest, AFullDiskLeavesNoHalfLineInTheJournal) {
    ASSERT_EQ(shell.execute("D:\\readme\\Guide.pdf", "first"), shellcode::Started);
    const std::string before = readHostFile(journal);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for ten more bytes: the write of the next line comes back short.
        const rlimit limit{static_cast<rlim_t>(before.size() + 10), static_cast<rlim_t>(before.size() + 10)};
        std::signal(SIGXFSZ, SIG_IGN);
        ::dup2(errors[1], 2);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(shell.execute("D:\\readme\\Guide.pdf", "lost") == shellcode::Started ? 0 : 1);
    }
    ::close(errors[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string reported;
    char buf[4096];
    for (ssize_t n; (n = ::read(errors[0], buf, sizeof buf)) > 0;)
        reported.append(buf, static_cast<std::size_t>(n));
    ::close(errors[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the start went on";
    EXPECT_EQ(readHostFile(journal), before);
    EXPECT_EQ(reported.rfind("Could not write to the journal ", 0), 0u) << reported;
    EXPECT_NE(reported.find("start \"D:\\readme\\Guide.pdf\" \"lost\" -> 42"), std::string::npos) << reported;

    ASSERT_EQ(shell.execute("D:\\readme\\Guide.pdf", "next"), shellcode::Started);
    const std::string after = readHostFile(journal);
    ASSERT_EQ(after.rfind(before, 0), 0u);
    EXPECT_EQ(after.substr(before.size()),
              "12/30/2026 3:27:40 AM start \"D:\\readme\\Guide.pdf\" \"next\" -> 42\n");
}

TEST_F(ShellTest, UnreadableFileIsAccessDenied) {
    const fs::path file = m->machine().files().hostPath("C:\\docs\\a.txt");
    ::chmod(file.c_str(), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(shell.execute("C:\\docs\\a.txt", ""), shellcode::AccessDenied);
        return;
    }
    // Rights that read any file would hide the case: ask as an ordinary user.
    fs::permissions(m->folder(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(m->folder()))
        if (e.is_directory())
            fs::permissions(e.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool user = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(user && ::access(file.c_str(), R_OK) != 0 &&
                        shell.execute("C:\\docs\\a.txt", "") == shellcode::AccessDenied
                    ? 0
                    : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ShellTest, AssociationRunsItsHostCommandInTheFilesFolder) {
    auto started = shell.start("c:\\DOCS\\a.txt", "");
    EXPECT_EQ(started.code, shellcode::Started);
    ASSERT_TRUE(started.process);
    ASSERT_TRUE(started.process->wait(std::chrono::seconds(10)));
    EXPECT_EQ(started.process->exitCode(), 0);
    EXPECT_EQ(readHostFile(m->folder() / "drives" / "C" / "docs" / "shown.txt"), "hello");
}

TEST_F(ShellTest, HostExecutableRunsDetachedWithSplitArguments) {
    // /bin/sh stands in for a program of the machine
    FileSystem& files = m->machine().files();
    files.createDirectory("C:\\tools");
    fs::copy_file("/bin/sh", files.hostPath("C:\\tools\\sh.exe"));
    std::string params = "-c \"printf '[%s]\\n' \\\"$@\\\" > args.txt; pwd > cwd.txt; "
                         "echo $KORVA_MACHINE > env.txt; exit 3\" zero \"two words\" a\\\\b \"q\\\"x\"";
    auto started = shell.start("\"C:\\Tools\\SH.exe\"", params);
    ASSERT_EQ(started.code, shellcode::Started);
    ASSERT_TRUE(started.process->wait(std::chrono::seconds(10)));
    EXPECT_EQ(started.process->exitCode(), 3);
    fs::path tools = files.hostPath("C:\\tools");
    EXPECT_EQ(readHostFile(tools / "args.txt"), "[two words]\n[a\\\\b]\n[q\"x]\n");
    EXPECT_EQ(fs::path(readHostFile(tools / "cwd.txt").substr(0, readHostFile(tools / "cwd.txt").size() - 1)),
              fs::canonical(tools));
    if (!std::getenv("KORVA_MACHINE")) {
        EXPECT_EQ(readHostFile(tools / "env.txt"), m->folder().string() + "\n");
    }
    EXPECT_NE(readHostFile(journal).find("start \"C:\\Tools\\SH.exe\" \"" + params + "\" -> 42"),
              std::string::npos);

    // A start nobody waits for leaves no zombie behind.
    EXPECT_EQ(shell.execute("C:\\tools\\sh.exe", "-c \"exit 0\""), shellcode::Started);
    bool zombie = true;
    for (int i = 0; i < 200 && zombie; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zombie = false;
        for (const ChildProcess& child : childProcesses())
            zombie = zombie || child.state == 'Z';
    }
    EXPECT_FALSE(zombie);
}

TEST_F(ShellTest, AwaitedStartDroppedEarlyLeavesNoThread) {
    FileSystem& files = m->machine().files();
    files.createDirectory("C:\\tools");
    fs::copy_file("/bin/sh", files.hostPath("C:\\tools\\sh.exe"));
    const auto before = threadCount();
    {
        auto started = shell.start("C:\\tools\\sh.exe", "-c \"sleep 0.3; exit 4\"");
        ASSERT_EQ(started.code, shellcode::Started);
        EXPECT_FALSE(started.process->wait(std::chrono::milliseconds(0)));
    }
    EXPECT_EQ(threadCount(), before);
}

TEST_F(ShellTest, ProgramThatCannotRunIsAFailedStart) {
    FileSystem& files = m->machine().files();
    files.createDirectory("C:\\tools");
    files.writeFileAtomic("C:\\tools\\bad.exe", std::string("\x7F") + "ELF not really");
    fs::permissions(files.hostPath("C:\\tools\\bad.exe"), fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(shell.execute("C:\\tools\\bad.exe", ""), 11);
    EXPECT_EQ(shell.start("C:\\tools\\bad.exe", "").code, 11);
}

// Scripts and packages go to the system folder's cmd.exe and msiexec.exe. Host programs
// that print their arguments (echo), fail (false) or never end (tail -F) stand in for them.
class InterpreterTest : public ::testing::Test {
protected:
    std::unique_ptr<korva::testing::TestMachine> m = MachineBuilder()
                                                         .windowsPrograms()
                                                         .file("C:\\scripts\\go.bat", "@echo off\r\n")
                                                         .file("C:\\scripts\\Go Two.CMD", "")
                                                         .file("D:\\MySQL5132\\setup.msi", "")
                                                         .build();
    Shell& shell = m->machine().shell();
    std::vector<std::string> ended;

    void SetUp() override {
        shell.setEndObserver([this](const RunningScript& r) {
            ended.push_back(r.file() + " -> " + std::to_string(r.exitCode()) + " " +
                            r.console().filename().string());
        });
    }
    void place(const char* windowsName, const char* hostProgram) {
        const fs::path target =
            m->machine().files().hostPath(std::string("C:\\Windows\\system32\\") + windowsName);
        fs::remove(target);
        if (hostProgram && !*hostProgram)
            m->machine().files().writeFileAtomic(std::string("C:\\Windows\\system32\\") + windowsName, "");
        else if (hostProgram)
            fs::copy_file(hostProgram, target);
    }
    std::string console(const std::string& name) { return readHostFile(m->folder() / "consoles" / name); }
};

TEST_F(InterpreterTest, MissingOrInvalidProgramFailsTheStartAsWindowsDoes) {
    struct Case {
        const char* program; // in the system folder, or none
        const char* file;
        int code;
    } cases[] = {
        {nullptr, "C:\\scripts\\go.bat", shellcode::FileNotFound},
        {"", "C:\\scripts\\go.bat", 11}, // a placeholder is not a valid application
        {nullptr, "D:\\MySQL5132\\setup.msi", shellcode::FileNotFound},
        {"", "D:\\MySQL5132\\setup.msi", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.program ? " placeholder" : " missing"));
        const bool script = std::string(c.file).ends_with(".bat");
        place(script ? "cmd.exe" : "msiexec.exe", c.program);
        EXPECT_EQ(shell.execute(c.file, ""), c.code);
    }
    EXPECT_FALSE(fs::exists(m->folder() / "consoles" / "0001-go.bat.txt"));
    EXPECT_TRUE(ended.empty());
}

TEST_F(InterpreterTest, ScriptRunsInItsConsoleAndReportsItsEnd) {
    place("cmd.exe", "/bin/echo");
    place("msiexec.exe", "/bin/echo");
    auto awaited = shell.start("\"C:\\scripts\\go.bat\"", "/q \"two words\"");
    ASSERT_EQ(awaited.code, shellcode::Started);
    ASSERT_TRUE(awaited.process->wait(std::chrono::seconds(10)));
    EXPECT_EQ(awaited.process->exitCode(), 0);
    // The end is reported as soon as the awaited start sees it.
    EXPECT_EQ(ended, std::vector<std::string>{"C:\\scripts\\go.bat -> 0 0001-go.bat.txt"});
    EXPECT_EQ(console("0001-go.bat.txt"), "/c C:\\scripts\\go.bat /q two words\n");

    place("cmd.exe", "/bin/false");
    EXPECT_EQ(shell.execute("c:\\SCRIPTS\\go two.cmd", ""), shellcode::Started);
    EXPECT_TRUE(shell.waitForScripts(std::chrono::seconds(10)).empty());
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1], "c:\\SCRIPTS\\go two.cmd -> 1 0002-go two.cmd.txt");

    // A package has no console: msiexec shows its own windows. Its end is reported all the same.
    auto package = shell.start("D:\\MySQL5132\\setup.msi", "/qn");
    ASSERT_TRUE(package.process->wait(std::chrono::seconds(10)));
    EXPECT_EQ(package.process->exitCode(), 0);
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[2], "D:\\MySQL5132\\setup.msi -> 0 ");
    EXPECT_FALSE(fs::exists(m->folder() / "consoles" / "0003-setup.msi.txt"));
}

TEST_F(InterpreterTest, ClosingTheConsoleEndsAScriptThatNeverEnds) {
    place("cmd.exe", "/usr/bin/tail"); // tail /c <file> -F waits for ever
    std::shared_ptr<RunningScript> opened;
    shell.setConsoleObserver([&](const std::shared_ptr<RunningScript>& r) { opened = r; });
    EXPECT_EQ(shell.execute("C:\\scripts\\go.bat", "-F"), shellcode::Started);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->wait(std::chrono::milliseconds(200)));
    EXPECT_EQ(shell.waitForScripts(std::chrono::milliseconds(0)).size(), 1u);
    opened->terminate();
    EXPECT_TRUE(shell.waitForScripts(std::chrono::seconds(10)).empty());
    EXPECT_EQ(ended, std::vector<std::string>{"C:\\scripts\\go.bat -> " + std::to_string(kConsoleClosedCode) +
                                              " 0001-go.bat.txt"});
}

// A console program writes into a console of its own, as Windows gives it one, not into its
// starter's output; other programs keep their starter's.
TEST_F(InterpreterTest, AConsoleProgramGetsItsOwnConsole) {
    for (const char* name : {"java.exe", "setup.exe"}) {
        const fs::path program = m->machine().files().hostPath(std::string("C:\\scripts\\") + name);
        fs::copy_file("/bin/echo", program);
    }
    auto java = shell.start("\"C:\\scripts\\java.exe\"", "-jar \"D:\\KORVA\\x.jar\"");
    ASSERT_EQ(java.code, shellcode::Started);
    ASSERT_TRUE(java.process->wait(std::chrono::seconds(10)));
    EXPECT_EQ(console("0001-java.exe.txt"), "-jar D:\\KORVA\\x.jar\n");
    auto setup = shell.start("C:\\scripts\\setup.exe", "");
    ASSERT_TRUE(setup.process->wait(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(m->folder() / "consoles" / "0002-setup.exe.txt"));
}

// Waiting for one script is not waiting for another that started earlier and never ends.
TEST_F(InterpreterTest, WaitingForOneScriptLeavesTheOthers) {
    place("cmd.exe", "/usr/bin/tail");
    std::shared_ptr<RunningScript> slow;
    shell.setConsoleObserver([&](const std::shared_ptr<RunningScript>& r) {
        if (!slow)
            slow = r;
    });
    EXPECT_EQ(shell.execute("C:\\scripts\\go.bat", "-F"), shellcode::Started);
    place("cmd.exe", "/bin/echo");
    EXPECT_EQ(shell.execute("\"C:\\scripts\\Go Two.CMD\"", ""), shellcode::Started);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(shell.waitForScript("c:\\SCRIPTS\\go two.cmd", std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(shell.waitForScript("\"C:\\scripts\\go.bat\"", std::chrono::milliseconds(100)));
    ASSERT_TRUE(slow);
    slow->terminate();
    EXPECT_TRUE(shell.waitForScript("C:\\scripts\\go.bat", std::chrono::seconds(10)));
}

// An association is a program and its arguments: the document's path is one argument however
// the line quotes %1 and whatever the name holds, and no host shell ever reads it.
TEST(ShellAssociation, DocumentNamesAreNeverCommands) {
    const std::vector<std::string> names = {"a$(touch pwned).pdf", "b'; touch pwned; '.pdf",
                                            "c`touch pwned`.pdf", "d & touch pwned.pdf", "e %1 x.pdf"};
    for (const char* line : {"/usr/bin/touch \"%1.seen\"", "touch %1.seen"}) {
        SCOPED_TRACE(line);
        MachineBuilder b;
        for (const auto& n : names)
            b.file("C:\\docs\\" + n, "%PDF");
        auto m = b.build();
        // The profile's habit: quoted or not, %1 is the document.
        std::ofstream(m->folder() / "machine.ini", std::ios::app) << "\n[shell]\n.pdf=" << line << "\n";
        auto machine = Machine::open(m->folder());
        for (const auto& n : names) {
            auto started = machine->shell().start("C:\\docs\\" + n, "");
            ASSERT_TRUE(started.process) << n;
            EXPECT_TRUE(started.process->wait(std::chrono::seconds(10))) << n;
            EXPECT_TRUE(fs::exists(m->folder() / "drives/C/docs" / (n + ".seen"))) << n;
        }
        EXPECT_FALSE(fs::exists(m->folder() / "drives/C/docs/pwned"));
    }
    auto missing = MachineBuilder().file("C:\\a.pdf", "").build();
    std::ofstream(missing->folder() / "machine.ini", std::ios::app) << "\n[shell]\n.pdf=no-such-viewer %1\n";
    EXPECT_EQ(Machine::open(missing->folder())->shell().execute("C:\\a.pdf", ""), shellcode::FileNotFound);
}

TEST(InterpreterChoice, AShellLineForTheExtensionStillWins) {
    auto m = MachineBuilder()
                 .windowsPrograms()
                 .file("C:\\s\\a.bat")
                 .shellAssociation(".bat", "echo %1 > played.txt")
                 .build();
    auto started = m->machine().shell().start("C:\\s\\a.bat", "");
    ASSERT_TRUE(started.process->wait(std::chrono::seconds(10)));
    EXPECT_NE(readHostFile(m->folder() / "drives/C/s/played.txt").find("a.bat"), std::string::npos);
    EXPECT_FALSE(fs::exists(m->folder() / "consoles"));
}

// Nothing started for a machine outlives it: destroying a test machine ends its scripts.
TEST(MachineTeardown, EndsTheScriptsStillRunning) {
    int pid = -1;
    {
        auto m = MachineBuilder().windowsPrograms().file("C:\\s\\a.bat").build();
        const fs::path cmd = m->machine().files().hostPath("C:\\Windows\\system32\\cmd.exe");
        fs::remove(cmd);
        fs::copy_file("/usr/bin/tail", cmd);
        std::shared_ptr<RunningScript> opened;
        m->machine().shell().setConsoleObserver([&](const std::shared_ptr<RunningScript>& r) { opened = r; });
        ASSERT_EQ(m->machine().shell().execute("C:\\s\\a.bat", "-F"), shellcode::Started);
        const auto running = korva::machineProcesses(m->folder());
        ASSERT_EQ(running.size(), 1u);
        pid = running[0];
    }
    EXPECT_NE(::kill(pid, 0) == 0 &&
                  readHostFile("/proc/" + std::to_string(pid) + "/stat").find(") Z") == std::string::npos,
              true)
        << "script " << pid << " outlived its machine";
}

struct OtherInterface : ComObject {};

TEST(ComCreation, UnregisteredOrMissingLibraryIs429) {
    korva::testing::ScriptedUi ui;
    auto code = [&](korva::testing::TestMachine& t) {
        return errorOf([&] { createComObject(t.machine(), ui, "KORVALib.clsKORVALib"); });
    };
    auto bare = MachineBuilder().build();
    EXPECT_EQ(code(*bare), vberr::CantCreateObject);

    const std::string clsid = "{11111111-2222-3333-4444-555555555555}";
    auto missing = MachineBuilder()
                       .regString("SOFTWARE\\Classes\\KORVALib.clsKORVALib\\CLSID", "", clsid)
                       .regString("SOFTWARE\\Classes\\CLSID\\" + clsid + "\\InprocServer32", "",
                                  "C:\\Windows\\system32\\KORVALib.dll")
                       .build();
    EXPECT_EQ(code(*missing), vberr::CantCreateObject);
    missing->machine().files().writeFileAtomic("C:\\Windows\\system32\\KORVALib.dll", "not a library");
    EXPECT_EQ(code(*missing), vberr::CantCreateObject);
}

TEST(ComCreation, RegisteredLibraryMakesTheObjectWhileItsFileIsThere) {
    if (!fs::exists(fs::path(KORVA_BIN_DIR) / "KORVALib.so"))
        GTEST_SKIP() << "KORVALib is not built";
    korva::testing::ScriptedUi ui;
    auto t = MachineBuilder().registerKORVALib().build();
    ComInstance made = createComObject(t->machine(), ui, "korvalib.CLSKORVALIB");
    EXPECT_TRUE(made.object);
    EXPECT_TRUE(made.library);
    EXPECT_EQ(errorOf([&] { createObject<OtherInterface>(t->machine(), ui, "KORVALib.clsKORVALib"); }),
              vberr::TypeMismatch);
    made = {};
    t->machine().files().removeFile("C:\\Windows\\system32\\KORVALib.dll");
    EXPECT_EQ(errorOf([&] { createComObject(t->machine(), ui, "KORVALib.clsKORVALib"); }),
              vberr::CantCreateObject);
}

} // namespace

namespace {

// A process of the test's own, detached as the machine's programs are, with an environment:
// sleep, or a copy of it at program, as the host's second user when asked.
int startDetached(const std::vector<std::string>& env, const fs::path& program = "/bin/sleep",
                  bool asOtherUser = false) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return -1;
    const pid_t first = ::fork();
    if (first == 0) {
        ::setsid();
        const pid_t second = ::fork();
        if (second == 0) {
            std::vector<char*> envp;
            for (const auto& e : env)
                envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(null, fd);
            if (asOtherUser && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(126);
            std::string path = program.string();
            char seconds[] = "300";
            char* argv[] = {path.data(), seconds, nullptr};
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        const bool sent = ::write(pipeFd[1], &second, sizeof second) == sizeof second;
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFd[1]);
    int pid = -1;
    if (::read(pipeFd[0], &pid, sizeof pid) != sizeof pid)
        pid = -1;
    ::close(pipeFd[0]);
    ::waitpid(first, nullptr, 0);
    // Counted as started once it runs the program, with that program's environment.
    for (int i = 0; i < 500; ++i) {
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == program.filename())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid;
}

bool running(int pid) {
    return korva::processAlive(pid);
}

// A service of the machine as net starts one: a program of the machine, started for it, and
// its record.
int startService(const fs::path& machine, const std::string& name = "MySQL") {
    const fs::path program = machine / "service-program";
    if (!fs::exists(program))
        fs::copy_file("/bin/sleep", program);
    const int pid = startDetached({"KORVA_MACHINE=" + machine.string()}, program);
    writeServiceRecord(machine / "services" / (name + ".pid"), pid);
    return pid;
}

TEST(StopMachine, AWaitForTheMachinesProgramsLetsItsServicesRun) {
    auto m = MachineBuilder().build();
    const int service = startService(m->folder());
    const int script = startDetached({"KORVA_MACHINE=" + m->folder().string()});
    EXPECT_EQ(machinePrograms(m->folder()), std::vector<int>{script});
    EXPECT_FALSE(awaitMachinePrograms(m->folder(), std::chrono::milliseconds(200)));
    ::kill(script, SIGKILL);
    EXPECT_TRUE(awaitMachinePrograms(m->folder(), std::chrono::seconds(5)));
    EXPECT_TRUE(running(service));
    ::kill(service, SIGKILL);
}

TEST(StopMachine, StopsTheServicesAndEveryOtherProcessOfTheMachine) {
    auto m = MachineBuilder().build();
    auto other = MachineBuilder().build();
    const int service = startService(m->folder());
    const int script = startDetached({"KORVA_MACHINE=" + m->folder().string()});
    const int elsewhere = startDetached({"KORVA_MACHINE=" + other->folder().string()});
    for (int pid : {service, script, elsewhere})
        ASSERT_TRUE(running(pid)) << pid;

    const StopReport report = stopMachine(m->folder(), std::chrono::seconds(5));
    EXPECT_EQ(report.services, 1);
    EXPECT_EQ(report.others, 1);
    EXPECT_EQ(report.killed, 0); // sleep ends at SIGTERM
    EXPECT_FALSE(running(service));
    EXPECT_FALSE(running(script));
    EXPECT_TRUE(running(elsewhere));
    EXPECT_FALSE(fs::exists(m->folder() / "services" / "MySQL.pid"));
    ::kill(elsewhere, SIGKILL);
}

// A pid file is trusted only when it names the very process started for this machine: not a
// host process whose id it holds (a copied machine, an id given out again), not another
// machine's service, not another user's process that names the machine.
TEST(StopMachine, SignalsNoProcessThatIsNotTheMachines) {
    auto m = MachineBuilder().build();
    auto copy = MachineBuilder().build();
    const fs::path pidFile = m->folder() / "services" / "MySQL.pid";
    struct Case {
        const char* name;
        std::function<int()> start;        // the stranger
        std::function<void(int)> writePid; // what the machine's pid file says of it
    };
    const auto plainPid = [&](int pid) { std::ofstream(pidFile) << pid << "\n"; };
    const auto record = [&](int pid) { writeServiceRecord(pidFile, pid); };
    std::vector<Case> cases = {
        {"a host program, its id alone", [] { return startDetached({}); }, plainPid},
        {"a host program, its full record", [] { return startDetached({}); }, record},
        {"the copied machine's service", [&] { return startService(copy->folder()); },
         [&](int) {
             fs::copy_file(copy->folder() / "services/MySQL.pid", pidFile,
                           fs::copy_options::overwrite_existing);
         }},
        {"an id given out again",
         [&] {
             return startDetached({"KORVA_MACHINE=" + m->folder().string()}, m->folder() / "service-program");
         },
         [&](int pid) {
             std::ofstream(pidFile) << pid << " 1 " << readHostFile("/proc/sys/kernel/random/boot_id");
         }},
    };
    if (::geteuid() == 0)
        cases.push_back(
            {"another user's process naming the machine",
             [&] { return startDetached({"KORVA_MACHINE=" + m->folder().string()}, "/bin/sleep", true); },
             record});
    else
        std::cout << "left out: another host user's process (only root can start one)\n";
    fs::copy_file("/bin/sleep", m->folder() / "service-program");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int stranger = c.start();
        ASSERT_TRUE(running(stranger));
        c.writePid(stranger);
        const StopReport report = stopMachine(m->folder(), std::chrono::seconds(5));
        EXPECT_EQ(report.services, 0);
        EXPECT_FALSE(fs::exists(pidFile));
        // The id given out again is a program of the machine all the same, ended as one.
        if (std::string(c.name) != "an id given out again") {
            EXPECT_TRUE(running(stranger));
        }
        ::kill(stranger, SIGKILL);
    }
    stopMachine(copy->folder());
}

} // namespace

namespace {

// A machine-wide wait (a control file's wait line) waits for the packages and programs started
// on the machine too; a service runs on and is not waited for.
TEST_F(InterpreterTest, MachineWideWaitCoversProgramsButNotServices) {
    place("msiexec.exe", "/usr/bin/tail"); // tail /i <file> -F waits for ever
    const int service = startService(m->folder());
    EXPECT_TRUE(shell.waitForScripts(std::chrono::milliseconds(0), {}, true).empty());

    EXPECT_EQ(shell.execute("D:\\MySQL5132\\setup.msi", "-F"), shellcode::Started);
    const auto package = shell.lastProgramId();
    ASSERT_TRUE(package);
    // The package's start is followed as a script's is, and named by its file.
    EXPECT_EQ(shell.waitForScripts(std::chrono::milliseconds(0)),
              std::vector<std::string>{"D:\\MySQL5132\\setup.msi"});
    EXPECT_EQ(shell.waitForScripts(std::chrono::milliseconds(100), {}, true),
              std::vector<std::string>{"D:\\MySQL5132\\setup.msi"});
    ::kill(*package, SIGTERM);
    EXPECT_TRUE(shell.waitForScripts(std::chrono::seconds(10), {}, true).empty());
    EXPECT_TRUE(running(service));
    ::kill(service, SIGKILL);
}

// Two runs on one machine: a run's wait is for its own programs, not for the other run's suite.
TEST_F(InterpreterTest, MachineWideWaitIsForThisRunsProgramsOnly) {
    const std::string machine = "KORVA_MACHINE=" + m->folder().string();
    const int other = startDetached({machine, "KORVA_RUN=the-other-run"});
    const int own = startDetached({machine, "KORVA_RUN=this-run"});
    shell.setRun("this-run");
    EXPECT_EQ(shell.waitForScripts(std::chrono::milliseconds(100), {}, true),
              std::vector<std::string>{"sleep"});
    ::kill(own, SIGKILL);
    EXPECT_TRUE(shell.waitForScripts(std::chrono::seconds(10), {}, true).empty());
    EXPECT_TRUE(running(other));
    ::kill(other, SIGKILL);
}

} // namespace
