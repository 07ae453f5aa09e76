// The whole installation (examples/install.ctl) from Setup on a bare, unregistered machine, and
// the time of each step. A step's time runs from the first transcript line that belongs to it to
// the first of the next, as seen by polling the transcript while the suite writes it; the last
// step ends when every program of the run has ended. Wall time of real processes.
#include "tests/e2e/InstallRun.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using korva::testing::InstallRun;
using Clock = std::chrono::steady_clock;

// Each step opens with the first transcript line, at or after the previous step's, that
// contains mark, once a line containing after (when given) has been passed.
struct Step {
    const char* counter;
    const char* after;
    const char* mark;
};
const Step kSteps[] = {
    {"s01_setup_registration", "", ""},
    {"s02_java", "", "jdk-6u12-windows"},
    {"s03_mysql_package", "", ".msi\""},
    {"s04_restart", "", "needs to restart itself"},
    {"s05_configure_to_server", "", "Start to configure MySQL."},
    // The control script ends once net start has the server answering.
    {"s06_test_mysql", "", "x_ControlFile.bat\" -> "},
    {"s07_tune", "add the MySQL directory", "x_TestMySQL.bat\""},
    {"s08_korva_install", "has been tuned for KORVA", "start \""},
    {"s09_refresh_db_configure_korva", "", "is either not installed or corrupted"},
    {"s10_exit", "Configuring KORVA has been completed.", "x_cleanup.bat\""},
};

// The suite's own pauses: while Configure writes its scripts, CheckFileExists waits for net.exe
// once for x_InstallMySQLSvr.bat (up to the backup notice) and once for x_startMySQL.bat (up
// to the control script's start). Nothing else runs in these spans but the data folder's script.
struct Wait {
    const char* counter;
    const char* from;
    const char* to;
};
const Wait kWaits[] = {
    {"wait_net_for_InstallMySQLSvr", "that you specified does not exist", "Backup existing MySQL data"},
    {"wait_net_for_startMySQL", "Backup existing MySQL data", "x_ControlFile.bat\" \"\""},
};

// The transcript's lines with the time each was first seen, polled every few milliseconds.
class TranscriptWatch {
public:
    TranscriptWatch(const InstallRun& run, Clock::time_point start)
        : m_thread([this, &run, start] {
              while (!m_stop) {
                  poll(run, start);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              poll(run, start);
          }) {}
    ~TranscriptWatch() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    struct Line {
        std::string text;
        double seconds;
    };
    const std::vector<Line>& lines() const { return m_lines; }

private:
    void poll(const InstallRun& run, Clock::time_point start) {
        const std::string t = run.transcript();
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        std::size_t at = m_consumed;
        for (std::size_t nl; (nl = t.find('\n', at)) != std::string::npos; at = nl + 1)
            m_lines.push_back({t.substr(at, nl - at), now});
        m_consumed = at;
    }

    std::atomic<bool> m_stop{false};
    std::vector<Line> m_lines;
    std::size_t m_consumed = 0;
    std::thread m_thread;
};

int g_machines = 0;

void BM_WholeInstall(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<InstallRun>("win7-64", "bench-" + std::to_string(++g_machines));
        if (!run->ready()) {
            state.ResumeTiming();
            state.SkipWithError(("the sample machine could not be made:\n" + run->setupLog()).c_str());
            break;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        TranscriptWatch watch(*run, start);
        const bool installed = run->install();
        const double total = std::chrono::duration<double>(Clock::now() - start).count();
        watch.stop();
        state.PauseTiming();
        const std::string t = run->transcript();
        if (!installed || t.size() < 4 || t.compare(t.size() - 4, 4, "end\n") != 0 ||
            t.find("Configuring KORVA has been completed.") == std::string::npos) {
            state.ResumeTiming();
            state.SkipWithError(("the installation did not end as configured:\n" + t).c_str());
            break;
        }
        const auto& lines = watch.lines();
        // The first line at or after from that contains text; lines.size() when none does.
        const auto find = [&](std::size_t from, const char* text) {
            while (from < lines.size() && lines[from].text.find(text) == std::string::npos)
                ++from;
            return from;
        };
        std::vector<double> opens;
        std::size_t at = 0;
        for (const Step& step : kSteps) {
            std::size_t i = *step.after ? find(at, step.after) : at;
            i = find(i, step.mark);
            if (i == lines.size()) {
                state.ResumeTiming();
                state.SkipWithError((std::string("no line opens ") + step.counter + ":\n" + t).c_str());
                return;
            }
            opens.push_back(opens.empty() ? 0.0 : lines[i].seconds);
            at = i;
        }
        opens.push_back(total);
        for (std::size_t s = 0; s < std::size(kSteps); ++s)
            state.counters[kSteps[s].counter] = opens[s + 1] - opens[s];
        double waits = 0;
        for (const Wait& w : kWaits) {
            const std::size_t from = find(0, w.from);
            const std::size_t to = find(from, w.to);
            const double span = to < lines.size() ? lines[to].seconds - lines[from].seconds : 0.0;
            state.counters[w.counter] = span;
            waits += span;
        }
        state.counters["waits_configure"] = waits;
        run.reset(); // stops the server
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeInstall)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
