/*
 * Runs the model's forms as Qt windows, with a nested event loop for the main run and for each
 * modal form. A window's event passes through its dispatch hook to runHandler and then settle,
 * which ends the main loop when no form is visible or arms the idle timer that gives the
 * automation its turn. The stack m_loops ties this together: its top entry tells whether a handler
 * is still at work or the program is waiting. Windows are made at a form's first show and dropped
 * when it is unloaded.
 */
#include "platform/qt/QtUi.h"

#include "korva/platform/Lookup.h"
#include "platform/qt/ConsoleWindow.h"
#include "platform/qt/FormWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace korva {

namespace {

// Each result needs a button of its own, because msgResultOf also reads this mapping backwards.
constexpr std::pair<MsgResult, QMessageBox::StandardButton> kStandardButtons[] = {
    {MsgResult::OK, QMessageBox::Ok},         {MsgResult::Cancel, QMessageBox::Cancel},
    {MsgResult::Abort, QMessageBox::Abort},   {MsgResult::Retry, QMessageBox::Retry},
    {MsgResult::Ignore, QMessageBox::Ignore}, {MsgResult::Yes, QMessageBox::Yes},
    {MsgResult::No, QMessageBox::No}};
constexpr std::pair<MsgIcon, QMessageBox::Icon> kIcons[] = {{MsgIcon::Critical, QMessageBox::Critical},
                                                            {MsgIcon::Question, QMessageBox::Question},
                                                            {MsgIcon::Exclamation, QMessageBox::Warning},
                                                            {MsgIcon::Information, QMessageBox::Information}};

QMessageBox::StandardButton standardOf(MsgResult r) {
    return lookup(kStandardButtons, r, QMessageBox::Ok);
}

} // namespace

void setUpMessageBox(QMessageBox& box, const MsgBoxRequest& request) {
    box.setIcon(lookup(kIcons, request.icon, QMessageBox::NoIcon));
    box.setWindowTitle(toQt(request.title));
    // Without this Qt guesses the format, and a text that looks like HTML would be drawn as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(toQt(request.text));
    const std::vector<MsgResult> buttons = buttonsOf(request.buttons);
    QMessageBox::StandardButtons set;
    for (MsgResult r : buttons)
        set |= standardOf(r);
    box.setStandardButtons(set);
    // The request counts buttons from 1. With two buttons, 2 gives index 1, while 0 or 3 falls
    // back to index 0.
    const size_t def =
        request.defaultButton >= 1 && static_cast<size_t>(request.defaultButton) <= buttons.size()
            ? static_cast<size_t>(request.defaultButton) - 1
            : 0;
    box.setDefaultButton(standardOf(buttons[def]));
}

MsgResult msgResultOf(QMessageBox::StandardButton button, MsgButtons buttons) {
    const std::vector<MsgResult> allowed = buttonsOf(buttons);
    for (MsgResult r : allowed)
        if (standardOf(r) == button)
            return r;
    // Closed by Escape or the title bar: Cancel where the box has it, as Windows does.
    for (MsgResult r : {MsgResult::Cancel, MsgResult::No, MsgResult::Abort})
        if (std::find(allowed.begin(), allowed.end(), r) != allowed.end())
            return r;
    // Reached when none of those three is offered, as with a lone OK. The list must not be empty.
    return allowed.front();
}

QtUi::QtUi(int& argc, char** argv) {
    if (!QApplication::instance())
        m_ownApp = std::make_unique<QApplication>(argc, argv);
    // The model decides when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    // It has no parent, so the destructor deletes it. Being single-shot, it must be armed again
    // for every turn.
    m_idleTimer = new QTimer;
    m_idleTimer->setSingleShot(true);
    QObject::connect(m_idleTimer, &QTimer::timeout, [this] { onIdleTimer(); });
}

// Widgets must go before their QApplication; m_ownApp is a member, so it is destroyed only after
// this body.
QtUi::~QtUi() {
    // A script outlives the program that started it; only its window goes with the program.
    for (auto& console : m_consoles)
        delete console.data();
    for (auto& [form, window] : m_windows) {
        window->detach();
        delete window;
    }
    m_windows.clear();
    delete m_idleTimer;
    // Windows of unloaded forms waiting for the event loop to delete them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtUi::openConsole(const std::shared_ptr<RunningScript>& script) {
    std::erase_if(m_consoles, [](const QPointer<ConsoleWindow>& c) { return c.isNull(); });
    m_consoles.emplace_back(new ConsoleWindow(script));
}

std::vector<ConsoleWindow*> QtUi::consoles() const {
    std::vector<ConsoleWindow*> open;
    for (const auto& c : m_consoles)
        if (!c.isNull() && c->isVisible()) // a closed one waits for the event loop to delete it
            open.push_back(c.data());
    return open;
}

FormWidget* QtUi::windowOf(const Form& form) const {
    auto it = m_windows.find(&form);
    return it == m_windows.end() ? nullptr : it->second;
}

bool QtUi::waitingForUser() const {
    // A loop's base is the handler count at its start. If a click handler raises the count from 0
    // to 1 and opens a modal form, that loop's base is 1, so the program counts as waiting again
    // although the click handler has not returned.
    return !m_loops.empty() && handlersRunning() == m_loops.back().base;
}

// After a handler: end the main loop when no window is left, or give the automation its turn.
void QtUi::settle() {
    if (!waitingForUser())
        return;
    const Loop& top = m_loops.back();
    if (!top.form) {
        const auto& forms = loadedForms();
        if (std::none_of(forms.begin(), forms.end(), [](const Form* f) { return f->visible(); })) {
            top.loop->quit();
            return;
        }
    }
    // A timer already running is left alone, so further events do not cut short the 50 ms retry.
    if (wantsIdle() && !m_idleTimer->isActive())
        m_idleTimer->start(0);
}

void QtUi::onIdleTimer() {
    // The timer can fire inside a message box opened by a handler. Nothing is armed again then;
    // the settle after that handler does it.
    if (!waitingForUser() || !wantsIdle())
        return;
    bool ran = false;
    // Run as a handler, so that events processed meanwhile do not find the program waiting and
    // start a second turn.
    runHandler([&] { ran = idle(); });
    if (ran)
        settle();
    else if (wantsIdle())
        m_idleTimer->start(50); // the automation could not act yet: try again shortly
}

MsgResult QtUi::presentMsgBox(const MsgBoxRequest& request) {
    QWidget* parent = nullptr;
    if (Form* active = activeForm())
        if (FormWidget* w = windowOf(*active); w && w->isVisible())
            parent = w;
    QMessageBox box(parent);
    setUpMessageBox(box, request);
    // The hourglass belongs to the work, not to the question.
    if (busy())
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busy())
        QApplication::restoreOverrideCursor();
    return msgResultOf(box.standardButton(box.clickedButton()), request.buttons);
}

void QtUi::runModalLoop(Form& form) {
    QEventLoop loop;
    // Pushed before settle, which looks at the top entry. The entry points to a local, so it must
    // be removed before returning.
    m_loops.push_back({&loop, &form, handlersRunning()});
    settle();
    // The form is asked again after exec returns, so the Form object must outlive its own
    // unloading.
    while (form.loaded() && !ended())
        loop.exec();
    std::erase_if(m_loops, [&](const Loop& l) { return l.loop == &loop; });
}

void QtUi::runMainLoop() {
    QEventLoop loop;
    m_loops.push_back({&loop, nullptr, handlersRunning()});
    auto anyVisible = [this] {
        const auto& forms = loadedForms();
        return std::any_of(forms.begin(), forms.end(), [](const Form* f) { return f->visible(); });
    };
    // Quitting only leads back to this test: a form shown in the meantime keeps the program
    // running.
    while (!ended() && anyVisible()) {
        settle();
        loop.exec();
    }
    std::erase_if(m_loops, [&](const Loop& l) { return l.loop == &loop; });
}

// Handles what is pending without waiting for more; handlers may run nested inside the caller.
void QtUi::processPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtUi::formShown(Form& form) {
    FormWidget* w = windowOf(form);
    if (!w) {
        FormWidget::Hooks hooks;
        hooks.close = [this](Form& f) { closeForm(f); };
        // settle comes after runHandler has returned, when the handler count is back at the loop's
        // base.
        hooks.dispatch = [this](const std::function<void()>& e) {
            runHandler(e);
            settle();
        };
        // While control lines remain, only they tick the timers: the run stays repeatable.
        hooks.timersLive = [this] { return !wantsIdle(); };
        w = new FormWidget(form, std::move(hooks));
        m_windows[&form] = w;
    }
    // Set before show, since Qt does not apply a changed modality to a window already visible.
    w->setWindowModality(isShownModal(form) ? Qt::ApplicationModal : Qt::NonModal);
    w->show();
    w->raise();
    w->activateWindow();
}

void QtUi::formHidden(Form& form) {
    if (FormWidget* w = windowOf(form))
        w->hide();
}

void QtUi::dropWindow(Form& form) {
    auto it = m_windows.find(&form);
    if (it == m_windows.end())
        return;
    FormWidget* w = it->second;
    // Forgotten first, so windowOf no longer finds the window while it is detached and hidden.
    m_windows.erase(it);
    w->detach();
    w->hide();
    w->deleteLater(); // its own event may be what unloaded the form
}

// Ends the form's modal loop, if it has one; the main loop's entry has a null form and never
// matches.
void QtUi::formUnloaded(Form& form) {
    dropWindow(form);
    for (const Loop& l : m_loops)
        if (l.form == &form)
            l.loop->quit();
}

void QtUi::formBroughtToFront(Form& form) {
    FormWidget* w = windowOf(form);
    if (w && w->isVisible()) {
        w->raise();
        w->activateWindow();
    }
}

// Qt stacks override cursors, so every call with true needs one with false.
void QtUi::busyChanged(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Nested loops return innermost first, and ended() keeps their while loops from calling exec
// again.
void QtUi::programEnded() {
    for (const Loop& l : m_loops)
        l.loop->quit();
}

std::unique_ptr<BasicUi> createQtUi(int& argc, char** argv) {
    return std::make_unique<QtUi>(argc, argv);
}

} // namespace korva
