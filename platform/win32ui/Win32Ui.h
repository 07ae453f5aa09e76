#pragma once
// The Windows back end of the Ui service: a window of Windows' own controls per form
// (FormWindow), MessageBox for boxes, Windows message loops for modal forms and the program.
#include "korva/platform/BasicUi.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korva {

class FormWindow;

class Win32Ui : public BasicUi {
public:
    Win32Ui();
    ~Win32Ui() override;

    bool hasUser() const override { return true; }
    // The window of a form that has been shown, or null.
    FormWindow* windowOf(const Form& form) const;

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

private:
    // Runs messages until done(); gives the automation its turn whenever the program waits
    // for the user.
    void pump(const std::function<bool()>& done);
    bool route(void* msg);

    std::map<const Form*, std::unique_ptr<FormWindow>> m_windows;
    std::vector<std::unique_ptr<FormWindow>> m_closing; // unloaded, destroyed once no handler runs
    std::vector<int> m_bases;                           // handlers running when each loop started
};

std::unique_ptr<BasicUi> createWin32Ui(int& argc, char** argv);

} // namespace korva
