#pragma once
// Unattended runs: the control file (KORVA_CONTROL) acts for the user, the transcript
// (KORVA_TRANSCRIPT) records what the user would have seen. Attached to a BasicUi, so it works
// with every back end. Control lines (strings in double quotes, \" and \\ escaped; blank lines
// and lines starting with # ignored):
//   answer Yes "fragment"   click [Form.]ctl[(i)]   type ctl "text"   leave ctl   tab N
//   key [N]   tick Timer [N]   close [Form]   dump ctl   dump Form
// Exit statuses: 0 lines used up in a headless run, 2 unreadable or malformed control file,
// 3 a box no rule answers, 4 a line that cannot run (unknown, invisible or disabled control).
#include "korva/platform/BasicUi.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class Control;
class FileSystem;
class Shell;

struct ControlLine {
    enum class Verb { Answer, Click, Type, Leave, Tab, Key, Tick, Close, Dump };
    Verb verb = Verb::Click;
    int number = 0;     // line number in the control file
    std::string source; // the line as written
    MsgResult button = MsgResult::OK;
    std::string text;    // answer: the fragment; type: the text
    std::string form;    // the "Form." of a target, or the form of close
    std::string control; // target control, or the form or control of dump
    int index = -1;      // control-array index of the target
    int count = 0;       // tab: the page; tick: how often; key: the key code
};

class ControlFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line (code page 1252); nullopt for a blank or comment line. Throws ControlFileError
// naming the line.
std::optional<ControlLine> parseControlLine(std::string_view line, int number);
std::vector<ControlLine> parseControlFile(std::string_view text);

class Automation : public UiHooks {
public:
    Automation(BasicUi& ui, std::vector<ControlLine> lines, std::filesystem::path transcript);
    ~Automation() override;
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    // From KORVA_CONTROL and KORVA_TRANSCRIPT; null when neither is set. An unreadable or
    // malformed control file ends the process with status 2. With a control file, the lines
    // not yet used are kept in a file of their own that KORVA_CONTROL names from now on, so
    // that a program of ours started through the shell continues the run.
    static std::unique_ptr<Automation> fromEnvironment(BasicUi& ui);

    // Writes a `start` line for every shell start. A started host program that runs the
    // automation itself continues with the unused lines; this one then uses none.
    void watchShell(Shell& shell, const FileSystem& files);

    // The file holding the unused lines for a started program (set by fromEnvironment).
    void keepContinuation(std::filesystem::path file);

    // Appends one line (code page 1252) to the transcript, if there is one.
    void write(const std::string& line);
    // The transcript line for a control: "control AutoLoad.lblX caption="..." visible=1 enabled=1".
    static std::string describeControl(const Control& c);

    // UiHooks
    std::optional<MsgResult> answerBox(const MsgBoxRequest& request) override;
    void boxShown(const MsgBoxRequest& request, MsgResult answer) override;
    void formShown(Form& form) override;
    void formUnloaded(Form& form) override;
    bool idle() override;
    bool pending() const override;
    void finish(int status) override;

private:
    [[noreturn]] void fail(const ControlLine& line, const std::string& message);
    void perform(const ControlLine& line);
    Control& target(const ControlLine& line, bool anyForm);
    void takeAnswers();
    void saveContinuation();
    void started(const std::string& file, const std::string& parameters, int code);

    BasicUi& m_ui;
    std::vector<ControlLine> m_lines;
    std::size_t m_next = 0;
    std::vector<ControlLine> m_rules;
    std::filesystem::path m_transcript, m_continuation;
    Shell* m_shell = nullptr;
    const FileSystem* m_files = nullptr;
    bool m_handedOff = false, m_finished = false, m_userTurn = false;
};

} // namespace korva
