#include "tools/msiexec/BoxAnswers.h"

#include "korva/platform/Automation.h"
#include "korva/platform/HeadlessUi.h"
#include "korva/platform/Text.h"
#include "korva/platform/UiFactory.h"
#include "korva/platform/WindowedUi.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korva {

std::vector<BoxRule> readBoxRules(const std::filesystem::path& controlFile) {
    std::ifstream in(controlFile, std::ios::binary);
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    std::vector<BoxRule> rules;
    try {
        for (const ControlLine& line : parseControlFile(cp1252FromUtf8(text.str()))) {
            if (line.verb != ControlLine::Verb::Answer)
                break;
            rules.push_back({line.text, line.button});
        }
    } catch (const ControlFileError&) {
        // The program that owns the run reports its control file; this one only answers boxes.
    }
    return rules;
}

std::vector<BoxRule> runBoxRules() {
    for (const char* variable : {"KORVA_CONTINUE", "KORVA_CONTROL"})
        if (const char* file = std::getenv(variable); file && *file)
            return readBoxRules(file);
    return {};
}

BoxAnswers::BoxAnswers(BasicUi& ui, std::vector<BoxRule> rules, std::filesystem::path transcript)
    : m_ui(ui), m_rules(std::move(rules)), m_transcript(std::move(transcript)) {}

std::optional<MsgResult> BoxAnswers::answerBox(const MsgBoxRequest& request) {
    const std::vector<MsgResult> buttons = buttonsOf(request.buttons);
    for (auto r = m_rules.rbegin(); r != m_rules.rend(); ++r)
        if (request.text.find(r->fragment) != std::string::npos &&
            std::find(buttons.begin(), buttons.end(), r->button) != buttons.end())
            return r->button;
    if (buttons.size() == 1 && !m_ui.hasUser())
        return MsgResult::OK;
    if (!m_ui.hasUser()) {
        const std::string box = describeBox(request);
        write("box " + box + " -> unanswered");
        std::fprintf(stderr, "no answer for the message box %s\n", utf8FromCp1252(box).c_str());
        m_ui.abortRun(3);
    }
    return std::nullopt;
}

void BoxAnswers::boxShown(const MsgBoxRequest& request, MsgResult answer) {
    write("box " + describeBox(request) + " -> " + resultWord(answer));
}

void BoxAnswers::write(const std::string& line) const {
    if (m_transcript.empty())
        return;
    const std::string bytes = utf8FromCp1252(line) + "\n";
    // One append per line: the program that started this one writes to the same file.
    const int fd = ::open(m_transcript.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    (void)n;
    ::close(fd);
}

std::unique_ptr<BasicUi> createInstallerUi(int& argc, char** argv, const std::string& title,
                                           std::vector<BoxRule> rules) {
    std::unique_ptr<BasicUi> ui;
    if (chooseUi() == UiKind::Qt)
        ui = createWindowedUi(argc, argv);
    if (!ui)
        ui = std::make_unique<HeadlessUi>();
    const char* transcript = std::getenv("KORVA_TRANSCRIPT");
    if (!rules.empty() || (transcript && *transcript))
        ui->attach(std::make_unique<BoxAnswers>(*ui, std::move(rules), transcript ? transcript : ""));
    ui->setAppTitle(title);
    return ui;
}

} // namespace korva
