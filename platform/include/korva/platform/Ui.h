#pragma once
// The user-interface service: message boxes, forms, pending events, the mouse pointer.
// Back ends: Qt windows, headless (KORVA_UI=headless), ScriptedUi (tests); automation
// (KORVA_CONTROL / KORVA_TRANSCRIPT) wraps either of the first two.
#include <string>

namespace korva {

class Form;
class Clock;

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Warning (VB's vbExclamation) is the unexpected-failure report.
inline constexpr MsgIcon MsgWarning = MsgIcon::Exclamation;

struct MsgBoxRequest {
    std::string text;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    std::string title;     // empty: the application's title
    int defaultButton = 1; // 1..3
};

// A run that ends early (an unanswered box, a control line that cannot run, scripts that did
// not end in time) throws this from the Ui's calls: it unwinds to the program's main, which
// returns status (see untilRunEnds). No std::exception, so the handlers' guards let it pass; a
// catch-all that swallows failures must let it go on.
struct RunEnd {
    int status;
};

// A program's body, run to its end: its own result, or the status of a run that ended early.
template <class Body> int untilRunEnds(Body&& body) {
    try {
        return body();
    } catch (const RunEnd& end) {
        return end.status;
    }
}

class Ui {
public:
    virtual ~Ui() = default;

    virtual MsgResult msgBox(const MsgBoxRequest& request) = 0;
    MsgResult msgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                     MsgIcon icon = MsgIcon::None, const std::string& title = {}) {
        return msgBox(MsgBoxRequest{text, buttons, icon, title, 1});
    }

    // Load (once) and show. Modal: returns when the form has been unloaded.
    virtual void showForm(Form& form, bool modal) = 0;
    // Loads without showing (VB's Load statement).
    virtual void loadForm(Form& form) = 0;
    virtual void unloadForm(Form& form) = 0;
    // The title-bar close: QueryUnload may cancel, else the form unloads.
    virtual void closeForm(Form& form);
    virtual void bringToFront(Form& form) = 0;
    // DoEvents: let pending window events (timers, clicks) run.
    virtual void doEvents() = 0;
    // Screen.MousePointer: hourglass or default.
    virtual void setBusy(bool busy) = 0;
    // End: close every form; run() returns.
    virtual void endProgram() = 0;
    // The event loop: runs until the program ends or no form is shown. Returns the exit status.
    virtual int run() = 0;

    // App.Title, the default title of message boxes.
    virtual void setAppTitle(const std::string& title) = 0;
};

} // namespace korva
