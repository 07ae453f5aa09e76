// The handlers' guard: how a failure is reported and how the busy pointer is left.
#include "tests/suite/SuiteFixture.h"

#include "suite/core/ErrorReport.h"

using namespace korva;
using namespace korva::testing;

namespace {

enum class End { Normally, Early, Failing };

struct GuardCase {
    const char* name;
    Guard guard;
    End end;
    bool busyAfter;
    std::vector<std::string> boxes;
};

const std::string kReport = "Error: Path not found in cmdGo_Click of module Form.frm";

class Guarded : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guarded, ReportsTheFailureAndLeavesThePointer) {
    const GuardCase& c = GetParam();
    SuiteBed bed;
    bed.ui.setBusy(true);
    bool after = false;
    guarded(bed.suite, "cmdGo_Click", "Form.frm", c.guard, [&] {
        if (c.end == End::Early)
            return;
        if (c.end == End::Failing)
            throw VbError(vberr::PathNotFound);
        after = true;
    });
    EXPECT_EQ(after, c.end == End::Normally);
    EXPECT_EQ(bed.ui.busy(), c.busyAfter);
    EXPECT_EQ(bed.boxTexts(), c.boxes);
    if (!bed.ui.boxes().empty()) {
        EXPECT_EQ(bed.ui.boxes()[0].icon, c.guard.icon);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, Guarded,
    ::testing::Values(GuardCase{"normally", {}, End::Normally, false, {}},
                      GuardCase{"early", {}, End::Early, false, {}},
                      GuardCase{"failing", {}, End::Failing, false, {kReport}},
                      GuardCase{"keeping_normally", {.busy = Busy::Keep}, End::Normally, true, {}},
                      GuardCase{"keeping_failing", {.busy = Busy::Keep}, End::Failing, true, {kReport}},
                      GuardCase{"critical", {.icon = MsgIcon::Critical}, End::Failing, false, {kReport}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
