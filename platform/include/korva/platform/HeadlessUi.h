#pragma once
// The Ui without windows (KORVA_UI=headless): the same forms and loops, no screen. Timers
// fire only through the automation's tick lines. A box with only OK is answered OK; any
// other box that the automation does not answer ends the run with status 3. Waiting for
// the user with nothing left to do ends the run: run() returns 0, or, inside a handler
// (a modal form), the process exits with 0 so that no further handler runs.
#include "korva/platform/BasicUi.h"

namespace korva {

class HeadlessUi : public BasicUi {
public:
    bool hasUser() const override { return false; }

protected:
    MsgResult presentMsgBox(const MsgBoxRequest& request) override;
    void runModalLoop(Form& form) override;
    void runMainLoop() override;
    void processPendingEvents() override {}
};

} // namespace korva
