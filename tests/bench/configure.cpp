// "Configure" to the "Test MySQL" result on a fresh sample machine with MySQL in place, and
// where that time goes: the suite's own start (headless, to its first wait), the service's
// start alone (net start MySQL) and a Test MySQL on a running server. Wall time of real
// processes.
#include "tests/e2e/ServerRun.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using korva::testing::ServerRun;

const std::string kStart = "answer No \"Would you like to view information on how to turn off UAC?\"\n"
                           "answer No \"desktop icon\"\n";
const std::string kPassed = "\"MySQL has been installed on your machine.\" -> OK";

int g_machines = 0;

std::unique_ptr<ServerRun> freshMachine(benchmark::State& state) {
    auto run = std::make_unique<ServerRun>("win7-64", "bench-" + std::to_string(++g_machines));
    if (!run->ready())
        state.SkipWithError("the sample machine could not be made");
    return run;
}

// Configure; once its scripts have ended, Test MySQL in a new run of the suite.
bool configure(benchmark::State& state, ServerRun& run) {
    if (run.suite(kStart + "click cmdConfigureStartMySQL\n") != 0 || !run.awaitScripts() ||
        run.suite(kStart + "click cmdTestMySQL\n") != 0 ||
        run.transcript().find(kPassed) == std::string::npos) {
        state.SkipWithError(("Configure did not end in a passed test:\n" + run.transcript()).c_str());
        return false;
    }
    return true;
}

// A fresh machine on which Configure has ended in a passed test; null when it has not.
std::unique_ptr<ServerRun> configuredMachine(benchmark::State& state) {
    auto run = freshMachine(state);
    if (!configure(state, *run))
        return nullptr;
    return run;
}

// One run of real processes, timed by the wall clock.
void onceInRealTime(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

void BM_ConfigureToTestResult(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto run = freshMachine(state);
        state.ResumeTiming();
        if (!configure(state, *run))
            break;
        state.PauseTiming();
        run.reset(); // stops the server
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConfigureToTestResult)->Apply(onceInRealTime);

void BM_SuiteStart(benchmark::State& state) {
    auto run = freshMachine(state);
    for (auto _ : state)
        if (run->suite(kStart) != 0) {
            state.SkipWithError("the suite did not end");
            break;
        }
}
BENCHMARK(BM_SuiteStart)->Apply(onceInRealTime);

void BM_ServiceStart(benchmark::State& state) {
    const auto run = configuredMachine(state);
    if (!run)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        run->net("stop MySQL");
        state.ResumeTiming();
        if (run->net("start MySQL") != 0) {
            state.SkipWithError("net start MySQL failed");
            break;
        }
    }
}
BENCHMARK(BM_ServiceStart)->Apply(onceInRealTime);

void BM_TestMySQLOnARunningServer(benchmark::State& state) {
    const auto run = configuredMachine(state);
    if (!run)
        return;
    for (auto _ : state)
        if (run->suite(kStart + "click cmdTestMySQL\n") != 0 ||
            run->transcript().find(kPassed) == std::string::npos) {
            state.SkipWithError("Test MySQL did not pass");
            break;
        }
}
BENCHMARK(BM_TestMySQLOnARunningServer)->Apply(onceInRealTime);

} // namespace

BENCHMARK_MAIN();
