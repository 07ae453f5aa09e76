// The batch table through Wine's cmd.exe, against the same expectations as ours, wherever Wine
// behaves as Windows does; the cases marked otherwise must still show Wine's difference.
#include "../BatchCase.h"

#include <gtest/gtest.h>

namespace korva::cmdtest {
namespace {

struct WineRun {
    Result result;
    std::string files;
};

WineRun runThroughWine(Wine& wine, const BatchCase& c) {
    auto m = caseMachine();
    writeFiles(*m, c);
    // Wine keeps hidden and read-only attributes its own way: the cases that rely on them are
    // marked, and only contents are compared.
    return {wine.run(*m, caseWords(c), c.input), listing(*m, false)};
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
