// The batch table through our cmd.exe, against Windows' behaviour.
#include "BatchCase.h"

#include <gtest/gtest.h>

namespace korva::cmdtest {
namespace {

class BatchTable : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTable, OursBehavesAsWindows) {
    const BatchCase& c = GetParam();
    auto m = caseMachine();
    writeFiles(*m, c);
    const Result r = runOurs(*m, caseWords(c), c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(listing(*m, true), expectedListing(c, true));
    EXPECT_EQ(m->machine().files().fileExists("M:\\case.bat"), c.keepsCaseFile);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchTable, ::testing::ValuesIn(batchCases()),
                         [](const ::testing::TestParamInfo<BatchCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace korva::cmdtest
