// The instruction line blinks the first time the tab control gets the focus, and only then.
#include "AutoLoadFixture.h"

namespace korva::testing {
namespace {

class AutoLoadBlink : public AutoLoadFixture {
protected:
    // Ticks both timers in turn, as they fire at the same interval, until they stop.
    int runTimers() {
        int toggles = 0;
        Control& line = ctl("LabelInstruction1");
        for (int i = 0; i < 50 && (ctl("Timer1").enabled() || ctl("Timer2").enabled()); ++i) {
            const bool before = line.visible();
            ctl("Timer1").tick();
            toggles += line.visible() != before;
            ctl("Timer2").tick();
        }
        return toggles;
    }
};

TEST_F(AutoLoadBlink, SixTogglesAt300msEndingVisibleThenNeverAgain) {
    make();
    showMainWindow();
    ASSERT_TRUE(ctl("LabelInstruction1").visible());

    ctl("SSTabMain").gotFocus();
    EXPECT_EQ(ctl("Timer1").interval(), 300);
    EXPECT_EQ(ctl("Timer2").interval(), 300);
    EXPECT_TRUE(ctl("Timer1").enabled());
    EXPECT_TRUE(ctl("Timer2").enabled());
    EXPECT_EQ(runTimers(), 6);
    EXPECT_TRUE(ctl("LabelInstruction1").visible());
    EXPECT_FALSE(ctl("Timer1").enabled());
    EXPECT_FALSE(ctl("Timer2").enabled());

    ctl("lblMsgDOS").setVisible(false);
    ctl("SSTabMain").gotFocus();
    EXPECT_FALSE(ctl("Timer1").enabled());
    EXPECT_EQ(runTimers(), 0);
    EXPECT_TRUE(ctl("lblMsgDOS").visible());
}

} // namespace
} // namespace korva::testing
