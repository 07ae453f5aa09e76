#include "korva/platform/BasicUi.h"

#include "korva/platform/Lookup.h"
#include "korva/platform/ScopedCount.h"
#include "korva/platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace korva {

BasicUi::BasicUi() = default;

BasicUi::~BasicUi() {
    for (auto& t : m_tracked)
        t.form->removeObserver(t.observer);
}

void BasicUi::resumeEnd() const {
    if (m_endStatus)
        throw RunEnd{*m_endStatus};
}

MsgResult BasicUi::msgBox(const MsgBoxRequest& request) {
    resumeEnd();
    MsgBoxRequest r = request;
    if (r.title.empty())
        r.title = m_appTitle;
    const ScopedCount noIdle(m_noIdle);
    std::optional<MsgResult> answer;
    if (m_hooks)
        answer = m_hooks->answerBox(r);
    if (!answer) {
        answer = presentMsgBox(r);
        resumeEnd();
    }
    if (m_hooks)
        m_hooks->boxShown(r, *answer);
    return *answer;
}

void BasicUi::track(Form& form) {
    for (auto& t : m_tracked)
        if (t.form == &form)
            return;
    int id = form.addObserver([this, &form](Control* c, Property p) {
        if (!c)
            formChanged(form, p);
    });
    m_tracked.push_back({&form, id});
    m_loaded.push_back(&form);
}

void BasicUi::untrack(Form& form) {
    auto it =
        std::find_if(m_tracked.begin(), m_tracked.end(), [&](const Tracked& t) { return t.form == &form; });
    if (it == m_tracked.end())
        return;
    form.removeObserver(it->observer);
    m_tracked.erase(it);
    std::erase(m_loaded, &form);
    std::erase(m_zorder, &form);
}

void BasicUi::formChanged(Form& form, Property p) {
    if (p == Property::Visible) {
        if (form.visible()) {
            formShown(form);
            if (m_hooks)
                m_hooks->formShown(form);
        } else {
            formHidden(form);
        }
    } else if (p == Property::Loaded && !form.loaded()) {
        untrack(form);
        formUnloaded(form);
        if (m_hooks && !form.abandoned())
            m_hooks->formUnloaded(form);
    }
}

void BasicUi::raise(Form& form) {
    std::erase(m_zorder, &form);
    m_zorder.push_back(&form);
}

void BasicUi::loadForm(Form& form) {
    if (m_ended)
        return;
    track(form);
    form.load();
}

void BasicUi::showForm(Form& form, bool modal) {
    resumeEnd();
    if (m_ended)
        return;
    loadForm(form);
    // The load may have unloaded the form again or ended the program.
    if (!form.loaded() || m_ended)
        return;
    raise(form);
    if (form.visible() && !modal) {
        formBroughtToFront(form);
        return;
    }
    if (!modal) {
        form.setVisible(true);
        return;
    }
    m_modal.push_back(&form);
    struct Pop {
        std::vector<Form*>& stack;
        Form* form;
        ~Pop() { std::erase(stack, form); } // endProgram may have emptied the stack already
    } pop{m_modal, &form};
    if (form.visible())
        formBroughtToFront(form);
    else
        form.setVisible(true);
    if (form.loaded() && !m_ended)
        runModalLoop(form);
    resumeEnd();
}

void BasicUi::unloadForm(Form& form) {
    form.unload();
}

void BasicUi::bringToFront(Form& form) {
    if (!form.loaded())
        return;
    raise(form);
    formBroughtToFront(form);
}

void BasicUi::doEvents() {
    resumeEnd();
    const ScopedCount noIdle(m_noIdle);
    processPendingEvents();
    resumeEnd();
}

void BasicUi::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    busyChanged(busy);
}

void BasicUi::endProgram() {
    if (m_ended)
        return;
    m_ended = true;
    std::vector<Form*> forms = m_loaded;
    for (Form* f : forms)
        f->abandon();
    m_modal.clear();
    programEnded();
}

int BasicUi::run() {
    if (!m_ended)
        runMainLoop();
    if (m_endStatus)
        return *m_endStatus;
    if (m_hooks)
        m_hooks->finish(0);
    return 0;
}

Form* BasicUi::activeForm() const {
    if (!m_modal.empty())
        return m_modal.back();
    for (auto it = m_zorder.rbegin(); it != m_zorder.rend(); ++it)
        if ((*it)->visible())
            return *it;
    return nullptr;
}

Form* BasicUi::findForm(const std::string& name) const {
    for (Form* f : m_loaded)
        if (equalsIgnoreCase(f->name(), name))
            return f;
    return nullptr;
}

bool BasicUi::isShownModal(const Form& form) const {
    return std::find(m_modal.begin(), m_modal.end(), &form) != m_modal.end();
}

bool BasicUi::idle() {
    if (m_noIdle > 0 || m_ended || !m_hooks)
        return false;
    return m_hooks->idle();
}

bool BasicUi::wantsIdle() const {
    return m_hooks && !m_ended && m_hooks->pending();
}

void BasicUi::runHandler(const std::function<void()>& handler) {
    const ScopedCount running(m_running);
    try {
        handler();
    } catch (const RunEnd& end) {
        m_endStatus = end.status; // the loops end with the program; the Ui call that ran them rethrows
        endProgram();
    }
}

void BasicUi::abortRun(int status) {
    if (m_hooks)
        m_hooks->finish(status);
    m_endStatus = status;
    endProgram();
    throw RunEnd{status};
}

namespace {

constexpr std::pair<MsgIcon, const char*> kIconWords[] = {{MsgIcon::None, "none"},
                                                          {MsgIcon::Critical, "critical"},
                                                          {MsgIcon::Exclamation, "exclamation"},
                                                          {MsgIcon::Information, "information"},
                                                          {MsgIcon::Question, "question"}};
constexpr std::pair<MsgButtons, const char*> kButtonsWords[] = {
    {MsgButtons::OK, "OK"},
    {MsgButtons::OKCancel, "OKCancel"},
    {MsgButtons::AbortRetryIgnore, "AbortRetryIgnore"},
    {MsgButtons::YesNoCancel, "YesNoCancel"},
    {MsgButtons::YesNo, "YesNo"},
    {MsgButtons::RetryCancel, "RetryCancel"}};
constexpr std::pair<MsgResult, const char*> kResultWords[] = {
    {MsgResult::OK, "OK"},       {MsgResult::Cancel, "Cancel"}, {MsgResult::Abort, "Abort"},
    {MsgResult::Retry, "Retry"}, {MsgResult::Ignore, "Ignore"}, {MsgResult::Yes, "Yes"},
    {MsgResult::No, "No"}};

} // namespace

const char* iconWord(MsgIcon icon) {
    return lookup(kIconWords, icon, "none");
}

const char* buttonsWord(MsgButtons buttons) {
    return lookup(kButtonsWords, buttons, "OK");
}

const char* resultWord(MsgResult result) {
    return lookup(kResultWords, result, "OK");
}

std::optional<MsgResult> resultNamed(std::string_view word) {
    for (const auto& [result, name] : kResultWords)
        if (equalsIgnoreCase(word, name))
            return result;
    return std::nullopt;
}

std::vector<MsgResult> buttonsOf(MsgButtons buttons) {
    using R = MsgResult;
    switch (buttons) {
    case MsgButtons::OK:
        return {R::OK};
    case MsgButtons::OKCancel:
        return {R::OK, R::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {R::Abort, R::Retry, R::Ignore};
    case MsgButtons::YesNoCancel:
        return {R::Yes, R::No, R::Cancel};
    case MsgButtons::YesNo:
        return {R::Yes, R::No};
    case MsgButtons::RetryCancel:
        return {R::Retry, R::Cancel};
    }
    return {R::OK};
}

std::string transcriptQuote(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"')
            out += "\\\"";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string describeBox(const MsgBoxRequest& r) {
    return std::string(iconWord(r.icon)) + " " + buttonsWord(r.buttons) + " " + transcriptQuote(r.title) +
           " " + transcriptQuote(r.text);
}

} // namespace korva
