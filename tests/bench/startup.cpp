// From process start to the main window shown and idle, on a fresh sample machine: suiterun
// headless and with Qt offscreen, against an empty Qt Widgets program started the same way
// (this program itself with --empty-qt-window). Prints the ratio of the medians at the end.
#include <benchmark/benchmark.h>

#ifdef KORVA_HAVE_QT
#include <QApplication>
#include <QTimer>
#include <QWidget>
#endif

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Sample {
    fs::path dir, suite, control, transcript;
    std::string self;
};
Sample g_sample; // set once in main before any benchmark runs

// Starts argv with the environment changed by overrides ("NAME=value"; "NAME=" removes it) and
// waits for its end. False when it did not end with status 0.
bool runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& o : overrides)
            replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& o : overrides)
        if (o.back() != '=')
            env.push_back(o);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env)
        cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    // The programs' own messages would bury the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &quiet, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runSuite(benchmark::State& state, const char* ui) {
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(g_sample.transcript);
        state.ResumeTiming();
        if (!runProcess({g_sample.suite.string(), "3"},
                        {std::string("KORVA_UI=") + ui, "QT_QPA_PLATFORM=offscreen",
                         "KORVA_MACHINE=", "KORVA_CONTROL=" + g_sample.control.string(),
                         "KORVA_TRANSCRIPT=" + g_sample.transcript.string()})) {
            state.SkipWithError("suiterun failed");
            return;
        }
    }
}

void BM_SuiteHeadless(benchmark::State& state) {
    runSuite(state, "headless");
}
#ifdef KORVA_HAVE_QT
void BM_SuiteQtOffscreen(benchmark::State& state) {
    runSuite(state, "qt");
}
void BM_EmptyQtWindow(benchmark::State& state) {
    for (auto _ : state)
        if (!runProcess({g_sample.self, "--empty-qt-window"}, {"QT_QPA_PLATFORM=offscreen"})) {
            state.SkipWithError("the empty Qt program failed");
            return;
        }
}
#endif

void registerStartup(const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
}

// Keeps the medians so that the ratios can be printed after the table.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

bool makeSample() {
    g_sample.self = fs::canonical("/proc/self/exe").string();
    g_sample.dir = fs::temp_directory_path() / ("korva-bench-startup-" + std::to_string(::getpid()));
    fs::remove_all(g_sample.dir);
    fs::create_directories(g_sample.dir);
    const std::string cmd = "KORVA_BUILD='" + fs::path(KORVA_BIN_DIR).parent_path().string() + "' bash '" +
                            KORVA_SOURCE_DIR "/examples/new-machine' '" +
                            (g_sample.dir / "machine").string() + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return false;
    g_sample.suite = g_sample.dir / "machine/drives/D/Support_Files/suiterun.exe";
    g_sample.control = g_sample.dir / "close.ctl";
    g_sample.transcript = g_sample.dir / "transcript.txt";
    // Answer the start-up question, then close the window as soon as it waits for the user.
    std::ofstream(g_sample.control)
        << "answer No \"Would you like to view information on how to turn off UAC?\"\n"
           "close\n";
    return fs::exists(g_sample.suite);
}

} // namespace

int main(int argc, char** argv) {
#ifdef KORVA_HAVE_QT
    if (argc > 1 && std::strcmp(argv[1], "--empty-qt-window") == 0) {
        QApplication app(argc, argv);
        QWidget window;
        window.resize(1024, 768);
        window.show();
        QTimer::singleShot(0, &app, &QApplication::quit); // shown and idle: done
        return app.exec();
    }
#endif
    if (!makeSample()) {
        std::cerr << "bench_startup: could not make the sample machine with examples/new-machine\n";
        return 1;
    }
    registerStartup("BM_SuiteHeadless", BM_SuiteHeadless);
#ifdef KORVA_HAVE_QT
    registerStartup("BM_SuiteQtOffscreen", BM_SuiteQtOffscreen);
    registerStartup("BM_EmptyQtWindow", BM_EmptyQtWindow);
#endif
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& m = reporter.medians;
    for (const char* base : {"BM_EmptyQtWindow"})
        if (m.count(base) && m.at(base) > 0)
            for (const char* name : {"BM_SuiteHeadless", "BM_SuiteQtOffscreen"})
                if (m.count(name))
                    std::cout << name << " / " << base << " (medians): " << m.at(name) / m.at(base) << '\n';
    fs::remove_all(g_sample.dir);
    return 0;
}
