#pragma once
// A Ui for unit tests: answers message boxes from rules, records every box and every form
// event, and fails the test on a box that no rule answers.
#include "korva/platform/BasicUi.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korva::testing {

class ScriptedUi : public BasicUi {
public:
    struct Box {
        std::string text;
        MsgButtons buttons;
        MsgIcon icon;
        std::string title; // the app title when the box gave none
        MsgResult answer;
    };

    // Later boxes whose text contains fragment get r (the latest matching rule wins).
    // A box with only OK needs no rule.
    ScriptedUi& answer(const std::string& fragment, MsgResult r);
    const std::vector<Box>& boxes() const { return m_boxes; }
    // The texts of the boxes shown so far, in order.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes)
            texts.push_back(box.text);
        return texts;
    }
    void clearBoxes() { m_boxes.clear(); }

    // Runs inside doEvents (tests press "Stop" here).
    std::function<void()> onDoEvents;
    // Runs when a form is shown modally; then showForm returns, unloading the form if it is
    // still loaded.
    std::function<void(Form&)> onShowModal;

    int doEventsCount() const { return m_doEvents; }
    // "show AutoLoad", "unload frmMsg", "front AutoLoad", "end", in order.
    std::vector<std::string> log() const { return m_log; }
    bool hasUser() const override { return false; }

protected:
    // A box with more than one button that no rule answers: a test failure naming the box,
    // answered with its last button (No / Cancel).
    MsgResult presentMsgBox(const MsgBoxRequest& request) override;
    void runModalLoop(Form& form) override;
    void runMainLoop() override {}
    void processPendingEvents() override;
    void formShown(Form& form) override;
    void formUnloaded(Form& form) override;
    void formBroughtToFront(Form& form) override;
    void programEnded() override { m_log.push_back("end"); }

private:
    std::vector<std::pair<std::string, MsgResult>> m_rules;
    std::vector<Box> m_boxes;
    std::vector<std::string> m_log;
    int m_doEvents = 0;
};

} // namespace korva::testing
