// The batch table through Wine's cmd.exe, against the same expectations as ours, wherever Wine
// behaves as Windows does; the cases marked otherwise must still show Wine's difference.
#include "../BatchCase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korva::cmdtest {
namespace {

// Wine keeps attributes its own way: read-only as a file without write permission, hidden in
// its own extended attribute.
void giveWineTheAttributes(testing::TestMachine& m, const BatchCase& c) {
    for (const CaseFile& f : c.before) {
        if (!f.attributes)
            continue;
        const fs::path host = m.machine().files().hostPath(windowsPath(f.path));
        if (f.attributes & fileattr::Hidden)
            ::setxattr(host.c_str(), "user.DOSATTRIB", "0x2", 3, 0);
        if (f.attributes & fileattr::ReadOnly)
            ::chmod(host.c_str(), 0444);
    }
}

struct WineRun {
    Result result;
    std::string files;
};

WineRun runThroughWine(Wine& wine, const BatchCase& c) {
    auto m = caseMachine();
    writeFiles(*m, c);
    giveWineTheAttributes(*m, c);
    WineRun run{wine.run(*m, caseWords(c), c.input), listing(*m, false)};
    // Read-only files in a folder that is going away.
    for (auto& e : fs::recursive_directory_iterator(m->folder()))
        if (e.is_regular_file())
            ::chmod(e.path().c_str(), 0644);
    return run;
}

// One test for the whole table: every case shares Wine's drive letters and its wineserver.
TEST(BatchTableWine, WineAgreesWhereItBehavesAsWindows) {
    Wine wine;
    for (const BatchCase& c : batchCases()) {
        if (c.wineDiffers)
            continue;
        SCOPED_TRACE(c.name);
        const WineRun run = runThroughWine(wine, c);
        EXPECT_EQ(run.result.out, c.out);
        EXPECT_EQ(run.result.code, c.code & 0xFF);
        EXPECT_EQ(run.files, expectedListing(c, false));
    }
}

// A marked case must still show Wine's difference, or its mark is stale.
TEST(BatchTableWine, MarkedCasesDoDifferUnderWine) {
    Wine wine;
    for (const BatchCase& c : batchCases()) {
        if (!c.wineDiffers)
            continue;
        SCOPED_TRACE(c.name);
        const WineRun run = runThroughWine(wine, c);
        EXPECT_TRUE(run.result.out != c.out || run.files != expectedListing(c, false) ||
                    run.result.code != (c.code & 0xFF))
            << "Wine now behaves as Windows: " << c.wineDiffers;
    }
}

} // namespace
} // namespace korva::cmdtest
