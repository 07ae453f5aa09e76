/*
 * Checks that a FormWidget keeps Qt widgets and a Form model in step in both directions: property
 * setters reach the widgets, while clicks, keys, tab changes, list choices and timer ticks reach
 * the model and its handlers. The fixture tests start from the form that sampleForm builds, adjust
 * the model where its state before the window matters, and then call makeView, which builds the
 * window, shows it and lets pending events run. From then on widget<W>() finds a control's widget
 * by the control's name, so it must not be called before makeView. The last test covers text
 * conversion alone and needs no window.
 */
#include "platform/qt/FormWidget.h"
#include "tests/qt/QtTestApp.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace korva {
namespace {

// A form with every kind of control: two tabs, frames on them, a row of label + button,
// a caption/value pair, and window-level controls above and below the tabs.
std::unique_ptr<Form> sampleForm() {
    auto f = std::make_unique<Form>("frmSample", "Sample");
    f->add("lblTitle", ControlKind::Label, "Sample Title");
    Control& tabs = f->add("SSTab", ControlKind::TabControl);
    tabs.tabCaptions() = {"First", "&Second"};
    // The last two arguments are the parent and the tab page, counted from 0. Controls added later
    // with &frame as parent name no page, since they sit inside a frame that already has one.
    Control& frame = f->add("FrameA", ControlKind::Frame, "Frame A", &tabs, 0);
    f->add("lblHint", ControlKind::Label, "Press the button.", &frame);
    f->add("cmdGo", ControlKind::CommandButton, "&Go", &frame);
    // Cells 0 and 1 make these two labels a caption and its value on one row. The layout tests
    // rely on this explicit marking, not on the colon in the text.
    f->add("lblCaption", ControlKind::Label, "Total:", &frame).setTableCell(0);
    f->add("lblValue", ControlKind::Label, "Unknown", &frame).setTableCell(1);
    f->add("txtPort", ControlKind::TextBox, "3306", &frame);
    Control& log = f->add("txtLog", ControlKind::TextBox, "", &tabs, 1);
    // This makes the text box a QPlainTextEdit; txtPort, without it, becomes a QLineEdit.
    log.setMultiLine(true);
    f->add("DrvList", ControlKind::DriveList, "d:", &tabs, 1);
    f->add("DirList", ControlKind::DirList, "C:\\", &tabs, 1);
    f->add("FilList", ControlKind::FileList, "C:\\", &tabs, 1);
    f->add("imgLogo", ControlKind::Image, "", &tabs, 1);
    f->add("cmdClose", ControlKind::CommandButton, "Exit");
    f->add("Timer1", ControlKind::Timer);
    return f;
}

class FormWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureQtApp();
        form = sampleForm();
    }
    // Looks up the widget of a named control and casts it to W. A missing widget is reported here
    // with the control's name. A widget of another class passes that check and comes back as null
    // from qobject_cast, so the caller's own null check is what tests the kind.
    template <class W> W* widget(const std::string& name) {
        QWidget* w = view->widgetOf(form->ctl(name));
        EXPECT_NE(w, nullptr) << name;
        return qobject_cast<W*>(w);
    }
    // Hooks are optional: with the default, empty ones, the window works without a Ui. Handlers
    // and properties that must be in place when the window is built have to be set on the form
    // before this call. Running the events once lets the first layout and focus changes happen
    // before a test looks at them.
    void makeView(FormWidget::Hooks hooks = {}) {
        view = std::make_unique<FormWidget>(*form, std::move(hooks));
        view->show();
        QCoreApplication::processEvents();
    }
    // The form is declared first and so destroyed last: the view, which was built on a reference
    // to it, goes while the form still exists.
    std::unique_ptr<Form> form;
    std::unique_ptr<FormWidget> view;
};

TEST_F(FormWidgetTest, EveryControlHasAWidgetOfItsKind) {
    makeView();
    EXPECT_NE(widget<QLabel>("lblTitle"), nullptr);
    EXPECT_NE(widget<QTabWidget>("SSTab"), nullptr);
    EXPECT_NE(widget<QGroupBox>("FrameA"), nullptr);
    EXPECT_NE(widget<QPushButton>("cmdGo"), nullptr);
    EXPECT_NE(widget<QLineEdit>("txtPort"), nullptr);
    EXPECT_NE(widget<QPlainTextEdit>("txtLog"), nullptr);
    EXPECT_NE(widget<QComboBox>("DrvList"), nullptr);
    EXPECT_NE(widget<QListWidget>("DirList"), nullptr);
    EXPECT_NE(widget<QListWidget>("FilList"), nullptr);
    EXPECT_NE(widget<QLabel>("imgLogo"), nullptr);
    // A timer has nothing to show, so widgetOf gives null for it and timerOf gives the QTimer
    // instead. widget<W>() would report that null as a failure, hence the direct call.
    EXPECT_EQ(view->widgetOf(form->ctl("Timer1")), nullptr);
    EXPECT_NE(view->timerOf(form->ctl("Timer1")), nullptr);

    auto* tabs = widget<QTabWidget>("SSTab");
    // Stops the test here if the pages are missing, because widget(0) and widget(1) are
    // dereferenced below.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "&Second"); // the ampersand stays an access key
    // Controls of page 1 live on page 1.
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(widget<QPlainTextEdit>("txtLog")));
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(widget<QGroupBox>("FrameA")));
    EXPECT_TRUE(widget<QGroupBox>("FrameA")->isAncestorOf(widget<QPushButton>("cmdGo")));
    EXPECT_EQ(widget<QLabel>("lblCaption")->text(), "Total:");
    EXPECT_EQ(widget<QLineEdit>("txtPort")->text(), "3306");
}

TEST_F(FormWidgetTest, PropertyChangesReachTheWidgets) {
    makeView();
    Control& hint = form->ctl("lblHint");
    Control& go = form->ctl("cmdGo");
    Control& port = form->ctl("txtPort");
    Control& log = form->ctl("txtLog");
    Control& tabs = form->ctl("SSTab");

    // Three conversions at once: CR LF becomes a single LF, "&&" is shown as one ampersand, and
    // the one-byte code page character E9 becomes é, which is C3 A9 in the UTF-8 literal.
    hint.setCaption("Line one\r\nQ&&A \xE9t\xE9");
    EXPECT_EQ(widget<QLabel>("lblHint")->text(), QString::fromUtf8("Line one\nQ&A \xC3\xA9t\xC3\xA9"));
    // Unlike a label, the button keeps its "&" in the text, because Qt itself turns it into the
    // access key.
    go.setCaption("&Run now");
    EXPECT_EQ(widget<QPushButton>("cmdGo")->text(), "&Run now");
    hint.setCaption("");
    EXPECT_TRUE(widget<QLabel>("lblHint")->isHidden()); // an empty label leaves no gap
    hint.setCaption("Back");
    EXPECT_FALSE(widget<QLabel>("lblHint")->isHidden());
    go.setVisible(false);
    // isHidden tells whether the widget itself was hidden, whatever its parents' state. isVisible
    // would also turn false on a tab page that is not in front.
    EXPECT_TRUE(widget<QPushButton>("cmdGo")->isHidden());
    go.setVisible(true);
    EXPECT_FALSE(widget<QPushButton>("cmdGo")->isHidden());
    go.setEnabled(false);
    EXPECT_FALSE(widget<QPushButton>("cmdGo")->isEnabled());
    go.setToolTip("Click to go.");
    EXPECT_EQ(widget<QPushButton>("cmdGo")->toolTip(), "Click to go.");
    hint.setBold(true);
    EXPECT_TRUE(widget<QLabel>("lblHint")->font().bold());
    EXPECT_FALSE(widget<QLabel>("lblValue")->font().bold()); // the bold frame title does not spread
    port.setLocked(true);
    EXPECT_TRUE(widget<QLineEdit>("txtPort")->isReadOnly());
    port.setText("3307");
    EXPECT_EQ(widget<QLineEdit>("txtPort")->text(), "3307");
    log.setText("a\r\nb");
    EXPECT_EQ(widget<QPlainTextEdit>("txtLog")->toPlainText(), "a\nb");
    tabs.setTabCaption(0, "Renamed");
    EXPECT_EQ(widget<QTabWidget>("SSTab")->tabText(0), "Renamed");
    tabs.setTab(1);
    EXPECT_EQ(widget<QTabWidget>("SSTab")->currentIndex(), 1);
    // The control was created with the caption "d:" and no items. Once the list arrives, that
    // caption is matched to the start of "d: [KORVA]", which gives index 1.
    form->ctl("DrvList").setItems({"c: [SYSTEM]", "d: [KORVA]"});
    EXPECT_EQ(widget<QComboBox>("DrvList")->count(), 2);
    EXPECT_EQ(widget<QComboBox>("DrvList")->currentIndex(), 1); // the Drive "d:" is selected
    // The folder is still "C:\", a drive's root, so no ".." entry is put in front and item 1 is
    // the second name given here. In a subfolder it would be the first.
    form->ctl("DirList").setItems({"Program Files", "Windows"});
    EXPECT_EQ(widget<QListWidget>("DirList")->item(1)->text(), "Windows");
    form->setCaption("New title");
    EXPECT_EQ(view->windowTitle(), "New title");
}

// The handlers append to one log, so comparing the whole log checks both that an event arrived and
// that nothing else did, in the exact order.
TEST_F(FormWidgetTest, WidgetEventsRunTheModelsHandlers) {
    std::vector<std::string> events;
    Control& go = form->ctl("cmdGo");
    Control& port = form->ctl("txtPort");
    Control& tabs = form->ctl("SSTab");
    go.onClick = [&] { events.push_back("click"); };
    go.onGotFocus = [&] { events.push_back("go focus"); };
    port.onChange = [&] { events.push_back("change " + port.text()); };
    port.onLostFocus = [&] { events.push_back("port lost"); };
    tabs.onClick = [&] { events.push_back("tab " + std::to_string(tabs.tab())); };
    form->keyPreview = true;
    form->onKeyPress = [&](int& k) { events.push_back("key " + std::to_string(k)); };
    makeView();

    // The log is not cleared after makeView, so this comparison also requires that building and
    // showing the window recorded nothing. click() does not move the focus, so no "go focus" is
    // expected either.
    widget<QPushButton>("cmdGo")->click();
    EXPECT_EQ(events, std::vector<std::string>{"click"});

    events.clear();
    auto* edit = widget<QLineEdit>("txtPort");
    edit->setFocus();
    QCoreApplication::processEvents();
    // The form sees the key before the box does: '7' is character 55, so "key 55" is logged first,
    // and then "3306" turns into "33067" and the change is logged with the new text.
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QCoreApplication::sendEvent(edit, &seven);
    EXPECT_EQ(port.text(), "33067");
    EXPECT_EQ(form->focus(), &port);
    widget<QPushButton>("cmdGo")->setFocus(); // leaving the box: LostFocus, then the button's GotFocus
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"key 55", "change 33067", "port lost", "go focus"}));

    // A key the button ignores travels up through the frame and the tabs: still one KeyPress.
    events.clear();
    // The handler gets the code of the typed character, 120 for "x", and not Qt::Key_X, which is
    // 88.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(widget<QPushButton>("cmdGo"), &x);
    EXPECT_EQ(events, std::vector<std::string>{"key 120"});

    events.clear();
    // The model's tab is already 1 when its Click handler runs, since the handler logs tabs.tab()
    // and the log says "tab 1".
    widget<QTabWidget>("SSTab")->setCurrentIndex(1);
    EXPECT_EQ(events, std::vector<std::string>{"tab 1"});
    EXPECT_TRUE(widget<QPlainTextEdit>("txtLog")->isVisible()); // a page built on first show
    view->showPage(0);                                          // screenshots: no Click
    EXPECT_EQ(events, std::vector<std::string>{"tab 1"});
    // showPage(0) left the model alone: it still holds tab 1, the one chosen before.
    EXPECT_EQ(tabs.tab(), 1);
}

TEST_F(FormWidgetTest, FolderAndDriveListsMoveTheModel) {
    Control& dirs = form->ctl("DirList");
    Control& drives = form->ctl("DrvList");
    std::vector<std::string> changes;
    dirs.onChange = [&] { changes.push_back(dirs.caption()); };
    drives.onChange = [&] { changes.push_back(drives.caption()); };
    dirs.setCaption("C:\\Program Files");
    dirs.setItems({"MySQL"});
    drives.setItems({"c: [SYSTEM]", "d: [KORVA]"});
    // Drops whatever the setup above may have logged, so that the list compared at the end holds
    // the moves made through the widgets and nothing more.
    changes.clear();
    makeView();

    auto* list = widget<QListWidget>("DirList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), ".."); // the way up comes first
    // Qt signals are public, so emitting one stands for the user's double click. Item 1 is
    // "MySQL", after "..", and the new path is the old one joined to that name with a backslash.
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(dirs.caption(), "C:\\Program Files\\MySQL");
    // In the program the folder's contents would come from elsewhere; here the test sets them
    // itself. With no subfolders the list still holds "..", because the folder is not a root, so
    // item 0 exists for the next click.
    dirs.setItems({});
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(dirs.caption(), "C:\\Program Files");
    // Going up from "C:\Program Files" keeps the backslash of the root: the result is "C:\", not
    // "C:".
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(dirs.caption(), "C:\\");
    EXPECT_EQ(list->count(), 0); // no way up from a drive's root

    // activated is the signal Qt sends for a choice by the user, not for an index set from code.
    // The model takes the full text of the item as its caption.
    emit widget<QComboBox>("DrvList")->activated(0);
    EXPECT_EQ(drives.caption(), "c: [SYSTEM]");
    EXPECT_EQ(changes, (std::vector<std::string>{"C:\\Program Files\\MySQL", "C:\\Program Files", "C:\\",
                                                 "c: [SYSTEM]"}));
}

TEST_F(FormWidgetTest, ModelTimerTicksUntilDisabled) {
    Control& timer = form->ctl("Timer1");
    int ticks = 0;
    // The handler switches off its own timer on the third tick, so the test also covers disabling
    // a timer from inside its tick.
    timer.onTimer = [&] {
        if (++ticks == 3)
            timer.setEnabled(false);
    };
    timer.setInterval(5);
    timer.setEnabled(false);
    makeView();
    EXPECT_FALSE(view->timerOf(timer)->isActive());
    timer.setEnabled(true);
    EXPECT_TRUE(view->timerOf(timer)->isActive());
    QElapsedTimer clock;
    clock.start();
    // Each pass waits up to 50 ms for events instead of spinning. The 3 second limit ends the loop
    // if ticks never come, and the count below then fails.
    while (ticks < 3 && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(view->timerOf(timer)->isActive());
}

TEST_F(FormWidgetTest, TitleBarCloseGoesToTheUi) {
    Form* closed = nullptr;
    int dispatched = 0;
    FormWidget::Hooks hooks;
    hooks.close = [&](Form& f) { closed = &f; };
    // The view hands its events to this hook as functions, and the hook has to call them: without
    // e() the close would never reach hooks.close.
    hooks.dispatch = [&](const std::function<void()>& e) {
        ++dispatched;
        e();
    };
    makeView(std::move(hooks));
    const int before = dispatched; // the window's first focus is an event too
    view->close();
    EXPECT_EQ(closed, form.get());
    EXPECT_EQ(dispatched, before + 1);
    EXPECT_TRUE(view->isVisible()); // the Ui decides whether the window goes

    // The form has to be loaded before the close, or the final check would prove nothing. The
    // second window is built without hooks on the same form and is never shown; close() still
    // delivers its close event.
    form->load();
    FormWidget plain(*form);
    plain.close();
    EXPECT_FALSE(form->loaded()); // without a Ui the close unloads the form
}

TEST_F(FormWidgetTest, LayoutPutsButtonsBesideTheirLabelAndHidesInvisibleControls) {
    makeView();
    view->resize(1024, 768);
    QCoreApplication::processEvents();
    auto* frame = widget<QGroupBox>("FrameA");
    // Gives a control's rectangle in the frame's coordinates, so that widgets nested at different
    // depths can be compared. mapTo needs the frame to be an ancestor of the widget.
    auto rectOf = [&](const std::string& name) {
        QWidget* w = view->widgetOf(form->ctl(name));
        return QRect(w->mapTo(frame, QPoint(0, 0)), w->size());
    };
    const QRect hint = rectOf("lblHint"), go = rectOf("cmdGo"), caption = rectOf("lblCaption"),
                value = rectOf("lblValue");
    EXPECT_GT(go.left(), hint.right());                // beside the label
    EXPECT_LT(go.top(), hint.bottom());                // on the same row
    EXPECT_GT(value.left(), caption.right());          // a value beside its caption
    // QRect::bottom() is top + height - 1. A label 20 high at 0 has bottom 19, so caption.top()
    // must be at least 19: a row that starts right below, at 20, passes without needing a gap.
    EXPECT_GT(caption.top(), hint.bottom() - 1);       // a new row
    EXPECT_GT(rectOf("txtPort").left(), value.left()); // the box joins the value's row
    // lblTitle was added to the form before the tabs and cmdClose after them, and the window keeps
    // that order from top to bottom.
    EXPECT_LT(view->widgetOf(form->ctl("lblTitle"))->y(), widget<QTabWidget>("SSTab")->y());
    EXPECT_GT(view->widgetOf(form->ctl("cmdClose"))->y(), widget<QTabWidget>("SSTab")->y());

    // The label and the button share a row, so both must be hidden before that row can give up its
    // height. The events run in between so that the layout can take the change in.
    const int before = frame->sizeHint().height();
    form->ctl("lblHint").setVisible(false);
    form->ctl("cmdGo").setVisible(false);
    QCoreApplication::processEvents();
    EXPECT_LT(frame->sizeHint().height(), before);
}

// Rows and the title's type come from the form's definition: no caption moves a control.
TEST_F(FormWidgetTest, LayoutFollowsTheDefinitionNotTheCaptions) {
    Control& frame = form->ctl("FrameA");
    // Long text ending in a colon could be mistaken for a caption. The cell number alone decides,
    // so this label must stay in the value's place.
    form->ctl("lblValue").setCaption("a value far longer than forty characters, ending in a colon:");
    // The opposite case: text that looks like a caption followed by a short one, but neither has a
    // cell, so they must not be joined into a row.
    form->add("lblLoose", ControlKind::Label, "Looks like a caption:", &frame);
    form->add("lblShort", ControlKind::Label, "short", &frame);
    form->ctl("lblTitle").setTextStyle(TextStyle::Title);
    makeView();
    view->resize(1024, 768);
    QCoreApplication::processEvents();
    auto rectOf = [&](const std::string& name) {
        QWidget* w = view->widgetOf(form->ctl(name));
        return QRect(w->mapTo(view.get(), QPoint(0, 0)), w->size());
    };
    EXPECT_GT(rectOf("lblValue").left(), rectOf("lblCaption").right()); // still beside its caption
    EXPECT_LT(rectOf("lblValue").top(), rectOf("lblCaption").bottom());
    EXPECT_GT(rectOf("lblShort").top(), rectOf("lblLoose").bottom() - 1); // no row of its own making
    EXPECT_GT(widget<QLabel>("lblTitle")->font().pointSizeF(),
              widget<QLabel>("lblHint")->font().pointSizeF());
    EXPECT_EQ(widget<QLabel>("lblValue")->font().pointSizeF(),
              widget<QLabel>("lblHint")->font().pointSizeF());
}

// The button and the frame are hidden before the window is built, and the frame holds a child that
// is itself visible. Showing the frame must bring up the child too, under the right parent.
TEST_F(FormWidgetTest, HiddenControlsShownLaterTakeTheirPlaceWithTheirCurrentState) {
    form->ctl("cmdGo").setVisible(false);
    Control& later = form->add("FrameLater", ControlKind::Frame, "Later", &form->ctl("SSTab"), 0);
    later.setVisible(false);
    form->add("cmdInside", ControlKind::CommandButton, "Inside", &later);
    makeView();
    view->resize(1024, 768);

    // Changed while hidden, then shown: the widget appears beside its label, as it would have.
    form->ctl("cmdGo").setCaption("&Start");
    form->ctl("cmdGo").setEnabled(false);
    form->ctl("cmdGo").setVisible(true);
    later.setVisible(true);
    QCoreApplication::processEvents();
    auto* go = widget<QPushButton>("cmdGo");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->text(), "&Start");
    EXPECT_FALSE(go->isEnabled());
    EXPECT_TRUE(go->isVisible());
    QWidget* hint = view->widgetOf(form->ctl("lblHint"));
    // x + width - 1 is the label's last column, so the button has to start to the right of it. The
    // check on y below asks that it start above the label's lower edge, which puts both on one
    // row.
    EXPECT_GT(go->mapTo(view.get(), QPoint(0, 0)).x(),
              hint->mapTo(view.get(), QPoint(0, 0)).x() + hint->width() - 1);
    EXPECT_LT(go->mapTo(view.get(), QPoint(0, 0)).y(),
              hint->mapTo(view.get(), QPoint(0, 0)).y() + hint->height());
    auto* frame = widget<QGroupBox>("FrameLater");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_GT(frame->y(), widget<QGroupBox>("FrameA")->y()); // after the frame made before it
    auto* inside = widget<QPushButton>("cmdInside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->parentWidget(), frame);
    EXPECT_TRUE(inside->isVisible());
}

// A single "&" is removed and the character after it stays, while "&&" becomes one "&". In "Tom &
// Jerry" the ampersand goes but the spaces on both sides remain, hence two in a row.
TEST(QtText, AccessKeysAndCodePage) {
    struct Case {
        const char* caption;
        const char* shown;
    } cases[] = {{"&Install MySQL ODBC 3.51", "Install MySQL ODBC 3.51"},
                 {"Q&&A", "Q&A"},
                 {"Tom & Jerry", "Tom  Jerry"},
                 {"trailing&", "trailing"},
                 {"none", "none"}};
    for (const Case& c : cases)
        EXPECT_EQ(withoutAccessKeys(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;

    EXPECT_EQ(toQt("caf\xE9\r\nline"), QString::fromUtf8("caf\xC3\xA9\nline"));
    // The way back turns é into the single byte E9 and LF into CR LF. A CR LF already in the text
    // must stay as it is, not become CR CR LF.
    EXPECT_EQ(fromQt(QString::fromUtf8("caf\xC3\xA9\nline")), "caf\xE9\r\nline");
    EXPECT_EQ(fromQt(QString::fromUtf8("a\r\nb")), "a\r\nb"); // no doubled CR
}

} // namespace
} // namespace korva
