#include "korva/platform/Form.h"
#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korva {
namespace {

using testing::ScriptedUi;

// A form recording every event and every observed change.
struct Recorder {
    std::vector<std::string> events; // outlives the form, which reports its end
    Form form{"frmTest", "Test"};
    Control& label = form.add("lblInfo", ControlKind::Label, "old");
    Control& text = form.add("txtPort", ControlKind::TextBox, "3306");
    Control& button = form.add("cmdGo", ControlKind::CommandButton, "&Go");
    Control& timer = form.add("Timer1", ControlKind::Timer);
    Recorder() {
        form.addObserver([this](Control* c, Property p) {
            events.push_back((c ? c->fullName() : form.name()) + ":" + std::to_string(static_cast<int>(p)));
        });
        text.onChange = [this] { events.push_back("change " + text.text()); };
        button.onClick = [this] { events.push_back("click"); };
        timer.onTimer = [this] { events.push_back("tick"); };
        form.onLoad = [this] { events.push_back("load"); };
        form.onUnload = [this] { events.push_back("unload"); };
    }
};

TEST(FormModel, ObserversAndChangeFireOnlyOnRealChanges) {
    Recorder r;
    r.label.setCaption("old");
    r.label.setVisible(true);
    r.button.setEnabled(true);
    r.text.setText("3306");
    EXPECT_TRUE(r.events.empty());

    r.text.setText("3307");
    r.label.setBold(true);
    r.timer.setEnabled(false);
    std::vector<std::string> expected{"txtPort:0", "change 3307", "lblInfo:5", "Timer1:7"};
    EXPECT_EQ(r.events, expected);
}

TEST(FormModel, ControlsKeepOrderAndMatchNamesIgnoringCase) {
    Form f("AutoLoad", "Main");
    f.add("cmdB", ControlKind::CommandButton);
    f.add("LblMsg", ControlKind::Label, "zero", nullptr, -1, 0);
    f.add("LblMsg", ControlKind::Label, "one", nullptr, -1, 1);
    EXPECT_EQ(f.ctl("lblmsg", 1).caption(), "one");
    EXPECT_EQ(f.ctl("LBLMSG", 1).fullName(), "LblMsg(1)");
    EXPECT_EQ(&f.ctl("CMDb"), f.controls()[0].get());
    EXPECT_EQ(f.find("LblMsg"), nullptr); // an array element needs its index
    EXPECT_THROW(f.add("lblmsg", ControlKind::Label, "", nullptr, -1, 1), std::logic_error);
    EXPECT_THROW(f.add("CMDB", ControlKind::CommandButton), std::logic_error);
    try {
        f.ctl("cmdFoo");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("AutoLoad.cmdFoo"), std::string::npos) << e.what();
    }
}

TEST(FormModel, DisabledButtonsAndStoppedTimersDoNothing) {
    Recorder r;
    r.button.setEnabled(false);
    r.button.click();
    r.timer.tick(); // interval 0: not running
    r.timer.setInterval(300);
    r.timer.tick();
    r.timer.setEnabled(false);
    r.timer.tick();
    r.button.setEnabled(true);
    r.button.click();
    std::vector<std::string> fired;
    for (auto& e : r.events)
        if (e == "click" || e == "tick")
            fired.push_back(e);
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "click"}));
}

TEST(FormModel, LoadRunsOnceAndAgainAfterUnload) {
    Recorder r;
    r.form.load();
    r.form.load();
    r.form.setVisible(true);
    r.form.unload();
    EXPECT_FALSE(r.form.loaded());
    EXPECT_FALSE(r.form.visible());
    r.form.unload();
    r.form.load();
    std::vector<std::string> lifecycle;
    for (auto& e : r.events)
        if (e == "load" || e == "unload")
            lifecycle.push_back(e);
    EXPECT_EQ(lifecycle, (std::vector<std::string>{"load", "unload", "load"}));
}

TEST(FormModel, UnloadFromInsideItsOwnUnloadRunsOnce) {
    Form f("AutoLoad", "");
    int unloads = 0;
    f.onUnload = [&] {
        ++unloads;
        f.unload();
    };
    f.load();
    f.unload();
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(f.loaded());
}

TEST(FormModel, FocusMovesWithLostAndGotFocus) {
    Recorder r;
    r.text.onLostFocus = [&] { r.events.push_back("lost txtPort"); };
    r.button.onGotFocus = [&] { r.events.push_back("got cmdGo"); };
    r.text.setFocus();
    r.events.clear();
    r.button.setFocus();
    r.button.setFocus();
    EXPECT_EQ(r.events, (std::vector<std::string>{"lost txtPort", "cmdGo:10", "got cmdGo"}));
    EXPECT_EQ(r.form.focus(), &r.button);
}

TEST(FormModel, KeyPreviewSeesTheKeyFirstAndMaySwallowIt) {
    Recorder r;
    std::vector<int> seen;
    r.text.onKeyPress = [&](int& k) { seen.push_back(k); };
    r.form.onKeyPress = [&](int& k) {
        seen.push_back(-k);
        k = 0;
    };
    r.form.keyPress(27); // nothing has the focus: the form gets it
    r.text.setFocus();
    r.form.keyPress(13); // no preview: the text box only
    r.form.keyPreview = true;
    r.form.keyPress(13); // the form swallows it
    EXPECT_EQ(seen, (std::vector<int>{-27, 13, -13}));
}

TEST(FormModel, TabChangeFiresClickOnlyWhenItChanges) {
    Form f("AutoLoad", "");
    Control& tabs = f.add("SSTabMain", ControlKind::TabControl);
    int clicks = 0;
    tabs.onClick = [&] { ++clicks; };
    tabs.setTab(0);
    tabs.setTab(3);
    tabs.setTab(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tabs.tab(), 3);
}

TEST(FormModel, ContainersHideAndDisableTheirControls) {
    Form f("AutoLoad", "");
    Control& frame = f.add("FrameMySQL", ControlKind::Frame, "MySQL");
    Control& button = f.add("cmdTest", ControlKind::CommandButton, "Test", &frame);
    EXPECT_TRUE(button.shownToUser() && button.usableByUser());
    frame.setVisible(false);
    frame.setEnabled(false);
    EXPECT_FALSE(button.shownToUser());
    EXPECT_FALSE(button.usableByUser());
    EXPECT_TRUE(button.visible() && button.enabled());
}

// ScriptedUi: the fixture every suite test uses.
TEST(ScriptedUiTest, AnswersByRuleAndRecordsBoxesWithTheAppTitle) {
    ScriptedUi ui;
    ui.setAppTitle("KORVA");
    ui.answer("restart", MsgResult::No).answer("restart now", MsgResult::Yes);
    EXPECT_EQ(ui.msgBox("Done."), MsgResult::OK);
    EXPECT_EQ(ui.msgBox("Please restart now?", MsgButtons::YesNo, MsgIcon::Question), MsgResult::Yes);
    EXPECT_EQ(ui.msgBox("A restart?", MsgButtons::YesNo, MsgIcon::Question, "T"), MsgResult::No);
    ASSERT_EQ(ui.boxes().size(), 3u);
    EXPECT_EQ(ui.boxes()[0].title, "KORVA");
    EXPECT_EQ(ui.boxes()[2].title, "T");
    EXPECT_EQ(ui.boxes()[1].icon, MsgIcon::Question);
}

TEST(ScriptedUiTest, ModalShowRunsTheHookThenUnloads) {
    ScriptedUi ui;
    Form main("AutoLoad", ""), dialog("frmMsg", "");
    int unloads = 0;
    dialog.onUnload = [&] { ++unloads; };
    ui.onShowModal = [&](Form& f) {
        EXPECT_EQ(&f, &dialog);
        EXPECT_EQ(ui.activeForm(), &dialog);
        EXPECT_TRUE(f.visible());
    };
    ui.showForm(main, false);
    ui.showForm(dialog, true);
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(dialog.loaded());
    EXPECT_EQ(ui.activeForm(), &main);
    ui.bringToFront(main);
    ui.endProgram();
    EXPECT_TRUE(ui.ended());
    EXPECT_FALSE(main.loaded());
    EXPECT_EQ(ui.log(), (std::vector<std::string>{"show AutoLoad", "show frmMsg", "unload frmMsg",
                                                  "front AutoLoad", "end"}));
}

TEST(ScriptedUiTest, EndInsideUnloadRunsNoFurtherEvents) {
    ScriptedUi ui;
    Form main("AutoLoad", ""), other("frmSplash", "");
    int otherUnloads = 0;
    other.onUnload = [&] { ++otherUnloads; };
    main.onUnload = [&] { ui.endProgram(); };
    ui.showForm(other, false);
    ui.showForm(main, false);
    ui.closeForm(main);
    EXPECT_EQ(otherUnloads, 0);
    EXPECT_FALSE(other.loaded());
    EXPECT_EQ(ui.log().back(), "end");
    // After End nothing shows any more.
    ui.showForm(other, false);
    EXPECT_FALSE(other.loaded());
}

TEST(ScriptedUiTest, AFormDestroyedWhileShownIsForgottenWithoutAnUnload) {
    ScriptedUi ui;
    {
        Form f("frmSplash", "");
        ui.showForm(f, false);
        EXPECT_EQ(ui.activeForm(), &f);
    }
    EXPECT_EQ(ui.activeForm(), nullptr);
    EXPECT_TRUE(ui.loadedForms().empty());
    EXPECT_EQ(ui.log(), std::vector<std::string>{"show frmSplash"});
}

TEST(ScriptedUiTest, QueryUnloadCancelsTheTitleBarClose) {
    ScriptedUi ui;
    Form f("AutoLoad", "");
    f.onQueryUnload = [](bool& cancel) { cancel = true; };
    ui.showForm(f, false);
    ui.closeForm(f);
    EXPECT_TRUE(f.loaded());
}

TEST(ScriptedUiTest, DoEventsCountsAndBusyFollows) {
    ScriptedUi ui;
    int stops = 0;
    ui.onDoEvents = [&] { ++stops; };
    ui.doEvents();
    ui.setBusy(true);
    EXPECT_EQ(ui.doEventsCount(), 1);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(ui.busy());
}

TEST(ScriptedUiTest, UnexpectedBoxFailsTheTest) {
    ScriptedUi ui;
    MsgResult answer = MsgResult::OK;
    EXPECT_NONFATAL_FAILURE(answer = ui.msgBox("Overwrite?", MsgButtons::YesNoCancel, MsgIcon::Question),
                            "unexpected message box: question YesNoCancel \"\" \"Overwrite?\"");
    EXPECT_EQ(answer, MsgResult::Cancel);
}

} // namespace
} // namespace korva
