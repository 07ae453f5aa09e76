#pragma once
// Unattended runs: the control file (KORVA_CONTROL) acts for the user, the transcript
// (KORVA_TRANSCRIPT) records what the user would have seen. Attached to a BasicUi, so it works
// with every back end. Control lines (strings in double quotes, \" and \\ escaped; blank lines
// and lines starting with # ignored):
//   answer Yes "fragment"   click [Form.]ctl[(i)] [if enabled]   type ctl "text"   leave ctl
//   tab N   key [N]   tick Timer [N]   close [Form]   dump ctl   dump Form   wait
// "if enabled" makes a click that the user could not make (the control hidden or disabled, its
// form not shown or behind a modal one) a `skip` line of the transcript instead of exit 4, so
// one control file drives both a first run and a run on a machine that needs less.
// Exit statuses: 0 lines used up in a headless run, 2 unreadable or malformed control file,
// 3 a box no rule answers, 4 a line that cannot run (unknown, invisible or disabled control),
// 5 scripts of the machine still running after KORVA_SCRIPT_WAIT seconds (default 60) at a
// wait line or at the end of a headless run.
//
// Hand-off: a program that the run starts (the restarted suite, the suite Setup starts)
// continues with the lines not yet used. Right before such a start the unused lines and the
// answer rules go to a continuation file that KORVA_CONTINUE names in the started program's
// environment only. The started program takes the file by renaming it; this run learns
// whether it was taken when it would run its next line (waiting a few seconds for the
// started program to take it or end) by trying to remove the file itself: exactly one of
// the two succeeds, so no line ever runs twice.
#include "korva/platform/BasicUi.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class Control;
class Shell;

struct ControlLine {
    enum class Verb { Answer, Click, Type, Leave, Tab, Key, Tick, Close, Dump, Wait };
    Verb verb = Verb::Click;
    int number = 0;     // line number in the control file
    std::string source; // the line as written
    MsgResult button = MsgResult::OK;
    std::string text;       // answer: the fragment; type: the text
    std::string form;       // the "Form." of a target, or the form of close
    std::string control;    // target control, or the form or control of dump
    int index = -1;         // control-array index of the target
    int count = 0;          // tab: the page; tick: how often; key: the key code
    bool ifEnabled = false; // click ... if enabled: a control the user could not click is skipped
};

class ControlFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line (code page 1252); nullopt for a blank or comment line. Throws ControlFileError
// naming the line.
std::optional<ControlLine> parseControlLine(std::string_view line, int number);
std::vector<ControlLine> parseControlFile(std::string_view text);

// KORVA_SCRIPT_WAIT: how many seconds the suite and a run wait for scripts; a whole number
// above 0, else none (the default applies).
std::optional<int> scriptWaitSetting();
// The button the latest answer rule whose fragment the box's text holds gives, if the box has it.
std::optional<MsgResult> answerByRules(const MsgBoxRequest& request, const std::vector<ControlLine>& rules);
// Appends one line (code page 1252) to a transcript that other programs of the run append to
// as well: one append per line. False when the file cannot be opened.
bool appendTranscriptLine(const std::filesystem::path& transcript, const std::string& line);

class Automation : public UiHooks {
public:
    Automation(BasicUi& ui, std::vector<ControlLine> lines, std::filesystem::path transcript);
    ~Automation() override;
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    // From KORVA_CONTINUE (lines handed over by the program that started this one),
    // KORVA_CONTROL and KORVA_TRANSCRIPT; null when none is set. An unreadable or malformed
    // control file throws ControlFileError, after the transcript got its `error` line and
    // `exit 2` (the program then ends with status 2). With lines, started programs are
    // offered the unused ones (handOffToStartedPrograms).
    static std::unique_ptr<Automation> fromEnvironment(BasicUi& ui);

    // Writes `start` and `ended` lines for the shell's starts and hands the started programs
    // the transcript (and, when handing off, the unused lines).
    void watchShell(Shell& shell);
    // Started host programs are offered the unused lines and the answer rules.
    void handOffToStartedPrograms() { m_handsOff = true; }
    // How long a wait line and the end of a headless run wait for the machine's scripts
    // (from KORVA_SCRIPT_WAIT, default 60 seconds).
    void setScriptWait(std::chrono::milliseconds limit) { m_scriptWait = limit; }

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
    // endRun: the run's own end (waits for scripts in a headless run); else the destructor.
    void end(int status, bool endRun);
    [[noreturn]] void fail(const ControlLine& line, const std::string& message);
    void perform(const ControlLine& line);
    Control& target(const ControlLine& line, bool anyForm);
    std::string unusable(const Control& c) const;
    void takeAnswers();
    std::vector<std::string> childEnvironment(bool program);
    void started(const std::string& file, const std::string& parameters, int code);
    // Learns whether the started program took the offered lines, waiting for it up to a few
    // seconds when wait is set; when it did not, the lines stay with this run.
    void settleOffer(bool wait);
    // Waits for this program's scripts (machineWide: every script and program of this run on
    // the machine); the ones still running, described for the transcript.
    std::string scriptsStillRunning(bool machineWide);

    BasicUi& m_ui;
    std::vector<ControlLine> m_lines;
    std::size_t m_next = 0;
    std::vector<ControlLine> m_rules;
    std::filesystem::path m_transcript;
    // The run's name: handed to every started program (KORVA_RUN), which keeps it for its own.
    std::string m_run;
    Shell* m_shell = nullptr;
    std::chrono::milliseconds m_scriptWait;
    std::filesystem::path m_offer; // lines offered to the program being started or just started
    std::optional<int> m_offerTaker;
    bool m_offering = false;
    int m_offers = 0;
    bool m_handsOff = false, m_handedOff = false, m_finished = false, m_userTurn = false;
    bool m_installerUnanswered = false; // a started package's box went unanswered
};

} // namespace korva
