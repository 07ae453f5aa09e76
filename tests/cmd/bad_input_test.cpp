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
};

ScriptRun runScript(const std::string& script) {
    auto m = caseMachine();
    m->machine().files().writeFileAtomic("M:\\case.bat", script);
    ScriptRun run;
    run.before = snapshot(*m);
    run.result = runOurs(*m, {"M:\\case.bat"});
    run.after = snapshot(*m);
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

TEST(BadInput, GotoAMissingLabelEndsTheBatchFiles) {
    const ScriptRun run =
        runScript("@echo off\r\ncall :sub\r\necho never\r\n:sub\r\ngoto missing\r\necho never\r\n");
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "The system cannot find the batch label specified - missing\r\n");
    EXPECT_EQ(run.result.code, 1);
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

} // namespace
} // namespace korva::cmdtest
