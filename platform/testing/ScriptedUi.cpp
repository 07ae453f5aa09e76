#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korva::testing {

ScriptedUi& ScriptedUi::answer(const std::string& fragment, MsgResult r) {
    m_rules.emplace_back(fragment, r);
    return *this;
}

MsgResult ScriptedUi::presentMsgBox(const MsgBoxRequest& request) {
    std::vector<MsgResult> buttons = buttonsOf(request.buttons);
    MsgResult result = buttons.back();
    if (buttons.size() == 1) {
        result = MsgResult::OK;
    } else {
        auto rule = std::find_if(m_rules.rbegin(), m_rules.rend(), [&](const auto& r) {
            return request.text.find(r.first) != std::string::npos;
        });
        if (rule == m_rules.rend())
            ADD_FAILURE() << "unexpected message box: " << describeBox(request);
        else if (std::find(buttons.begin(), buttons.end(), rule->second) == buttons.end())
            ADD_FAILURE() << "answer " << resultWord(rule->second) << " is not a button of "
                          << describeBox(request);
        else
            result = rule->second;
    }
    m_boxes.push_back({request.text, request.buttons, request.icon, request.title, result});
    return result;
}

void ScriptedUi::runModalLoop(Form& form) {
    if (onShowModal)
        onShowModal(form);
    if (form.loaded() && !ended())
        unloadForm(form);
}

void ScriptedUi::processPendingEvents() {
    ++m_doEvents;
    if (onDoEvents)
        onDoEvents();
}

void ScriptedUi::formShown(Form& form) {
    m_log.push_back("show " + form.name());
}

void ScriptedUi::formUnloaded(Form& form) {
    // Forms that End closes run no events and leave no line.
    if (!form.abandoned())
        m_log.push_back("unload " + form.name());
}

void ScriptedUi::formBroughtToFront(Form& form) {
    m_log.push_back("front " + form.name());
}

} // namespace korva::testing
