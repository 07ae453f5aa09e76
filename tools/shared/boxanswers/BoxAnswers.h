#pragma once
// How a program of the machine (an installer) lets an unattended run answer its boxes: it
// reads the answer rules in force from the run's control file (its leading `answer` lines)
// and records each box in the transcript, but takes no control lines: the program that
// started it keeps them. Unanswered boxes go to the user at the screen; headless, a box with
// more than OK ends the program with status 3, as in every run.
#include "korva/platform/Automation.h"
#include "korva/platform/BasicUi.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korva {

// An `answer` line: its text is the fragment, its button the answer.
using BoxRule = ControlLine;

// The leading answer lines of a control file; none when it cannot be read.
std::vector<BoxRule> readBoxRules(const std::filesystem::path& controlFile);
// The answer rules of the run that started this program: the rules in force at the start
// (KORVA_ANSWERS), else the lines it offered to us (KORVA_CONTINUE, read and left for it),
// else its control file (KORVA_CONTROL).
std::vector<BoxRule> runBoxRules();

class BoxAnswers : public UiHooks {
public:
    BoxAnswers(BasicUi& ui, std::vector<BoxRule> rules, std::filesystem::path transcript);

    std::optional<MsgResult> answerBox(const MsgBoxRequest& request) override;
    void boxShown(const MsgBoxRequest& request, MsgResult answer) override;
    void formShown(Form&) override {}
    void formUnloaded(Form&) override {}
    bool idle() override { return false; }
    bool pending() const override { return false; }
    void finish(int) override {}

private:
    void write(const std::string& line) const;

    BasicUi& m_ui;
    std::vector<BoxRule> m_rules;
    std::filesystem::path m_transcript;
};

// The program's Ui: Qt or headless as the environment chooses, answered by rules (from
// readBoxRules) and recorded in the run's transcript (KORVA_TRANSCRIPT) when there is one.
std::unique_ptr<BasicUi> createInstallerUi(int& argc, char** argv, const std::string& title,
                                           std::vector<BoxRule> rules = {});

} // namespace korva
