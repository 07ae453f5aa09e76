// The splash and the announcement: how they close, the tick-by-tick reveal, the main window after.
#include "tests/suite/SuiteFixture.h"

#include "suite/shell/Main.h"
#include "suite/shell/frmMsg.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace korva;
using namespace korva::testing;

namespace {

const char* const kLine0 = "KORVA2010a is an update to KORVA2010 which incorporates new car and light truck";
const char* const kLine1 =
    "greenhouse gas and fuel economy standards, and  associated small reductions in refueling";
const char* const kLine2 =
    "and sulfur-related emissions.  The model also includes a number of other improvements.";

void tick(Form& f, int times) {
    for (int i = 0; i < times && f.loaded(); ++i)
        f.ctl("TimerMsg").tick();
}

std::ptrdiff_t position(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
}

class Splash : public ::testing::Test {
protected:
    SuiteBed bed{MachineBuilder().win7x64().dir("D:\\readme").program("D:\\Support_Files\\suiterun.exe")};
    Form& splash() { return bed.suite.forms().frmSplash(); }
    frmMsgForm& msg() { return frmMsgOf(bed.suite); }
    Form& autoLoad() { return bed.suite.forms().AutoLoad(); }

    // Shows the splash as an ordinary start does; whileShown runs while the announcement is up.
    void start(std::function<void(frmMsgForm&)> whileShown = {}) {
        bed.ui.onShowModal = [this, whileShown](Form& f) {
            if (f.name() == "frmMsg" && whileShown)
                whileShown(msg());
        };
        Main(bed.suite, "");
        ASSERT_TRUE(splash().loaded());
    }
    std::string line(int i) { return msg().ctl("LblMsg", i).caption(); }
    bool lineShown(int i) { return msg().ctl("LblMsg", i).visible(); }
};

} // namespace

TEST_F(Splash, ShowsItsTextsAndHidesTheViewButton) {
    start();
    EXPECT_EQ(splash().ctl("lblVersion").caption(), "Version Date: August 26, 2010");
    EXPECT_EQ(splash().ctl("lblWarning").caption(), "Press any key to continue.");
    Control& view = splash().ctl("cmdOpenReleaseNotespdf");
    EXPECT_EQ(view.caption(), "View");
    EXPECT_FALSE(view.visible());
    EXPECT_FALSE(view.enabled());
    EXPECT_TRUE(splash().keyPreview);
    EXPECT_FALSE(splash().controlBox);
    EXPECT_FALSE(autoLoad().loaded());
}

TEST_F(Splash, AKeyPreparesTheAnnouncementThenTheMainWindowFollows) {
    bool checked = false;
    start([&](frmMsgForm& m) {
        checked = true;
        EXPECT_EQ(m.caption(), "KORVA Message");
        EXPECT_EQ(line(12), "This form closes in 15 seconds.");
        EXPECT_TRUE(lineShown(12));
        for (int i : {0, 1, 2, 3, 14}) {
            EXPECT_EQ(line(i), " ") << i;
            EXPECT_FALSE(lineShown(i)) << i;
        }
        Control& exit = m.ctl("cmdExit");
        EXPECT_EQ(exit.caption(), "Continue");
        EXPECT_TRUE(exit.visible() && exit.enabled());
        EXPECT_EQ(m.ctl("TimerMsg").interval(), 500);
        EXPECT_TRUE(m.ctl("TimerMsg").enabled());
        EXPECT_EQ(m.counterLimit(), 30);
        EXPECT_TRUE(m.bShowReleaseNotes);
        EXPECT_EQ(m.tickCount(), 0);
    });
    splash().keyPress('x');
    EXPECT_TRUE(checked);
    EXPECT_FALSE(splash().loaded());
    const auto log = bed.ui.log();
    EXPECT_LT(position(log, "show frmMsg"), position(log, "unload frmMsg"));
    EXPECT_LT(position(log, "unload frmMsg"), position(log, "show AutoLoad"));
    EXPECT_LT(position(log, "show AutoLoad"), static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_TRUE(autoLoad().visible());
}

TEST_F(Splash, AClickOnTheFrameAlsoCloses) {
    start();
    splash().ctl("Frame1").click();
    EXPECT_FALSE(splash().loaded());
    EXPECT_TRUE(autoLoad().loaded());
}

TEST_F(Splash, TheAnnouncementRevealsALineEveryOtherTickAndClosesAfter31) {
    start([&](frmMsgForm& m) {
        tick(m, 1);
        EXPECT_EQ(line(0), kLine0);
        EXPECT_TRUE(lineShown(0));
        EXPECT_FALSE(lineShown(1));
        tick(m, 1);
        EXPECT_FALSE(lineShown(1));
        tick(m, 1);
        EXPECT_EQ(line(1), kLine1);
        EXPECT_TRUE(lineShown(1));
        tick(m, 2);
        EXPECT_EQ(line(2), kLine2);
        EXPECT_FALSE(lineShown(3));
        tick(m, 2);
        EXPECT_EQ(line(3),
                  "Please visit the TELMA web page for KORVA, http://www.telma.gov/korva/, for detailed "
                  "information on KORVA2010a.");
        EXPECT_TRUE(lineShown(3));
        EXPECT_EQ(line(14), "3.5");
        EXPECT_FALSE(lineShown(14));

        tick(m, 30 - 7);
        EXPECT_TRUE(m.loaded());
        EXPECT_FALSE(autoLoad().loaded());
        tick(m, 1);
        EXPECT_FALSE(m.loaded());
        EXPECT_FALSE(m.ctl("TimerMsg").enabled());
        EXPECT_TRUE(autoLoad().loaded()); // the timer brings the main window forward, loading it
    });
    splash().keyPress(' ');
    EXPECT_TRUE(autoLoad().visible());
}

TEST_F(Splash, ContinueTakesEffectAtTheNextTick) {
    start([&](frmMsgForm& m) {
        tick(m, 2);
        m.ctl("cmdExit").click();
        EXPECT_TRUE(m.loaded());
        tick(m, 1);
        EXPECT_FALSE(m.loaded());
        EXPECT_EQ(line(1), " "); // the third tick closed the form instead of revealing
    });
    splash().keyPress(' ');
}

TEST_F(Splash, TheAgencyPageIsASetting) {
    ::setenv("KORVA_AGENCY_URL", "https://korva.example.org/2010a", 1);
    start([&](frmMsgForm& m) {
        tick(m, 7);
        EXPECT_EQ(line(3),
                  "Please visit the TELMA web page for KORVA, https://korva.example.org/2010a, for detailed "
                  "information on KORVA2010a.");
    });
    ::unsetenv("KORVA_AGENCY_URL");
    splash().keyPress(' ');
    EXPECT_EQ(bed.suite.settings.agencyWebPage, "https://korva.example.org/2010a");
}

TEST_F(Splash, ViewOpensTheQuestionsAndAnswersDocument) {
    std::vector<std::string> started;
    bed.machine().shell().setObserver(
        [&](const std::string& file, const std::string&, int) { started.push_back(file); });
    start();
    Control& view = splash().ctl("cmdOpenReleaseNotespdf");
    view.setEnabled(true);
    view.click();
    ASSERT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: 'KORVA2010a Q&A.pdf' not found. Error in OpenAFile of module frmSplash");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(started.empty());

    bed.ui.clearBoxes();
    bed.machine().files().writeFileAtomic("D:\\readme\\KORVA2010a Q&A.pdf", "%PDF");
    view.click();
    EXPECT_TRUE(bed.ui.boxes().empty());
    EXPECT_EQ(started,
              std::vector<std::string>{"D:\\readme\\KORVA2010a Q&A.pdf"}); // the shell drops the quotes
}
