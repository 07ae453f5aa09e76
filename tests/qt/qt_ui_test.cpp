/*
 * Drives QtUi through real Qt windows: message boxes, modal and modeless forms, the end of run,
 * the wait cursor, automation hooks and the console windows of scripts. msgBox, a modal showForm
 * and run stay in an event loop until something ends them, so the tests queue the user's action
 * with later() first and check the outcome after the call returns. The console tests pump events
 * by hand instead, because execute returns while the script is still running. The message box
 * mappings are checked without showing a box.
 */
#include "korva/platform/Shell.h"
#include "platform/qt/ConsoleWindow.h"
#include "platform/qt/FormWidget.h"
#include "platform/qt/QtUi.h"
#include "tests/qt/QtTestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace korva {
namespace {

TEST(QtMessageBox, RequestMapsToIconButtonsAndDefault) {
    testing::ensureQtApp();
    using SB = QMessageBox::StandardButton;
    struct Case {
        MsgIcon icon;
        MsgButtons buttons;
        // Counts from 1 in the order of the button set: 3 in AbortRetryIgnore is Ignore. The 7
        // given for RetryCancel matches no button, so Retry, the first, is the default.
        int defaultButton;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButtons qtButtons;
        SB qtDefault;
    } cases[] = {
        {MsgIcon::None, MsgButtons::OK, 1, QMessageBox::NoIcon, SB::Ok, SB::Ok},
        {MsgIcon::Critical, MsgButtons::OKCancel, 2, QMessageBox::Critical, SB::Ok | SB::Cancel, SB::Cancel},
        {MsgIcon::Exclamation, MsgButtons::AbortRetryIgnore, 3, QMessageBox::Warning,
         SB::Abort | SB::Retry | SB::Ignore, SB::Ignore},
        {MsgIcon::Question, MsgButtons::YesNoCancel, 1, QMessageBox::Question, SB::Yes | SB::No | SB::Cancel,
         SB::Yes},
        {MsgIcon::Question, MsgButtons::YesNo, 2, QMessageBox::Question, SB::Yes | SB::No, SB::No},
        {MsgIcon::Information, MsgButtons::RetryCancel, 7, QMessageBox::Information, SB::Retry | SB::Cancel,
         SB::Retry}, // out of range: the first button
    };
    for (const Case& c : cases) {
        QMessageBox box;
        // The text contains "<b>" on purpose. Qt would otherwise guess the format, so the box must
        // be set to plain text for the tag to appear as typed.
        setUpMessageBox(box,
                        MsgBoxRequest{"Line 1\r\nLine 2 <b>", c.buttons, c.icon, "Title", c.defaultButton});
        SCOPED_TRACE(buttonsWord(c.buttons));
        EXPECT_EQ(box.icon(), c.qtIcon);
        EXPECT_EQ(box.standardButtons(), c.qtButtons);
        EXPECT_EQ(box.standardButton(box.defaultButton()), c.qtDefault);
        EXPECT_EQ(box.text(), "Line 1\nLine 2 <b>");
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.windowTitle(), "Title");
    }

    // NoButton means the box was closed without a choice. The result is then Cancel if the set has
    // it, No for YesNo, and OK for a lone OK.
    struct Answer {
        SB clicked;
        MsgButtons buttons;
        MsgResult result;
    } answers[] = {
        {SB::Yes, MsgButtons::YesNo, MsgResult::Yes},
        {SB::Ignore, MsgButtons::AbortRetryIgnore, MsgResult::Ignore},
        {SB::NoButton, MsgButtons::YesNoCancel, MsgResult::Cancel}, // closed: Cancel where there is one
        {SB::NoButton, MsgButtons::YesNo, MsgResult::No},
        {SB::NoButton, MsgButtons::OK, MsgResult::OK},
    };
    for (const Answer& a : answers)
        EXPECT_EQ(msgResultOf(a.clicked, a.buttons), a.result) << buttonsWord(a.buttons);
}

// Clicks a button of the box or window that is up once the event loop runs.
void later(std::function<void()> f) {
    // A zero timer fires when an event loop next runs, so this has to be called before the call
    // that blocks. The lambdas capture locals by reference, which holds because the test is still
    // inside that call when they run.
    QTimer::singleShot(0, qApp, std::move(f));
}

// The form is shared with the ui by reference and has a button whose onClick each test sets for
// itself. The ui is made anew for each test, after the Qt application exists.
class QtUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureQtApp();
        ui = std::make_unique<QtUi>(argc, argv);
        ui->setAppTitle("suiterun");
        form.add("lblText", ControlKind::Label, "Really?");
        form.add("cmdOK", ControlKind::CommandButton, "OK");
    }
    // Destroys the ui, and the windows it still holds, before the form they show.
    void TearDown() override { ui.reset(); }
    // Null when the form has no window at the moment, for instance before it is shown or after it
    // is unloaded.
    QPushButton* button(const std::string& name) {
        FormWidget* w = ui->windowOf(form);
        return w ? qobject_cast<QPushButton*>(w->widgetOf(form.ctl(name))) : nullptr;
    }
    int argc = 1;
    char* argv[1] = {nullptr};
    Form form{"frmAsk", "Ask"};
    std::unique_ptr<QtUi> ui;
};

TEST_F(QtUiTest, MessageBoxShowsAndReturnsTheClickedButton) {
    QString title;
    later([&] {
        // msgBox creates its box internally, so the lambda reaches it as the active modal widget.
        // This works because the lambda runs inside msgBox's own event loop.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ui->msgBox("Go on?", MsgButtons::YesNo, MsgIcon::Question), MsgResult::No);
    EXPECT_EQ(title, "suiterun"); // empty title: the application's
}

TEST_F(QtUiTest, ModalFormReturnsWhenItsHandlerUnloadsIt) {
    // The form is unloaded from within its own button's click, while showForm is still on the
    // stack. showForm must then return, with onUnload run exactly once.
    form.ctl("cmdOK").onClick = [&] { ui->unloadForm(form); };
    int unloads = 0;
    form.onUnload = [&] { ++unloads; };
    later([&] {
        ASSERT_NE(button("cmdOK"), nullptr);
        EXPECT_EQ(ui->windowOf(form)->windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(ui->windowOf(form)->isVisible());
        button("cmdOK")->click();
    });
    ui->showForm(form, true);
    EXPECT_FALSE(form.loaded());
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(ui->windowOf(form), nullptr); // the window went with the form
}

TEST_F(QtUiTest, TitleBarCloseAsksQueryUnloadThenUnloads) {
    bool cancel = true;
    form.onQueryUnload = [&](bool& c) { c = cancel; };
    ui->showForm(form, false);
    // The first close is refused: the handler sets its argument to true, so the form stays loaded
    // and its window stays available for the second close. That one is let through and unloads the
    // form.
    ui->windowOf(form)->close();
    EXPECT_TRUE(form.loaded()); // cancelled
    cancel = false;
    ui->windowOf(form)->close();
    EXPECT_FALSE(form.loaded());
}

TEST_F(QtUiTest, RunEndsWhenNoWindowIsLeftOrAtEnd) {
    ui->showForm(form, false);
    // Hiding the last window is enough to end run, and it leaves the form loaded. endProgram, used
    // further down, ends run as well but unloads the form.
    form.ctl("cmdOK").onClick = [&] { form.setVisible(false); };
    later([&] { button("cmdOK")->click(); });
    EXPECT_EQ(ui->run(), 0);
    EXPECT_TRUE(form.loaded()); // hidden, not unloaded

    form.setVisible(true);
    form.ctl("cmdOK").onClick = [&] { ui->endProgram(); };
    later([&] { button("cmdOK")->click(); });
    EXPECT_EQ(ui->run(), 0);
    EXPECT_FALSE(form.loaded());
    EXPECT_TRUE(ui->ended());
}

TEST_F(QtUiTest, BusyPointerIsTheWaitCursor) {
    ui->setBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Override cursors form a stack in Qt, so clearing the busy state must remove the one that was
    // set, leaving none.
    ui->setBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The automation gets its turn only while the program waits for the user, never in a handler.
class CountingHooks : public UiHooks {
public:
    explicit CountingHooks(std::function<bool()> line) : m_line(std::move(line)) {}
    // Answers boxes at once, so the msgBox call in the test's click handler does not wait for a
    // user.
    std::optional<MsgResult> answerBox(const MsgBoxRequest&) override { return MsgResult::OK; }
    void boxShown(const MsgBoxRequest&, MsgResult) override {}
    void formShown(Form&) override {}
    void formUnloaded(Form&) override {}
    bool idle() override { return m_line(); }
    bool pending() const override { return true; }
    void finish(int) override {}

private:
    std::function<bool()> m_line;
};

// The first line clicks the button, whose handler runs events and opens a box, both of which could
// wrongly give the automation a turn. The second line ends the program. A turn taken inside the
// handler would fail the check and also appear as "in handler" in the log.
TEST_F(QtUiTest, AutomationRunsItsLinesWhenTheProgramWaits) {
    bool inHandler = false;
    std::vector<std::string> lines;
    Control& ok = form.ctl("cmdOK");
    ok.onClick = [&] {
        inHandler = true;
        ui->doEvents(); // a handler letting events run is not waiting for the user
        ui->msgBox("Done.");
        inHandler = false;
    };
    Control& timer = form.add("Timer1", ControlKind::Timer);
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    // A 1 ms timer would have plenty of chances to fire during run, which is what makes the count
    // of 0 at the end meaningful.
    timer.setInterval(1);
    timer.setEnabled(true);
    ui->attach(std::make_unique<CountingHooks>([&] {
        EXPECT_FALSE(inHandler);
        lines.push_back(inHandler ? "in handler" : "line");
        if (lines.size() == 1)
            ok.click();
        else
            ui->endProgram();
        return true;
    }));
    ui->showForm(form, false);
    ui->run();
    EXPECT_EQ(lines, (std::vector<std::string>{"line", "line"}));
    EXPECT_EQ(ticks, 0); // while lines remain, only they tick timers
}

} // namespace
} // namespace korva

namespace korva {
namespace {

// A script's console window: what the script writes, live; it closes when the script ends,
// and closing it ends the script.
class QtConsole : public ::testing::Test {
protected:
    std::unique_ptr<testing::TestMachine> m =
        testing::MachineBuilder().windowsPrograms().file("C:\\s\\a.bat").build();
    // A reference into the machine held by m, so m has to be declared before it. The ui is
    // declared later still and is therefore destroyed before the machine.
    Shell& shell = m->machine().shell();
    int argc = 1;
    char name[8] = "test_qt";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QtUi> ui;
    std::vector<int> codes;

    void SetUp() override {
        testing::ensureQtApp();
        ui = std::make_unique<QtUi>(argc, argv);
        // The shell reports a started script, and the ui opens a window for it. The observer below
        // collects exit codes, so a test can check both how a script ended and how many did.
        shell.setConsoleObserver([this](const std::shared_ptr<RunningScript>& s) { ui->openConsole(s); });
        shell.setEndObserver([this](const RunningScript& s) { codes.push_back(s.exitCode()); });
    }
    // Puts a copy of a host program where the machine keeps cmd.exe, so the next batch file is run
    // by that program. The old file is removed first, because copy_file fails if the target
    // exists.
    void interpreter(const char* hostProgram) {
        const auto cmd = m->machine().files().hostPath("C:\\Windows\\system32\\cmd.exe");
        std::filesystem::remove(cmd);
        std::filesystem::copy_file(hostProgram, cmd);
    }
    // Runs events until the console windows are down to n, at most ten seconds.
    bool consolesDownTo(std::size_t n) {
        // Stops early once the count has dropped far enough. The result is true only for exactly n
        // windows, so dropping below n counts as a failure.
        for (int i = 0; i < 1000 && ui->consoles().size() > n; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return ui->consoles().size() == n;
    }
};

TEST_F(QtConsole, ShowsTheOutputAndClosesWhenTheScriptEnds) {
    interpreter("/usr/bin/tail"); // tail /c <file> -F complains, then waits for ever
    ASSERT_EQ(shell.execute("C:\\s\\a.bat", "-F"), shellcode::Started);
    // No events have run since execute, so the window must have been opened during that call.
    ASSERT_EQ(ui->consoles().size(), 1u);
    ConsoleWindow* console = ui->consoles()[0];
    EXPECT_EQ(console->windowTitle(), "C:\\s\\a.bat");
    EXPECT_TRUE(QFontInfo(console->font()).fixedPitch());
    // The output arrives through events, so the test polls for it, 500 times 10 ms or about five
    // seconds, and then lets the check below decide.
    for (int i = 0; i < 500 && !console->toPlainText().contains("cannot open"); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_TRUE(console->toPlainText().contains("cannot open '/c' for reading"))
        << console->toPlainText().toStdString();
    console->close(); // the user closes the window: the script ends
    EXPECT_TRUE(shell.waitForScripts(std::chrono::seconds(10)).empty());
    // One entry means the script ended once, with the code reserved for a closed console and not
    // one of the interpreter's own.
    EXPECT_EQ(codes, std::vector<int>{kConsoleClosedCode});

    // echo finishes by itself, so this time nobody calls close(): the window has to go away on its
    // own.
    interpreter("/bin/echo");
    ASSERT_EQ(shell.execute("C:\\s\\a.bat", ""), shellcode::Started);
    EXPECT_TRUE(consolesDownTo(0));
}

} // namespace
} // namespace korva
