#pragma once
// The Qt back end of the Ui service: real windows for the forms (FormWidget), QMessageBox for
// boxes, Qt event loops for modal forms and the program's main loop.
#include "korva/platform/BasicUi.h"

#include <QMessageBox>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QEventLoop;
class QTimer;

namespace korva {

class ConsoleWindow;
class FormWidget;

class QtUi : public BasicUi {
public:
    // Makes the QApplication unless the process has one already (tests).
    QtUi(int& argc, char** argv);
    ~QtUi() override;

    bool hasUser() const override { return true; }
    void openConsole(const std::shared_ptr<RunningScript>& script) override;
    // The console windows open now.
    std::vector<ConsoleWindow*> consoles() const;
    // The window of a form that has been shown, or null.
    FormWidget* windowOf(const Form& form) const;

protected:
    MsgResult presentMsgBox(const MsgBoxRequest& request) override;
    void runModalLoop(Form& form) override;
    void runMainLoop() override;
    void processPendingEvents() override;
    void formShown(Form& form) override;
    void formHidden(Form& form) override;
    void formUnloaded(Form& form) override;
    void formBroughtToFront(Form& form) override;
    void busyChanged(bool busy) override;
    void programEnded() override;

private:
    struct Loop {
        QEventLoop* loop;
        Form* form; // null: the main loop
        int base;   // handlers running when the loop started
    };
    void settle();
    void onIdleTimer();
    bool waitingForUser() const;
    void dropWindow(Form& form);

    std::unique_ptr<QApplication> m_ownApp;
    std::map<const Form*, FormWidget*> m_windows;
    std::vector<QPointer<ConsoleWindow>> m_consoles;
    std::vector<Loop> m_loops;
    QTimer* m_idleTimer = nullptr;
};

std::unique_ptr<BasicUi> createQtUi(int& argc, char** argv);

// The box a request asks for: icon, buttons, default button (1..3), title and text.
void setUpMessageBox(QMessageBox& box, const MsgBoxRequest& request);
// The answer of a clicked standard button; a box closed without one gives its escape answer.
MsgResult msgResultOf(QMessageBox::StandardButton button, MsgButtons buttons);

} // namespace korva
