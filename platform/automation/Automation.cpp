#include "korva/platform/Automation.h"

#include "korva/platform/Files.h"
#include "korva/platform/Form.h"
#include "korva/platform/Shell.h"
#include "korva/platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {

namespace {

// First line of a file of unused lines handed to a started program, which removes it.
constexpr std::string_view kContinued = "# continued by a started program";
constexpr std::string_view kControlVariable = "KORVA_CONTROL";

// An editor's UTF-8 byte-order mark is no part of the first line.
std::string withoutByteOrderMark(std::string text) {
    return startsWith(text, "\xEF\xBB\xBF") ? text.substr(3) : text;
}

std::string stripQuotes(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

// A host program that runs the automation itself: it holds the name of the control variable.
// Other programs (tools, simulated installers) leave the lines to the starter.
bool runsAutomation(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0)
        return false;
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return startsWith(bytes, "\177ELF") && bytes.find(kControlVariable) != std::string::npos;
}

std::string controlName(const Control& c) {
    return c.form().name() + "." + c.fullName();
}

} // namespace

Automation::Automation(BasicUi& ui, std::vector<ControlLine> lines, std::filesystem::path transcript)
    : m_ui(ui), m_lines(std::move(lines)), m_transcript(std::move(transcript)) {
    takeAnswers();
}

Automation::~Automation() {
    if (m_shell)
        m_shell->setObserver(nullptr);
    finish(0);
}

std::unique_ptr<Automation> Automation::fromEnvironment(BasicUi& ui) {
    const char* control = std::getenv(std::string(kControlVariable).c_str());
    const char* transcript = std::getenv("KORVA_TRANSCRIPT");
    if ((!control || !*control) && (!transcript || !*transcript))
        return nullptr;
    std::vector<ControlLine> lines;
    std::filesystem::path transcriptPath = transcript ? transcript : "";
    // A started program runs in another folder: it must append to this same file.
    if (!transcriptPath.empty() && transcriptPath.is_relative()) {
        std::error_code ec;
        if (auto absolute = std::filesystem::absolute(transcriptPath, ec); !ec) {
            transcriptPath = absolute;
            ::setenv("KORVA_TRANSCRIPT", transcriptPath.c_str(), 1);
        }
    }
    if (control && *control) {
        std::ifstream in(control, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        if (!in.is_open()) {
            why = std::string("cannot read the control file ") + control;
        } else {
            try {
                lines = parseControlFile(cp1252FromUtf8(withoutByteOrderMark(text.str())));
            } catch (const ControlFileError& e) {
                why = std::string(control) + ": " + e.what();
            }
        }
        if (!why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            Automation failed(ui, {}, transcriptPath);
            failed.write("error " + cp1252FromUtf8(why));
            failed.finish(2);
            std::exit(2);
        }
        if (startsWith(text.str(), kContinued)) {
            std::error_code ec;
            std::filesystem::remove(control, ec);
        }
    }
    auto automation = std::make_unique<Automation>(ui, std::move(lines), transcriptPath);
    if (control && *control) {
        auto file =
            std::filesystem::temp_directory_path() / ("korva-control-" + std::to_string(::getpid()) + ".txt");
        automation->keepContinuation(file);
        ::setenv(std::string(kControlVariable).c_str(), file.c_str(), 1);
    }
    return automation;
}

void Automation::watchShell(Shell& shell, const FileSystem& files) {
    m_shell = &shell;
    m_files = &files;
    shell.setObserver([this](const std::string& file, const std::string& parameters, int code) {
        started(file, parameters, code);
    });
}

void Automation::keepContinuation(std::filesystem::path file) {
    m_continuation = std::move(file);
    saveContinuation();
}

void Automation::saveContinuation() {
    if (m_continuation.empty() || m_handedOff)
        return;
    std::string text = std::string(kContinued) + "\n";
    for (auto& r : m_rules)
        text += r.source + "\n";
    for (std::size_t i = m_next; i < m_lines.size(); ++i)
        text += m_lines[i].source + "\n";
    // Replaced atomically: a starting program never reads half a file.
    auto tmp = m_continuation;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << utf8FromCp1252(text);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, m_continuation, ec);
}

void Automation::write(const std::string& line) {
    if (m_transcript.empty())
        return;
    std::string bytes = utf8FromCp1252(line) + "\n";
    // Opened for each line: a started program appends to the same file meanwhile.
    int fd = ::open(m_transcript.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "cannot write the transcript %s\n", m_transcript.c_str());
        return;
    }
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    (void)n;
    ::close(fd);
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
    std::vector<MsgResult> buttons = buttonsOf(request.buttons);
    for (auto r = m_rules.rbegin(); r != m_rules.rend(); ++r)
        if (request.text.find(r->text) != std::string::npos &&
            std::find(buttons.begin(), buttons.end(), r->button) != buttons.end())
            return r->button;
    if (buttons.size() == 1)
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
    std::string name = stripQuotes(file);
    write("start " + transcriptQuote(name) + " " + transcriptQuote(parameters) + " -> " +
          std::to_string(code > 32 ? 0 : code));
    if (code <= 32 || m_handedOff || m_continuation.empty() || !m_files)
        return;
    try {
        // The continuation file already holds the lines after the one running now: the child
        // continues with them, this program with none.
        if (runsAutomation(m_files->hostPath(name))) {
            m_handedOff = true;
            m_next = m_lines.size();
            // The child removes the file as it reads it: later starts get no lines.
            ::unsetenv(std::string(kControlVariable).c_str());
        }
    } catch (const std::exception&) {
    }
}

bool Automation::pending() const {
    return !m_handedOff && m_next < m_lines.size();
}

void Automation::takeAnswers() {
    bool any = false;
    while (m_next < m_lines.size() && m_lines[m_next].verb == ControlLine::Verb::Answer) {
        m_rules.push_back(m_lines[m_next++]);
        any = true;
    }
    if (any)
        saveContinuation();
}

bool Automation::idle() {
    takeAnswers();
    if (!pending()) {
        m_userTurn = true;
        return false;
    }
    const ControlLine& line = m_lines[m_next++];
    saveContinuation();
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

void Automation::finish(int status) {
    if (m_finished)
        return;
    m_finished = true;
    write(status == 0 ? "end" : "exit " + std::to_string(status));
    if (!m_continuation.empty() && !m_handedOff) {
        std::error_code ec;
        std::filesystem::remove(m_continuation, ec);
    }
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

void Automation::perform(const ControlLine& line) {
    using V = ControlLine::Verb;
    auto needUsable = [&](const Control& c) {
        if (!c.form().visible() || !c.shownToUser())
            fail(line, controlName(c) + " is not visible");
        if (!c.usableByUser())
            fail(line, controlName(c) + " is disabled");
        Form* active = m_ui.activeForm();
        if (active && active != &c.form() && m_ui.isShownModal(*active))
            fail(line, controlName(c) + " is behind the modal form " + active->name());
    };
    switch (line.verb) {
    case V::Answer:
        break;
    case V::Click: {
        Control& c = target(line, false);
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
