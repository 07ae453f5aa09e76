// Batch files that no one should write: each ends with a clear message, no crash, and the
// machine holds only what the script itself did.
#include "CmdRun.h"

#include <gtest/gtest.h>

#include <random>

namespace korva::cmdtest {
namespace {

// Every file and folder of the machine but its case file, its programs and the registry lock.
std::string snapshot(testing::TestMachine& m) {
    std::string s;
    for (auto& e : fs::recursive_directory_iterator(m.folder())) {
        const std::string rel = fs::relative(e.path(), m.folder()).string();
        if (rel == "drives/M/case.bat" || rel == "registry.reg.lock" ||
            rel.starts_with("drives/C/Windows/system32/"))
            continue;
        s += rel + (e.is_regular_file() ? "=" + testing::readHostFile(e.path()) : "/") + "\n";
    }
    return s;
}

struct ScriptRun {
    Result result;
    std::string before, after;
    bool driveM = true; // the drive's folder is still there
};

ScriptRun runScript(const std::string& script) {
    auto m = caseMachine();
    m->machine().files().writeFileAtomic("M:\\case.bat", script);
    ScriptRun run;
    run.before = snapshot(*m);
    run.result = runOurs(*m, {"M:\\case.bat"});
    run.after = snapshot(*m);
    run.driveM = fs::is_directory(driveFolder(*m, 'M'));
    return run;
}

TEST(BadInput, UnbalancedQuotesAreTextOrASyntaxError) {
    const ScriptRun run = runScript("@echo off\r\necho \"abc\r\nif \"a==b echo x\r\necho never\r\n");
    EXPECT_EQ(run.result.out, "\"abc\r\n");
    EXPECT_EQ(run.result.err, "The syntax of the command is incorrect.\r\n");
    EXPECT_EQ(run.result.code, 255);
    EXPECT_EQ(run.after, run.before);
}

TEST(BadInput, AnOverlongLineIsRefused) {
    const ScriptRun run = runScript("@echo off\r\necho " + std::string(10000, 'x') + "\r\necho never\r\n");
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "The input line is too long.\r\n");
    EXPECT_EQ(run.result.code, 1);
    EXPECT_EQ(run.after, run.before);
}

TEST(BadInput, BinaryGarbageEndsWithoutHarm) {
    std::mt19937 random(11);
    std::string garbage = "@echo off\r\n";
    for (int i = 0; i < 20000; ++i) {
        const char c = static_cast<char>(random() & 0xFF);
        garbage += c == '>' ? '<' : c; // no redirection: the machine must stay as it was
    }
    const ScriptRun run = runScript(garbage);
    EXPECT_NE(run.result.code, -1) << "the interpreter did not end by itself";
    EXPECT_EQ(run.result.err.find("killed"), std::string::npos);
    EXPECT_EQ(run.after, run.before);
}

TEST(BadInput, DeeplyNestedBlocksAreASyntaxError) {
    std::string script = "@echo off\r\n";
    for (int i = 0; i < 100000; ++i)
        script += "(\r\n";
    const ScriptRun run = runScript(script + "echo never\r\n");
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "The syntax of the command is incorrect.\r\n");
    EXPECT_EQ(run.result.code, 255);
}

TEST(BadInput, EndlessCallRecursionIsStopped) {
    for (const char* script : {"@echo off\r\n:again\r\ncall :again\r\n", "@echo off\r\ncall \"%~f0\"\r\n"}) {
        SCOPED_TRACE(script);
        const ScriptRun run = runScript(script);
        EXPECT_EQ(
            run.result.err.rfind("******  B A T C H   R E C U R S I O N  exceeds STACK limits ******\r\n", 0),
            0u)
            << run.result.err;
        EXPECT_NE(run.result.err.find("B A T C H   PROCESSING IS   A B O R T E D"), std::string::npos);
        EXPECT_EQ(run.result.code, 255);
        EXPECT_EQ(run.after, run.before);
    }
}

// Inputs that once ended the interpreter or took the machine's memory: each gives Windows'
// message and, unless it ends the batch file as Windows does, the next line runs.
struct BadInputCase {
    const char* name;
    std::string script; // after "@echo off", lines ending in CR LF
    std::string out;
    std::string err;
    int code = 0;
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

std::string lines(std::initializer_list<std::string> ls) {
    std::string s;
    for (const std::string& l : ls)
        s += l + "\r\n";
    return s;
}

std::string repeated(const std::string& line, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += line + "\r\n";
    return s;
}

std::string chain(const std::string& part, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

const char* const kBadName = "The filename, directory name, or volume label syntax is incorrect.\r\n";

std::vector<BadInputCase> badInputs() {
    const std::string nul(1, '\0');
    return {
        {"names_the_machine_cannot_hold",
         lines({"type \"x<y\"", "ren \"x<y\" z", "move \"x<y\" z", "type M:\\*\\x", "type Q:\\x",
                "copy \"a" + nul + "b\"+c d", "echo next"}),
         "next\r\n",
         std::string(kBadName) + kBadName + kBadName + kBadName +
             "The system cannot find the path specified.\r\n" + kBadName,
         1},
        {"full_name_of_a_name_the_machine_cannot_hold", lines({"for %%f in (\"x<y\") do echo %%~ff"}),
         "M:\\x<y\r\n", ""},
        {"folder_walks_over_a_name_with_a_nul",
         lines({"md d\\e", "rd /s /q \"d" + nul + "x\"", "del /s /q \"d" + nul + "x\"", "echo next"}),
         "next\r\n", std::string(kBadName) + kBadName, 0},
        {"for_f_token_zero", lines({"for /f \"tokens=0-2\" %%a in (\"a b\") do echo %%a", "echo never"}), "",
         "\"tokens=0-2\" was unexpected at this time.\r\n", 255},
        {"for_f_negative_token", lines({"for /f \"tokens=-5-2\" %%a in (\"a b\") do echo %%a", "echo never"}),
         "", "\"tokens=-5-2\" was unexpected at this time.\r\n", 255},
        {"for_f_huge_token_range",
         lines({"for /f \"tokens=1-2000000000\" %%a in (\"a b\") do echo %%a", "echo never"}), "",
         "\"tokens=1-2000000000\" was unexpected at this time.\r\n", 255},
        {"line_too_long_after_expansion",
         lines({"set s=if 1==1 "}) + repeated("set s=%s%%s%", 14) + lines({"%s% echo deep", "echo never"}),
         "", "The input line is too long.\r\n", 1},
        {"variable_doubled_past_a_line",
         lines({"set s=x"}) + repeated("set s=%s%%s%", 31) + lines({"echo never"}), "",
         "The input line is too long.\r\n", 1},
        {"block_line_too_long_after_expansion",
         lines({"set s=" + std::string(5000, 'x'), "(", "echo %s%%s%", ")", "echo never"}), "",
         "The input line is too long.\r\n", 1},
        {"long_block", lines({"("}) + repeated("set /a n+=1 >nul", 100000) + lines({")", "echo %n%"}),
         "100000\r\n", ""},
        {"long_chain_on_a_line", lines({"set /a n=0 >nul" + chain("& set /a n+=1 >nul", 400), "echo %n%"}),
         "400\r\n", ""},
        {"setlocal_levels", lines({"for /l %%i in (1,1,34) do setlocal", "echo next"}), "next\r\n",
         "Maximum setlocal recursion level reached.\r\nMaximum setlocal recursion level reached.\r\n", 1},
        {"rd_of_a_drive_root_keeps_the_root", lines({"md d", "rd /s /q \\", "echo never"}), "",
         "Access is denied.\r\nThe batch file cannot be found.\r\n", 0},
        {"for_l_beyond_32_bits",
         lines({"for /l %%i in (2147483640,1,9223372036854775807) do set /a n+=1 >nul", "echo %n%"}), "8\r\n",
         ""},
    };
}

class BadInputTable : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTable, GivesWindowsMessageAndNoCrash) {
    const BadInputCase& c = GetParam();
    const ScriptRun run = runScript("@echo off\r\n" + c.script);
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_EQ(run.result.code, c.code);
    EXPECT_TRUE(run.driveM);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTable, ::testing::ValuesIn(badInputs()),
                         [](const ::testing::TestParamInfo<BadInputCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace korva::cmdtest
