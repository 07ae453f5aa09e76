// Whole batch files made at random from the statements and operators the interpreter reads,
// mixed with stray carets, quotes, percents and bytes, run in-process under a step budget: no
// script may crash the interpreter, throw out of it, run without end or touch the machine
// outside its drive M. The seed is fixed, so a failure comes back on every run; the script
// being run is M:\case.bat of the machine left behind by a crash.
#include "Interpreter.h"

#include "CmdRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace korva::cmdtest {
namespace {

class ScriptMaker {
public:
    explicit ScriptMaker(std::uint32_t seed) : m_random(seed) {}

    std::string script() {
        std::string s = pick({"@echo off\r\n", "", "@echo on\r\n", "setlocal enabledelayedexpansion\r\n"});
        const int lines = below(25) + 1;
        for (int i = 0; i < lines; ++i)
            s += line(0) + "\r\n";
        return mutated(s);
    }

private:
    int below(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    std::string pick(std::initializer_list<const char*> items) {
        return *(items.begin() + below(static_cast<int>(items.size())));
    }
    std::string variable() { return pick({"a", "b", "PATH", "x y", "errorlevel", "cd", "v"}); }
    std::string word() {
        return pick({"x",       "\"a b\"", "f.txt", "d\\g", "*.txt", "%1",  "%~dp0", "%a%",
                     "!a!",     "%%i",     "%~nxi", "^&",   "\"&\"", "nul", "..",    "%b:~1,2%",
                     "%a:x=y%", "(",       ")",     "=",    "2",     "3306"});
    }
    std::string number() {
        return pick({"0", "1", "-1", "7", "0x10", "010", "2147483647", "99999999999", "1600"});
    }
    std::string file() {
        return pick(
            {"f.txt", "g.txt", "d\\h.txt", "\"s p.txt\"", "d", "nul", "\"x<y\"", "M:\\*\\x", "Q:\\x"});
    }
    std::string label() { return pick({"a", "b", "end", "eof", ":eof", "missing"}); }

    std::string command(int depth) {
        switch (below(24)) {
        case 0:
            return "echo " + word() + " " + word();
        case 1:
            return pick({"echo.", "echo(", "echo/", "echo", "echo off", "echo on"});
        case 2:
            return "set " + variable() + "=" + word();
        case 3:
            return "set /a " + variable() + "=" + number() + pick({"+", "*", "/", "%%", "<<", "^^", "|"}) +
                   number();
        case 4:
            return "set /p " + variable() + "=" + word();
        case 5:
            return "if " + pick({"", "/i ", "not "}) + word() + pick({"==", " equ ", " lss ", " gtr "}) +
                   word() + " " + command(depth + 1);
        case 6:
            return "if " + pick({"exist ", "defined ", "errorlevel "}) + word() + " (" + command(depth + 1) +
                   ") else (" + command(depth + 1) + ")";
        case 7:
            return "for %%i in (" + word() + " " + word() + ") do " + command(depth + 1);
        case 8:
            return "for /l %%i in (" + number() + "," + number() + "," + number() + ") do " +
                   command(depth + 1);
        case 9:
            return "for /f \"" +
                   pick({"tokens=1*", "tokens=3,2,1*", "skip=0x2", "delims=, eol=;", "usebackq", "tokens=0-2",
                         "tokens=1-40"}) +
                   "\" %%a in (" + pick({"\"a b c\"", "f.txt", "'echo x y'", "`echo z`"}) + ") do " +
                   command(depth + 1);
        case 10:
            return pick({"for /d %%i in (*) do ", "for /r %%i in (*.txt) do ", "for /r d %%i in (.) do "}) +
                   command(depth + 1);
        case 11:
            return "goto " + label();
        case 12:
            return "call :" + label() + " " + word();
        case 13:
            if (chance(10))
                return "exit /b " + number();
            return pick({"setlocal", "endlocal", "setlocal disabledelayedexpansion", "shift", "shift /2",
                         "verify", "ver", "cd", "cd ..", "cd d", "path", "path=M:\\d", "pushd d", "popd",
                         "title t", "cls"});
        case 14:
            return "md " + file();
        case 15:
            return "rd " + pick({"/s /q ", ""}) + file();
        case 16:
            return "del " + pick({"/s /q ", "/f ", ""}) + file();
        case 17:
            return "copy " + file() + pick({"+", " + ", " "}) + file() + " " + file() +
                   pick({" /b", " /y", ""});
        case 18:
            return pick({"move ", "ren "}) + file() + " " + file();
        case 19:
            return "type " + file() + " " + pick({"", "g.txt"});
        case 20:
            return depth < 3 ? "(" + command(depth + 1) + " & " + command(depth + 1) + ")" : "rem";
        case 21:
            return "echo " + word() + pick({">", ">>", "2>", "1>&2", "2>&1", "<", ">nul", "3306>>"}) + file();
        case 22:
            return pick({"call set v=%%a%%", "call echo ^^ \"^^\"", "dir /b", "%a%", "!b!", "if", "for", ":",
                         "@", "^", "\"", ")", "&&", "||", "|", "nothere", "M: x", "Q:"});
        default:
            return depth < 3 ? command(depth + 1) + pick({" & ", " && ", " || ", " | "}) + command(depth + 1)
                             : "rem";
        }
    }

    std::string line(int depth) {
        if (chance(8))
            return ":" + label();
        if (chance(6) && depth < 2) {
            // A block over several lines.
            std::string s = pick({"(", "if 1==1 (", "for %%i in (1 2) do (", "if a==b ("});
            const int n = below(4);
            for (int i = 0; i < n; ++i)
                s += "\r\n  " + line(depth + 1);
            return s + "\r\n)" + pick({"", " else (echo e)", " > f.txt", " 2>&1"});
        }
        std::string s = command(0);
        if (chance(5))
            s += " ^"; // goes on with the next line
        return s;
    }

    // A few characters of the text changed to carets, quotes, percents, operators or any byte.
    std::string mutated(std::string s) {
        const int n = chance(50) ? 0 : below(6);
        for (int i = 0; i < n && !s.empty(); ++i) {
            const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(s.size())));
            const std::string noise =
                pick({"^", "\"", "%", "!", "&", "|", "(", ")", "<", ">", "\r\n", "~", "*"});
            if (chance(20))
                s[at] = static_cast<char>(below(256));
            else
                s.insert(at, noise);
        }
        return s;
    }

    std::mt19937 m_random;
};

// Every file and folder of drive C: the scripts may change only M.
std::string driveC(testing::TestMachine& m) {
    std::string s;
    for (auto& e : fs::recursive_directory_iterator(driveFolder(m, 'C')))
        s += e.path().string() + (e.is_regular_file() ? "=" + testing::readHostFile(e.path()) : "/") + "\n";
    return s;
}

TEST(ScriptFuzz, RandomScriptsEndWithinTheirBudgetAndStayOnTheirDrive) {
    auto m = caseMachine();
    FileSystem& files = m->machine().files();
    files.writeFileAtomic("M:\\f.txt", "one two three\r\nfour,five;six\r\n");
    files.createDirectory("M:\\d");
    const std::string before = driveC(*m);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    const cmd::Io io{null, null, null};
    // A short run in CI; KORVA_CMD_FUZZ_SCRIPTS and KORVA_CMD_FUZZ_SEED make a longer or
    // another one by hand.
    auto setting = [](const char* name, unsigned long fallback) {
        const char* v = std::getenv(name);
        return v ? std::strtoul(v, nullptr, 10) : fallback;
    };
    ScriptMaker maker(static_cast<std::uint32_t>(setting("KORVA_CMD_FUZZ_SEED", 20270101)));
    const unsigned long scripts = setting("KORVA_CMD_FUZZ_SCRIPTS", 1500);
    for (unsigned long i = 0; i < scripts; ++i) {
        const std::string script = maker.script();
        ASSERT_TRUE(files.directoryExists("M:\\")) << "a script before this one took drive M away";
        files.writeFileAtomic("M:\\case.bat", script);
        // No program to find: the runs stay inside this process.
        cmd::Interpreter interpreter(m->machine(), {{"PATHEXT", ".BAT;.CMD"}}, "M:\\");
        interpreter.setStepBudget(2000);
        try {
            interpreter.runLine("\"M:\\case.bat\"", io);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "script " << i << " threw " << e.what() << ":\n" << script;
            break;
        }
    }
    ::close(null);
    EXPECT_EQ(driveC(*m), before);
}

} // namespace
} // namespace korva::cmdtest
