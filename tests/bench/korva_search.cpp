// The thorough application search over two large trees without a match, against the host's own
// `find` on the same tree in the same run: 200,000 files in 20,000 folders, and a single chain
// of 3,000 folders; the quick search's walk on the chain; and the default-database check on a
// complete folder.
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/core/Forms.h"
#include "suite/core/Suite.h"
#include "suite/detect/DefaultDatabase.h"
#include "suite/detect/KORVASearch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Built once for both tree benchmarks: making 200,000 files takes longer than walking them.
testing::TestMachine& tree() {
    static const auto test = treeMachine();
    return *test;
}

constexpr int kChainDepth = 3000;

// C:\Chain\d\d\...\d, 3,000 folders deep with one file in each; made and removed relative to
// each folder, as its full path is longer than the host allows in one call.
struct Chain {
    std::unique_ptr<testing::TestMachine> test = testing::MachineBuilder().win7x64().dir("C:\\Chain").build();
    int rootFd = ::open(test->machine().files().hostPath("C:\\Chain").c_str(), O_RDONLY | O_DIRECTORY);

    Chain() {
        int fd = ::dup(rootFd);
        for (int i = 0; i < kChainDepth && fd >= 0; ++i) {
            ::close(::openat(fd, "Source.java", O_WRONLY | O_CREAT, 0644));
            ::mkdirat(fd, "d", 0755);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        ::close(fd);
    }
    // One level at a time: the grandchild moves up, the emptied child goes.
    ~Chain() {
        for (;;) {
            ::unlinkat(rootFd, "d/Source.java", 0);
            if (::renameat(rootFd, "d/d", rootFd, "moved") != 0)
                break;
            ::unlinkat(rootFd, "d", AT_REMOVEDIR);
            ::renameat(rootFd, "moved", rootFd, "d");
        }
        ::unlinkat(rootFd, "d", AT_REMOVEDIR);
        ::close(rootFd);
    }
};

testing::TestMachine& chain() {
    static const Chain c;
    return *c.test;
}

double findSeconds(const fs::path& root) {
    const std::string command = "find '" + root.string() + "' -name KORVAWindow.java > /dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each repetition times find and the search back to back, so a busy host slows both alike; the
// medians over the repetitions are the figures to read.
void thoroughSearchVsFind(benchmark::State& state, testing::TestMachine& test, const std::string& start,
                          int folders) {
    testing::ScriptedUi ui;
    Suite s(test.machine(), ui);
    ui.loadForm(s.forms().frmSelectKORVADirectory());
    const fs::path root = test.machine().files().hostPath(start);
    double find = 0;
    double search = 0;
    for (auto _ : state) {
        find = findSeconds(root);
        if (find < 0) {
            state.SkipWithError("find failed");
            break;
        }
        const int yieldsBefore = ui.doEventsCount();
        const auto t0 = std::chrono::steady_clock::now();
        const bool stopped =
            SearchAfileRecursive(s, start, start, "KORVAWindow.java",
                                 "static final String KORVA_RELEASE_DATE = ", "2010/08/26", true);
        search = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(search);
        if (stopped) {
            state.SkipWithError("the search found something");
            break;
        }
        if (ui.doEventsCount() - yieldsBefore < folders || !ui.boxes().empty()) {
            state.SkipWithError("the walk did not enter every folder");
            break;
        }
    }
    state.counters["find_ms"] = find * 1000;
    state.counters["ratio_to_find"] = search / find;
}

// One search a run, timed by the search alone, seven runs.
void sevenTimedRuns(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
}

void BM_ThoroughSearchVsFind(benchmark::State& state) {
    thoroughSearchVsFind(state, tree(), "C:\\Tree", 20000);
}
BENCHMARK(BM_ThoroughSearchVsFind)->Apply(sevenTimedRuns);

void BM_ThoroughSearchVsFindDeepChain(benchmark::State& state) {
    thoroughSearchVsFind(state, chain(), "C:\\Chain", kChainDepth);
}
BENCHMARK(BM_ThoroughSearchVsFindDeepChain)->Apply(sevenTimedRuns);

// The quick search's walk at start-up, on the same chain.
void BM_QuickSearchWalkDeepChain(benchmark::State& state) {
    testing::ScriptedUi ui;
    Suite s(chain().machine(), ui);
    for (auto _ : state) {
        const bool found = SearchKORVAStep2(s, "C:\\Chain", "KORVA20100826");
        if (found || !ui.boxes().empty()) {
            state.SkipWithError("the walk found something or showed a box");
            break;
        }
    }
}
BENCHMARK(BM_QuickSearchWalkDeepChain)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The platform's full listing (names, kinds, sizes, attributes) of every folder of the same
// tree, nothing else.
void BM_ListEveryFolder(benchmark::State& state) {
    const FileSystem& files = tree().machine().files();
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
BENCHMARK(BM_ListEveryFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
