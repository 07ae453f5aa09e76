#include "korva/platform/HeadlessUi.h"

#include "korva/platform/Text.h"

#include <cstdio>

namespace korva {

MsgResult HeadlessUi::presentMsgBox(const MsgBoxRequest& request) {
    if (request.buttons == MsgButtons::OK)
        return MsgResult::OK;
    std::fprintf(stderr, "no answer for the message box %s\n", utf8FromCp1252(describeBox(request)).c_str());
    abortRun(3);
}

void HeadlessUi::runModalLoop(Form& form) {
    while (form.loaded() && !ended())
        if (!idle())
            abortRun(0);
}

void HeadlessUi::runMainLoop() {
    auto anyShown = [this] {
        for (Form* f : loadedForms())
            if (f->visible())
                return true;
        return false;
    };
    while (!ended() && anyShown())
        if (!idle())
            return;
}

} // namespace korva
