#pragma once
// What every Ui back end shares: the loaded forms and their order, load/show/unload
// bookkeeping, modal loops, the busy pointer, the app title, and the hooks through which the
// automation answers boxes, watches the run and acts when the program waits for the user.
// Back ends (Qt, headless, ScriptedUi) implement the protected virtuals below.
#include "korva/platform/Form.h"
#include "korva/platform/Ui.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class RunningScript;

// Attached to a BasicUi by the automation. Every call comes from the Ui's thread.
class UiHooks {
public:
    virtual ~UiHooks() = default;
    // Before a box is presented: the answer, or nullopt to let the back end ask the user.
    // May end the process (an unanswered box). request.title is already filled in.
    virtual std::optional<MsgResult> answerBox(const MsgBoxRequest& request) = 0;
    // After every box, however it was answered.
    virtual void boxShown(const MsgBoxRequest& request, MsgResult answer) = 0;
    virtual void formShown(Form& form) = 0;
    // Not called for abandoned forms: those endProgram closes (VB's End runs no events) or
    // that are destroyed while loaded.
    virtual void formUnloaded(Form& form) = 0;
    // The program waits for the user: run the next control lines. True when a line ran.
    virtual bool idle() = 0;
    // True while lines remain to be run (a back end keeps calling idle()).
    virtual bool pending() const = 0;
    // The run ends with this exit status (written to the transcript once).
    virtual void finish(int status) = 0;
};

class BasicUi : public Ui {
public:
    BasicUi();
    ~BasicUi() override;

    MsgResult msgBox(const MsgBoxRequest& request) final;
    using Ui::msgBox;
    // Tracks the form, loads it if needed, makes it visible and on top; modal: pushes it on
    // the modal stack and returns from runModalLoop once it is unloaded. Does nothing once
    // the program has ended.
    void showForm(Form& form, bool modal) final;
    void loadForm(Form& form) final;
    void unloadForm(Form& form) final;
    void bringToFront(Form& form) final;
    void doEvents() final;
    void setBusy(bool busy) final;
    // Closes every form without running its events (VB's End) and makes run() return.
    void endProgram() final;
    // Runs the back end's main loop unless the program has already ended, then lets the
    // hooks finish the run; returns 0.
    int run() final;
    void setAppTitle(const std::string& title) final { m_appTitle = title; }

    const std::string& appTitle() const { return m_appTitle; }
    bool busy() const { return m_busy; }
    bool ended() const { return m_ended; }

    // Loaded forms in load order; the active form (top of the modal stack, else the visible
    // form shown or brought to front last); a loaded form by name, ignoring case.
    const std::vector<Form*>& loadedForms() const { return m_loaded; }
    Form* activeForm() const;
    Form* findForm(const std::string& name) const;
    bool isShownModal(const Form& form) const;

    // A back end with a user at the screen (Qt) lets the user go on once the control lines
    // are used up; one without (headless) ends the run there.
    virtual bool hasUser() const = 0;
    // A script's start: a back end with windows shows its console; headless, the console
    // file is all there is.
    virtual void openConsole(const std::shared_ptr<RunningScript>& /*script*/) {}

    void attach(std::unique_ptr<UiHooks> hooks) { m_hooks = std::move(hooks); }
    UiHooks* hooks() const { return m_hooks.get(); }

    // Ends the run with status: the hooks write their last transcript line, the forms close
    // (as endProgram), and RunEnd unwinds to the program's main.
    [[noreturn]] void abortRun(int status);

protected:
    // The back end's contracts. None of them is called while another one runs, except that
    // runModalLoop / runMainLoop run handlers, which may call anything again (nesting).

    // Shows the box and returns the user's answer. Called only when the hooks (if any)
    // left the box to the user. request.title is filled in (empty means app title).
    virtual MsgResult presentMsgBox(const MsgBoxRequest& request) = 0;
    // Runs events until form is no longer loaded or ended() is true; call idle() whenever
    // waiting for the user. form is visible and isShownModal(form) is true on entry.
    virtual void runModalLoop(Form& form) = 0;
    // Runs events until no loaded form is visible or ended() is true; call idle() whenever
    // waiting for the user.
    virtual void runMainLoop() = 0;
    // DoEvents: handle what is pending now and return; idle() does nothing meanwhile.
    virtual void processPendingEvents() = 0;
    // The form became visible (create/show its window; modal if isShownModal) or hidden.
    virtual void formShown(Form& /*form*/) {}
    virtual void formHidden(Form& /*form*/) {}
    // The form is no longer loaded (destroy its window). Also for forms endProgram closes.
    virtual void formUnloaded(Form& /*form*/) {}
    virtual void formBroughtToFront(Form& /*form*/) {}
    virtual void busyChanged(bool /*busy*/) {}
    // endProgram has closed every form: leave the event loops.
    virtual void programEnded() {}

    // The automation's turn: call when the program waits for the user and no handler of
    // ours is running (not inside a box or doEvents: then it returns false at once).
    // True when a control line ran; call again while wantsIdle() is true.
    bool idle();
    bool wantsIdle() const;

    // Runs a handler of the back end's (an event a window raised, the automation's turn),
    // counted in handlersRunning() also when it throws. A run ended inside it does not unwind
    // the back end's own frames: it goes on from the Ui call that entered the back end.
    void runHandler(const std::function<void()>& handler);
    int handlersRunning() const { return m_running; }

private:
    void track(Form& form);
    void untrack(Form& form);
    void raise(Form& form);
    void formChanged(Form& form, Property p);
    // Once the run has ended early, every Ui call goes on unwinding it.
    void resumeEnd() const;

    struct Tracked {
        Form* form;
        int observer;
    };
    std::vector<Tracked> m_tracked;
    std::vector<Form*> m_loaded, m_zorder, m_modal;
    std::unique_ptr<UiHooks> m_hooks;
    std::string m_appTitle;
    bool m_busy = false, m_ended = false;
    int m_noIdle = 0;
    int m_running = 0;
    std::optional<int> m_endStatus;
};

// Transcript words: "question", "YesNo", "Yes"; quoting with \" and CR LF as \r\n.
const char* iconWord(MsgIcon icon);
const char* buttonsWord(MsgButtons buttons);
const char* resultWord(MsgResult result);
// The answer a word names, ignoring case ("yes"), as resultWord writes it.
std::optional<MsgResult> resultNamed(std::string_view word);
std::vector<MsgResult> buttonsOf(MsgButtons buttons);
std::string transcriptQuote(const std::string& cp1252);
// question YesNo "title" "text"
std::string describeBox(const MsgBoxRequest& request);

} // namespace korva
