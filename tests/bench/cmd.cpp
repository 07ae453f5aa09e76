// x_ControlFile.bat and the three scripts it calls, as the suite writes them, run by our
// cmd.exe and by Wine's on the same files (drive M of a sample-like machine). The programs
// the scripts name (net, mysqld, mysql) are missing on both, so each start measures the
// interpreter: reading, calling, failing commands. vs_wine is ours over Wine's time.
#include "../cmd/CmdRun.h"
#include "suite/scripts/ScriptTexts.h"

#include <benchmark/benchmark.h>

namespace {

using namespace korva;
using namespace korva::cmdtest;

const std::string kMySQLDir = "M:\\MySQL\\MySQL Server 5.1";

std::string crlf(const LineList& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

std::unique_ptr<testing::TestMachine> benchMachine() {
    auto m = caseMachine();
    FileSystem& files = m->machine().files();
    files.createDirectory(kMySQLDir + "\\bin");
    files.createDirectory("M:\\MySQL\\data");
    files.writeFileAtomic("M:\\MySQL\\KORVA.ini", "[mysqld]\r\n");
    auto write = [&](const std::string& name, const LineList& lines) {
        files.writeFileAtomic(kMySQLDir + "\\" + name, crlf(lines));
    };
    write("x_ControlFile.bat", getTextControlFile(kMySQLDir));
    write("x_InstallMySQLSvr.bat",
          getTextInstallMySQLSvr(
              {kMySQLDir, "M:\\MySQL", "D:", "C:\\Windows\\system32", false, "20261230", false}));
    write("x_startMySQL.bat", getTextStartMySQLLines("x_startMySQL.bat", "12/30/2026 3:27:40 AM",
                                                     "C:\\Windows\\system32", false));
    write("x_grantMySQL.bat", getTextGrantBat(kMySQLDir));
    return m;
}

double g_wineSeconds = 0;

void BM_ControlFile_Wine(benchmark::State& state) {
    auto m = benchMachine();
    Wine wine;
    wine.run(*m, {"exit"}); // the first start of a prefix pays for its services
    int iterations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Result r = wine.run(*m, {kMySQLDir + "\\x_ControlFile.bat"});
        if (r.out.find("Done.") == std::string::npos)
            state.SkipWithError(("Wine did not run the scripts: " + r.out + r.err).c_str());
        ++iterations;
    }
    g_wineSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / iterations;
}
BENCHMARK(BM_ControlFile_Wine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ControlFile_Ours(benchmark::State& state) {
    auto m = benchMachine();
    int iterations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Result r = runOurs(*m, {kMySQLDir + "\\x_ControlFile.bat"});
        if (r.out.find("Done.") == std::string::npos)
            state.SkipWithError(("ours did not run the scripts: " + r.out + r.err).c_str());
        ++iterations;
    }
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / iterations;
    if (g_wineSeconds > 0)
        state.counters["vs_wine"] = ours / g_wineSeconds;
}
BENCHMARK(BM_ControlFile_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// A batch file of n lines: each line is read on from where the last one ended, so the time
// grows with n (the fitted complexity), not with n squared.
void BM_LongScript_Ours(benchmark::State& state) {
    auto m = caseMachine();
    const auto lines = static_cast<int>(state.range(0));
    std::string script = "@echo off\r\n";
    for (int i = 0; i < lines; ++i)
        script += "set /a n+=1\r\n";
    script += "echo %n%\r\n";
    m->machine().files().writeFileAtomic("M:\\long.bat", script);
    for (auto _ : state) {
        const Result r = runOurs(*m, {"M:\\long.bat"});
        if (r.out != std::to_string(lines) + "\r\n")
            state.SkipWithError(("the script did not run to its end: " + r.out + r.err).c_str());
    }
    state.SetComplexityN(lines);
}
BENCHMARK(BM_LongScript_Ours)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
