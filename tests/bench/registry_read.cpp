// One registry read as the suite makes it: a new library object through the registration,
// GetRegValue, release; on a hive of 5,000 keys that does not change between reads.
#include "korvalib/clsKORVALib.h"
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace korva;

std::unique_ptr<testing::TestMachine> bigMachine() {
    testing::MachineBuilder builder;
    builder.win7x64();
    for (int i = 0; i < 5000; ++i)
        builder.regString("SOFTWARE\\Wow6432Node\\Vendor " + std::to_string(i / 100) + "\\Product " +
                              std::to_string(i),
                          "Location", "C:\\Program Files (x86)\\Product " + std::to_string(i));
    builder.regString("SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1", "Location",
                      "C:\\Program Files (x86)\\MySQL\\MySQL Server 5.1\\");
    return builder.registerKORVALib().build();
}

void BM_ReadThroughNewObject(benchmark::State& state) {
    static const auto test = bigMachine();
    testing::ScriptedUi ui;
    Machine& machine = test->machine();
    const Variant expected("C:\\Program Files (x86)\\MySQL\\MySQL Server 5.1\\");
    for (auto _ : state) {
        auto lib = createObject<_clsKORVALib>(machine, ui, kKORVALibProgId);
        Variant value = lib->GetRegValue("SOFTWARE\\MySQL AB\\MySQL Server 5.1", "Location");
        benchmark::DoNotOptimize(value);
        lib.reset();
        if (value != expected) {
            state.SkipWithError("the value read is wrong");
            break;
        }
    }
    if (!ui.boxes().empty())
        state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_ReadThroughNewObject)->Unit(benchmark::kMicrosecond);

// The two halves of a read, to tell the object's creation from the registry lookup.
void BM_CreateAndRelease(benchmark::State& state) {
    static const auto test = bigMachine();
    testing::ScriptedUi ui;
    for (auto _ : state) {
        auto lib = createObject<_clsKORVALib>(test->machine(), ui, kKORVALibProgId);
        benchmark::DoNotOptimize(lib.get());
    }
}
BENCHMARK(BM_CreateAndRelease)->Unit(benchmark::kMicrosecond);

void BM_ReadThroughKeptObject(benchmark::State& state) {
    static const auto test = bigMachine();
    testing::ScriptedUi ui;
    auto lib = createObject<_clsKORVALib>(test->machine(), ui, kKORVALibProgId);
    for (auto _ : state) {
        Variant value = lib->GetRegValue("SOFTWARE\\MySQL AB\\MySQL Server 5.1", "Location");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadThroughKeptObject)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
