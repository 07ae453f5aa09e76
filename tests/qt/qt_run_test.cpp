// The real suite in Qt windows, driven by control lines: the ordinary start through the splash
// and the announcement to the main window, a tab, and "Exit Suite".
#include "korva/platform/Automation.h"
#include "platform/qt/FormWidget.h"
#include "platform/qt/QtUi.h"
#include "platform/testing/MachineBuilder.h"
#include "suite/core/Forms.h"
#include "suite/shell/Main.h"
#include "tests/qt/QtTestApp.h"

#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace korva {
namespace {

TEST(QtRun, OrdinaryStartToTheMainWindowAndExit) {
    korva::testing::ensureQtApp();
    auto machine = korva::testing::suiteMachine();
    const auto transcript = machine->folder() / "transcript.txt";

    int argc = 1;
    char* argv[] = {nullptr};
    QtUi ui(argc, argv);
    ui.setAppTitle("suiterun");
    ui.attach(std::make_unique<Automation>(ui,
                                           parseControlFile("key\n"
                                                            "tick TimerMsg 31\n"
                                                            "tab 3\n"
                                                            "dump cmdClose\n"
                                                            "click cmdClose\n"),
                                           transcript));
    Suite s(machine->machine(), ui);
    int shownTab = -1;
    QTimer watch; // what the window shows once the main window is up
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (FormWidget* w = ui.windowOf(s.forms().AutoLoad()); w && w->mainTabs())
            shownTab = w->mainTabs()->currentIndex();
    });
    watch.start(1);
    QTimer::singleShot(30000, [&] { ui.endProgram(); }); // a hang fails below, not forever

    Main(s, "0");
    EXPECT_EQ(ui.run(), 0);
    EXPECT_TRUE(ui.ended());

    const std::string t = korva::testing::readHostFile(transcript);
    EXPECT_NE(t.find("show frmSplash"), std::string::npos) << t;
    EXPECT_NE(t.find("show frmMsg"), std::string::npos) << t;
    EXPECT_NE(t.find("show AutoLoad"), std::string::npos) << t;
    EXPECT_NE(t.find("control AutoLoad.cmdClose caption=\"Exit Suite\""), std::string::npos) << t;
    EXPECT_EQ(shownTab, 3);
    EXPECT_EQ(s.forms().AutoLoad().loaded(), false);
}

} // namespace
} // namespace korva
