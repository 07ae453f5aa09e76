// Writing the whole set of configuration scripts (CreateScripts) on a machine like the
// sample: 64-bit Windows 7, MySQL 5.1 in its usual folder, data in C:\MySQL, net.exe present.
// The machine's clock is manual, so the net.exe look-ups' two-second pauses cost nothing here.
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/core/Forms.h"
#include "suite/mysql/MySQLSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace korva;

const std::string kMySQLDir = "C:\\Program Files\\MySQL\\MySQL Server 5.1";

testing::MachineBuilder sampleMachine() {
    testing::MachineBuilder b;
    b.win7x64()
        .file(kMySQLDir + "\\bin\\mysql.exe")
        .file(kMySQLDir + "\\bin\\mysqld.exe")
        .file("C:\\Windows\\system32\\net.exe")
        .dir("C:\\MySQL\\data\\mysql");
    return b;
}

void prepare(Suite& s) {
    s.gHomeDir = "D:";
    s.status.strMySQLDirectory = kMySQLDir;
    s.status.strMySQLDataDirectory = "C:\\MySQL";
    s.forms().AutoLoad();
}

void BM_CreateScripts(benchmark::State& state) {
    const auto test = sampleMachine().registerKORVALib().build();
    testing::ScriptedUi ui;
    Suite s(test->machine(), ui);
    prepare(s);
    for (auto _ : state) {
        if (!CreateScripts(s, false)) {
            state.SkipWithError("a script was not written");
            break;
        }
        ui.clearBoxes();
    }
}
BENCHMARK(BM_CreateScripts)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// From the end of a test script to RunTestMySQL's result: the script sleeps a known time,
// writes the list and ends; the lag is the measured time less that sleep.
void BM_TestResultLag(benchmark::State& state) {
    const double sleepSeconds = 0.2;
    auto builder = sampleMachine();
    builder.shellAssociation(
        ".bat", "sleep 0.2; printf 'information_schema\\nmysql\\ntest\\n' > xtestMySQL.txt ; : %1");
    const auto test = builder.registerKORVALib().build();
    testing::ScriptedUi ui;
    Suite s(test->machine(), ui);
    prepare(s);
    s.status.strStatusMySQLDirectory = "Installed";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool works = RunTestMySQL(s, true);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!works) {
            state.SkipWithError("the test did not pass");
            break;
        }
        state.SetIterationTime(took.count() - sleepSeconds);
    }
}
BENCHMARK(BM_TestResultLag)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
