#include "tools/shared/boxanswers/BoxAnswers.h"

#include "korva/platform/Automation.h"
#include "korva/platform/HeadlessUi.h"
#include "korva/platform/Text.h"
#include "korva/platform/UiFactory.h"
#include "korva/platform/WindowedUi.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korva {

namespace {

// The leading answer lines of a control text (UTF-8).
std::vector<BoxRule> leadingAnswers(const std::string& text) {
    std::vector<BoxRule> rules;
    try {
        for (const ControlLine& line : parseControlFile(cp1252FromUtf8(text))) {
            if (line.verb != ControlLine::Verb::Answer)
                break;
            rules.push_back(line);
        }
    } catch (const ControlFileError&) {
        // The program that owns the run reports its control file; this one only answers boxes.
    }
    return rules;
}

} // namespace

std::vector<BoxRule> readBoxRules(const std::filesystem::path& controlFile) {
    std::ifstream in(controlFile, std::ios::binary);
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    return leadingAnswers(text.str());
}

std::vector<BoxRule> runBoxRules() {
    if (const char* answers = std::getenv("KORVA_ANSWERS"); answers && *answers)
        return leadingAnswers(answers);
    for (const char* variable : {"KORVA_CONTINUE", "KORVA_CONTROL"})
        if (const char* file = std::getenv(variable); file && *file)
            return readBoxRules(file);
    return {};
}

BoxAnswers::BoxAnswers(BasicUi& ui, std::vector<BoxRule> rules, std::filesystem::path transcript)
    : m_ui(ui), m_rules(std::move(rules)), m_transcript(std::move(transcript)) {}

std::optional<MsgResult> BoxAnswers::answerBox(const MsgBoxRequest& request) {
    if (auto answer = answerByRules(request, m_rules))
        return answer;
    if (buttonsOf(request.buttons).size() == 1 && !m_ui.hasUser())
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
    if (!m_transcript.empty())
        appendTranscriptLine(m_transcript, line);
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
