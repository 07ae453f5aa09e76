// From process start to the main window shown and idle, on a fresh sample machine: suiterun
// headless and with Qt offscreen, against an empty Qt Widgets program started the same way
// (this program itself with --empty-qt-window). With the Windows build there (build-windows/,
// or KORVA_WINDOWS_BUILD) and a display: suiterun.exe with its windows under Wine against an
// empty Win32 window program, both started by wine on one virtual desktop. Prints the ratios of
// the medians at the end.
#include "platform/testing/MachineBuilder.h"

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

// The Windows build under Wine; empty when it is not there.
struct WineSample {
    fs::path bin, suite;
    std::vector<std::string> env;
};
WineSample g_wine;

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

std::string windowsPath(const fs::path& p) {
    std::string s = "Z:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

void runWine(benchmark::State& state, const fs::path& exe, const std::string& argument) {
    std::vector<std::string> env = g_wine.env;
    env.push_back("KORVA_CONTROL=" + windowsPath(g_sample.control));
    env.push_back("KORVA_TRANSCRIPT=" + windowsPath(g_sample.transcript));
    std::vector<std::string> argv = {"/usr/bin/wine", "explorer", "/desktop=korva,1200x900",
                                     windowsPath(exe)};
    if (!argument.empty())
        argv.push_back(argument);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(g_sample.transcript);
        state.ResumeTiming();
        // The Wine desktop ends with 0 whatever its program did: a suite run must also have
        // ended its control lines.
        if (!runProcess(argv, env) ||
            (exe == g_wine.suite &&
             !korva::testing::readHostFile(g_sample.transcript).ends_with("\nend\n"))) {
            state.SkipWithError("the Wine run failed");
            return;
        }
    }
}
void BM_SuiteWin32Wine(benchmark::State& state) {
    runWine(state, g_wine.suite, "3"); // straight to the main window, as the Linux runs
}
void BM_EmptyWin32Window(benchmark::State& state) {
    runWine(state, g_wine.bin / "empty_window.exe", "");
}

// A private prefix with the library registered, when the Windows build and a display are there.
bool makeWineSample() {
    const char* build = std::getenv("KORVA_WINDOWS_BUILD");
    const fs::path windows = build && *build ? fs::path(build) : fs::path(KORVA_SOURCE_DIR) / "build-windows";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !fs::exists(windows / "bin/empty_window.exe"))
        return false;
    g_wine.bin = windows / "bin";
    g_wine.suite = windows / "dist/Support_Files/suiterun.exe";
    const fs::path prefix = g_sample.dir / "wine";
    const std::string cmd = "bash '" KORVA_SOURCE_DIR "/scripts/wine-prefix.sh' '" + prefix.string() +
                            "' >/dev/null && WINEPREFIX='" + prefix.string() +
                            "' WINEDEBUG=-all wine regsvr32 /s '" +
                            windowsPath(windows / "dist/data/KORVALib.dll") + "'";
    if (std::system(cmd.c_str()) != 0)
        return false;
    g_wine.env = {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all",
                  "KORVA_UI=", "WINEDLLOVERRIDES=winebrowser.exe,winemenubuilder.exe,winedbg.exe=d"};
    return true;
}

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
    const bool wine = makeWineSample();
    if (wine) {
        registerStartup("BM_SuiteWin32Wine", BM_SuiteWin32Wine);
        registerStartup("BM_EmptyWin32Window", BM_EmptyWin32Window);
    }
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
    if (m.count("BM_EmptyWin32Window") && m.at("BM_EmptyWin32Window") > 0 && m.count("BM_SuiteWin32Wine"))
        std::cout << "BM_SuiteWin32Wine / BM_EmptyWin32Window (medians): "
                  << m.at("BM_SuiteWin32Wine") / m.at("BM_EmptyWin32Window") << '\n';
    if (wine)
        std::system(
            ("WINEPREFIX='" + (g_sample.dir / "wine").string() + "' wineserver -k 2>/dev/null").c_str());
    fs::remove_all(g_sample.dir);
    return 0;
}
