#include "korva/platform/Automation.h"

#include "korva/platform/Files.h"
#include "korva/platform/Form.h"
#include "korva/platform/Shell.h"
#include "korva/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korva {

namespace {

constexpr const char* kControlVariable = "KORVA_CONTROL";
constexpr const char* kContinueVariable = "KORVA_CONTINUE";
constexpr const char* kTranscriptVariable = "KORVA_TRANSCRIPT";
constexpr const char* kAnswersVariable = "KORVA_ANSWERS";
// How long a run waits for a program it started to take the offered lines or end.
constexpr auto kHandOffWait = std::chrono::seconds(5);

// An editor's UTF-8 byte-order mark is no part of the first line.
std::string withoutByteOrderMark(std::string text) {
    return startsWith(text, "\xEF\xBB\xBF") ? text.substr(3) : text;
}

std::string stripQuotes(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

std::string controlName(const Control& c) {
    return c.form().name() + "." + c.fullName();
}

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string readText(const std::filesystem::path& path, bool& readable) {
    std::ifstream in(path, std::ios::binary);
    readable = in.is_open();
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Automation::Automation(BasicUi& ui, std::vector<ControlLine> lines, std::filesystem::path transcript)
    : m_ui(ui), m_lines(std::move(lines)), m_transcript(std::move(transcript)), m_run(variable("KORVA_RUN")),
      m_scriptWait(std::chrono::seconds(scriptWaitSetting().value_or(60))) {
    if (m_run.empty())
        m_run = std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    takeAnswers();
}

Automation::~Automation() {
    end(0, false);
    if (m_shell) {
        m_shell->setObserver(nullptr);
        m_shell->setEndObserver(nullptr);
        m_shell->setChildEnvironment(nullptr);
        m_shell->setRun({});
    }
}

std::unique_ptr<Automation> Automation::fromEnvironment(BasicUi& ui) {
    const std::string control = variable(kControlVariable);
    const std::string handed = variable(kContinueVariable);
    std::filesystem::path transcript = variable(kTranscriptVariable);
    if (control.empty() && handed.empty() && transcript.empty())
        return nullptr;
    // A started program runs in another folder: it must append to this same file.
    if (!transcript.empty() && transcript.is_relative()) {
        std::error_code ec;
        if (auto absolute = std::filesystem::absolute(transcript, ec); !ec)
            transcript = absolute;
    }
    std::vector<ControlLine> lines;
    std::string why;
    std::string source;
    bool readable = false;
    if (!handed.empty()) {
        // Taken by renaming, so that the starter cannot keep the lines as well. When the
        // starter kept them (it ran on without waiting for us), this run has none.
        const std::filesystem::path taken = handed + ".taken";
        if (::rename(handed.c_str(), taken.string().c_str()) == 0) {
            source = readText(taken, readable);
            std::error_code ec;
            std::filesystem::remove(taken, ec);
            if (!readable)
                why = "cannot read the continued control lines " + handed;
        }
    } else if (!control.empty()) {
        source = readText(control, readable);
        if (!readable)
            why = "cannot read the control file " + control;
    }
    if (why.empty()) {
        try {
            lines = parseControlFile(cp1252FromUtf8(withoutByteOrderMark(source)));
        } catch (const ControlFileError& e) {
            why = (handed.empty() ? control : handed) + ": " + e.what();
        }
    }
    if (!why.empty()) {
        Automation failed(ui, {}, transcript);
        failed.write("error " + cp1252FromUtf8(why));
        failed.end(2, false);
        throw ControlFileError(why);
    }
    auto automation = std::make_unique<Automation>(ui, std::move(lines), transcript);
    if (!control.empty() || !handed.empty())
        automation->handOffToStartedPrograms();
    return automation;
}

void Automation::watchShell(Shell& shell) {
    m_shell = &shell;
    shell.setRun(m_run);
    shell.setObserver([this](const std::string& file, const std::string& parameters, int code) {
        started(file, parameters, code);
    });
    shell.setEndObserver([this](const RunningScript& script) {
        write("ended " + transcriptQuote(script.file()) + " -> " + std::to_string(script.exitCode()));
        // An installer ends with 3 only when a box of its own went unanswered: so does the run.
        if (script.exitCode() == 3 && endsWith(vbUCase(script.file()), ".MSI") && !m_installerUnanswered) {
            m_installerUnanswered = true;
            write("error the installer of " + transcriptQuote(script.file()) +
                  " had a box that no answer covers");
        }
    });
    shell.setChildEnvironment([this](const std::string&, bool program) { return childEnvironment(program); });
}

std::vector<std::string> Automation::childEnvironment(bool program) {
    // A started program gets the transcript and, at most, lines offered to it: never the
    // control file itself, which it would run from the top.
    std::vector<std::string> edits{kControlVariable, kContinueVariable, kAnswersVariable,
                                   "KORVA_RUN=" + m_run};
    if (!m_transcript.empty())
        edits.push_back(std::string(kTranscriptVariable) + "=" + m_transcript.string());
    // Every program started, and every one it starts, answers its boxes by the rules in force.
    std::string answers;
    for (const ControlLine& r : m_rules)
        answers += r.source + "\n";
    if (!answers.empty())
        edits.push_back(std::string(kAnswersVariable) + "=" + utf8FromCp1252(answers));
    if (!program || !m_handsOff)
        return edits;
    settleOffer(false); // one offer at a time: an earlier one not yet taken stays with us
    if (m_handedOff)
        return edits;
    std::string text;
    for (auto& r : m_rules)
        text += r.source + "\n";
    for (std::size_t i = m_next; i < m_lines.size(); ++i)
        text += m_lines[i].source + "\n";
    m_offer = std::filesystem::temp_directory_path() /
              ("korva-continue-" + std::to_string(::getpid()) + "-" + std::to_string(++m_offers) + ".ctl");
    // Written whole before the program can look for it.
    auto tmp = m_offer;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << utf8FromCp1252(text);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, m_offer, ec);
    if (ec) {
        m_offer.clear();
        return edits;
    }
    m_offering = true;
    edits.push_back(std::string(kContinueVariable) + "=" + m_offer.string());
    return edits;
}

void Automation::settleOffer(bool wait) {
    if (m_offer.empty())
        return;
    if (wait) {
        const auto deadline = std::chrono::steady_clock::now() + kHandOffWait;
        while (std::filesystem::exists(m_offer) && m_offerTaker && Shell::programRunning(*m_offerTaker) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Removing the file takes the lines back; when it is gone already, the program took them.
    if (::unlink(m_offer.string().c_str()) != 0 && errno == ENOENT) {
        m_handedOff = true;
        m_next = m_lines.size();
    }
    m_offer.clear();
    m_offerTaker.reset();
}

std::optional<int> scriptWaitSetting() {
    const char* text = std::getenv("KORVA_SCRIPT_WAIT");
    if (!text || !*text)
        return std::nullopt;
    int seconds = 0;
    const char* end = text + std::strlen(text);
    const auto [at, ec] = std::from_chars(text, end, seconds);
    if (ec != std::errc() || at != end || seconds <= 0)
        return std::nullopt;
    return seconds;
}

std::optional<MsgResult> answerByRules(const MsgBoxRequest& request, const std::vector<ControlLine>& rules) {
    const std::vector<MsgResult> buttons = buttonsOf(request.buttons);
    for (auto r = rules.rbegin(); r != rules.rend(); ++r)
        if (request.text.find(r->text) != std::string::npos &&
            std::find(buttons.begin(), buttons.end(), r->button) != buttons.end())
            return r->button;
    return std::nullopt;
}

bool appendTranscriptLine(const std::filesystem::path& transcript, const std::string& line) {
    const std::string bytes = utf8FromCp1252(line) + "\n";
    // Opened for each line: a started program appends to the same file meanwhile.
    const int fd = ::open(transcript.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    (void)n;
    ::close(fd);
    return true;
}

void Automation::write(const std::string& line) {
    if (!m_transcript.empty() && !appendTranscriptLine(m_transcript, line))
        std::fprintf(stderr, "cannot write the transcript %s\n", m_transcript.string().c_str());
}

std::string Automation::describeControl(const Control& c) {
    std::string s = "control " + controlName(c) +
                    (c.kind() == ControlKind::TextBox ? " text=" : " caption=") +
                    transcriptQuote(c.caption()) + " visible=" + (c.visible() ? "1" : "0") +
                    " enabled=" + (c.enabled() ? "1" : "0");
    if (!c.toolTip().empty())
        s += " tooltip=" + transcriptQuote(c.toolTip());
    if (c.bold())
        s += " bold=1";
    if (c.kind() == ControlKind::TabControl)
        s += " tab=" + std::to_string(c.tab());
    if (c.kind() == ControlKind::Timer)
        s += " interval=" + std::to_string(c.interval());
    return s;
}

std::optional<MsgResult> Automation::answerBox(const MsgBoxRequest& request) {
    // The user at the screen answers once the lines are used up and the program has waited
    // for the user (boxes of the last line's handler are still ours), or in a run without lines.
    if (m_ui.hasUser() && (m_userTurn || m_lines.empty()))
        return std::nullopt;
    if (auto answer = answerByRules(request, m_rules))
        return answer;
    if (buttonsOf(request.buttons).size() == 1)
        return MsgResult::OK;
    std::string box = describeBox(request);
    write("box " + box + " -> unanswered");
    std::fprintf(stderr, "no answer for the message box %s\n", utf8FromCp1252(box).c_str());
    m_ui.abortRun(3);
}

void Automation::boxShown(const MsgBoxRequest& request, MsgResult answer) {
    write("box " + describeBox(request) + " -> " + resultWord(answer));
}

void Automation::formShown(Form& form) {
    write("show " + form.name());
}

void Automation::formUnloaded(Form& form) {
    write("unload " + form.name());
}

void Automation::started(const std::string& file, const std::string& parameters, int code) {
    write("start " + transcriptQuote(stripQuotes(file)) + " " + transcriptQuote(parameters) + " -> " +
          std::to_string(code > 32 ? 0 : code));
    if (!m_offering)
        return;
    m_offering = false;
    if (code > 32 && m_shell)
        m_offerTaker = m_shell->lastProgramId();
    else
        settleOffer(false); // nothing started that could take the lines
}

bool Automation::pending() const {
    return !m_handedOff && m_next < m_lines.size();
}

void Automation::takeAnswers() {
    while (m_next < m_lines.size() && m_lines[m_next].verb == ControlLine::Verb::Answer)
        m_rules.push_back(m_lines[m_next++]);
}

bool Automation::idle() {
    takeAnswers();
    if (m_shell)
        m_shell->collectEnded();
    if (m_next < m_lines.size())
        settleOffer(true);
    if (!pending()) {
        m_userTurn = true;
        return false;
    }
    if (m_installerUnanswered)
        m_ui.abortRun(3);
    const ControlLine& line = m_lines[m_next++];
    try {
        perform(line);
    } catch (const std::exception& e) {
        // A handler's own failure: name it where the run is read, then let it go on.
        write("error line " + std::to_string(line.number) + " " + transcriptQuote(line.source) + ": " +
              e.what());
        throw;
    }
    return true;
}

std::string Automation::scriptsStillRunning(bool machineWide) {
    if (!m_shell)
        return {};
    const auto left = m_shell->waitForScripts(
        m_scriptWait, [this] { m_ui.doEvents(); }, machineWide);
    if (left.empty())
        return {};
    // A program (an installer, a suite) is no script: the line says which kind it waited for.
    const bool scriptsOnly = std::all_of(left.begin(), left.end(), [](const std::string& file) {
        const std::string name = vbLCase(file);
        return name.ends_with(".bat") || name.ends_with(".cmd");
    });
    std::string text = std::string(scriptsOnly ? "scripts" : "programs") + " still running after " +
                       std::to_string(m_scriptWait.count() / 1000) + " seconds:";
    for (const std::string& file : left) // two appends: gcc 12 warns wrongly of " " + string
        text.append(" ").append(transcriptQuote(file));
    return text;
}

void Automation::finish(int status) {
    end(status, true);
}

void Automation::end(int status, bool endRun) {
    if (m_finished)
        return;
    m_finished = true;
    const int asked = status;
    // A headless run that reached its end waits for its scripts, as a user for the consoles.
    if (endRun && status == 0 && !m_ui.hasUser()) {
        if (const std::string running = scriptsStillRunning(false); !running.empty()) {
            write("error " + running);
            std::fprintf(stderr, "%s\n", utf8FromCp1252(running).c_str());
            status = 5;
        }
    } else if (m_shell) {
        m_shell->collectEnded();
    }
    if (status == 0 && m_installerUnanswered)
        status = 3;
    write(status == 0 ? "end" : "exit " + std::to_string(status));
    // Lines offered to a program that ended without taking them go with this run.
    if (!m_offer.empty() && !(m_offerTaker && Shell::programRunning(*m_offerTaker)))
        settleOffer(false);
    if (endRun && status != asked)
        m_ui.abortRun(status);
}

void Automation::fail(const ControlLine& line, const std::string& message) {
    std::string text =
        "error line " + std::to_string(line.number) + " " + transcriptQuote(line.source) + ": " + message;
    write(text);
    std::fprintf(stderr, "%s\n", utf8FromCp1252(text).c_str());
    m_ui.abortRun(4);
}

// The control a line names: on its form, else on the active form, else (anyForm) on any
// loaded form.
Control& Automation::target(const ControlLine& line, bool anyForm) {
    if (!line.form.empty()) {
        Form* f = m_ui.findForm(line.form);
        if (!f)
            fail(line, "unknown form " + line.form);
        if (Control* c = f->find(line.control, line.index))
            return *c;
        fail(line, "unknown control " + f->name() + "." + line.control);
    }
    Form* active = m_ui.activeForm();
    if (active)
        if (Control* c = active->find(line.control, line.index))
            return *c;
    if (anyForm)
        for (Form* f : m_ui.loadedForms())
            if (Control* c = f->find(line.control, line.index))
                return *c;
    fail(line, "unknown control " + (active ? active->name() + "." : std::string()) + line.control);
}

// Why the user could not use the control now; empty when they could.
std::string Automation::unusable(const Control& c) const {
    if (!c.form().visible() || !c.shownToUser())
        return controlName(c) + " is not visible";
    if (!c.usableByUser())
        return controlName(c) + " is disabled";
    Form* active = m_ui.activeForm();
    if (active && active != &c.form() && m_ui.isShownModal(*active))
        return controlName(c) + " is behind the modal form " + active->name();
    return {};
}

void Automation::perform(const ControlLine& line) {
    using V = ControlLine::Verb;
    auto needUsable = [&](const Control& c) {
        if (const std::string why = unusable(c); !why.empty())
            fail(line, why);
    };
    auto skip = [&](const std::string& why) {
        write("skip line " + std::to_string(line.number) + " " + transcriptQuote(line.source) + ": " + why);
    };
    switch (line.verb) {
    case V::Answer:
        break;
    case V::Click: {
        // A form that is not shown has no control the user could click; a name the shown form
        // does not have is still a mistake of the control file.
        if (line.ifEnabled && !line.form.empty() && !m_ui.findForm(line.form)) {
            skip(line.form + " is not shown");
            break;
        }
        Control& c = target(line, false);
        if (line.ifEnabled)
            if (const std::string why = unusable(c); !why.empty()) {
                skip(why);
                break;
            }
        needUsable(c);
        if (c.canFocus())
            c.setFocus();
        c.click();
        break;
    }
    case V::Type: {
        Control& c = target(line, false);
        needUsable(c);
        if (c.locked())
            fail(line, controlName(c) + " is locked");
        c.setText(line.text);
        break;
    }
    case V::Leave:
        target(line, false).lostFocus();
        break;
    case V::Tab: {
        Control* tabs = nullptr;
        for (Form* f : m_ui.loadedForms()) {
            if (!f->visible())
                continue;
            for (auto& c : f->controls())
                if (c->kind() == ControlKind::TabControl) {
                    tabs = c.get();
                    break;
                }
            if (tabs)
                break;
        }
        if (!tabs)
            fail(line, "no tab control on a shown form");
        if (!tabs->tabCaptions().empty() &&
            static_cast<std::size_t>(line.count) >= tabs->tabCaptions().size())
            fail(line, controlName(*tabs) + " has no tab " + std::to_string(line.count));
        needUsable(*tabs);
        tabs->setFocus(); // as the user's click on a tab
        tabs->setTab(line.count);
        break;
    }
    case V::Key: {
        Form* f = m_ui.activeForm();
        if (!f)
            fail(line, "no active form");
        f->keyPress(line.count);
        break;
    }
    case V::Tick: {
        Control& c = target(line, true);
        if (c.kind() != ControlKind::Timer)
            fail(line, controlName(c) + " is not a timer");
        // The timer's form may close on one of the ticks: the rest do nothing.
        for (int i = 0; i < line.count && c.form().loaded() && !m_ui.ended(); ++i)
            c.tick();
        break;
    }
    case V::Close: {
        Form* f = line.form.empty() ? m_ui.activeForm() : m_ui.findForm(line.form);
        if (!f)
            fail(line, line.form.empty() ? "no active form" : "unknown form " + line.form);
        m_ui.closeForm(*f);
        break;
    }
    case V::Wait:
        if (const std::string running = scriptsStillRunning(true); !running.empty()) {
            write("error line " + std::to_string(line.number) + " " + transcriptQuote(line.source) + ": " +
                  running);
            std::fprintf(stderr, "%s\n", utf8FromCp1252(running).c_str());
            m_ui.abortRun(5);
        }
        break;
    case V::Dump: {
        if (line.form.empty() && line.index < 0)
            if (Form* f = m_ui.findForm(line.control)) {
                for (auto& c : f->controls())
                    write(describeControl(*c));
                break;
            }
        write(describeControl(target(line, true)));
        break;
    }
    }
}

} // namespace korva
