// The thorough application search over a large tree without a match, against the host's own
// `find` on the same tree in the same run; and the default-database check on a complete folder.
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/detect/DefaultDatabase.h"
#include "suite/detect/KORVASearch.h"
#include "suite/shell/Forms.h"
#include "suite/shell/Suite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace korva;
namespace fs = std::filesystem;

// 20 x 20 x 49 folders below C:\Tree (20,020 in all), ten files in each: 200,200 files.
std::unique_ptr<testing::TestMachine> treeMachine() {
    auto test = testing::MachineBuilder().win7x64().dir("C:\\Tree").build();
    const fs::path root = test->machine().files().hostPath("C:\\Tree");
    auto fill = [](const fs::path& dir) {
        fs::create_directories(dir);
        for (int f = 0; f < 10; ++f)
            std::ofstream(dir / ("Source" + std::to_string(f) + ".java"));
    };
    for (int a = 0; a < 20; ++a) {
        const fs::path pa = root / ("pkg" + std::to_string(a));
        fill(pa);
        for (int b = 0; b < 20; ++b) {
            const fs::path pb = pa / ("module" + std::to_string(b));
            fill(pb);
            for (int c = 0; c < 49; ++c)
                fill(pb / ("part" + std::to_string(c)));
        }
    }
    return test;
}

double findSeconds(const fs::path& root) {
    const std::string command = "find '" + root.string() + "' -name KORVAWindow.java > /dev/null";
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_ThoroughSearchVsFind(benchmark::State& state) {
    static const auto test = treeMachine();
    testing::ScriptedUi ui;
    Suite s(test->machine(), ui);
    ui.loadForm(s.forms().frmSelectKORVADirectory());
    const double find = findSeconds(test->machine().files().hostPath("C:\\Tree"));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool stopped =
            SearchAfileRecursive(s, "C:\\Tree", "C:\\Tree", "KORVAWindow.java",
                                 "static final String KORVA_RELEASE_DATE = ", "2010/08/26", true);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (stopped) {
            state.SkipWithError("the search found something");
            break;
        }
    }
    if (ui.doEventsCount() < 20000 * static_cast<int>(state.iterations()))
        state.SkipWithError("the walk did not enter every folder");
    state.counters["find_ms"] = find * 1000;
    state.counters["ratio_to_find"] = total / static_cast<double>(state.iterations()) / find;
}
BENCHMARK(BM_ThoroughSearchVsFind)->Unit(benchmark::kMillisecond)->Iterations(5);

// The platform's listing of every folder of the same tree, nothing else: the floor of any walk.
void BM_ListEveryFolder(benchmark::State& state) {
    static const auto test = treeMachine();
    const FileSystem& files = test->machine().files();
    for (auto _ : state) {
        std::vector<std::string> pending{"C:\\Tree"};
        std::size_t entries = 0;
        while (!pending.empty()) {
            const std::string folder = pending.back();
            pending.pop_back();
            for (const auto& e : files.list(folder)) {
                ++entries;
                if (e.isDirectory)
                    pending.push_back(folder + "\\" + e.name);
            }
        }
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_ListEveryFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindDBFiles(benchmark::State& state) {
    static const auto test = [] {
        testing::MachineBuilder b;
        b.win7x64().dir("C:\\MySQLData\\data\\korvadb20100830");
        return b.build();
    }();
    // The 140 tables with their three files each, 420 in all.
    static const bool filled = [] {
        const fs::path db = test->machine().files().hostPath("C:\\MySQLData\\data\\korvadb20100830");
        testing::ScriptedUi probeUi;
        Suite probe(test->machine(), probeUi);
        probe.status.strMySQLDataDirectory = "C:\\MySQLData";
        // Learn the table names from the check itself: add each table it asks for until it passes.
        for (int i = 0; i < 200 && !FindDBFiles(probe); ++i) {
            const std::string text = probeUi.boxes().back().text; // Error: Table 'x' was not found ...
            const auto a = text.find('\'') + 1;
            const std::string table = text.substr(a, text.find('\'', a) - a);
            for (const char* ext : {".frm", ".MYD", ".MYI"})
                std::ofstream(db / (table + ext));
        }
        return FindDBFiles(probe);
    }();
    testing::ScriptedUi ui;
    Suite s(test->machine(), ui);
    s.status.strMySQLDataDirectory = "C:\\MySQLData";
    for (auto _ : state) {
        const bool complete = FindDBFiles(s);
        benchmark::DoNotOptimize(complete);
        if (!complete || !filled) {
            state.SkipWithError("the database folder is incomplete");
            break;
        }
    }
}
BENCHMARK(BM_FindDBFiles)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
