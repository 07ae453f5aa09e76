#pragma once
// The suite's message convention for unexpected failures: errorReportText (VbError.h) with the
// warning icon, and the guard every handler runs its body in.
#include "korva/platform/Ui.h"
#include "korva/platform/VbError.h"
#include "suite/core/Forms.h"
#include "suite/core/Suite.h"

#include <exception>
#include <string>
#include <utility>

namespace korva {

// The module the main window's procedures report their failures under.
inline constexpr const char* kAutoLoadModule = "AutoLoad.frm";

inline void reportError(Ui& ui, const std::exception& e, const std::string& procedure,
                        const std::string& module, MsgIcon icon = MsgWarning) {
    ui.msgBox(errorReportText(errorDescription(e), procedure, module), MsgButtons::OK, icon);
}

// How a guarded handler ends: with the default pointer, unless it runs inside another's busy
// spell that restores it (Busy::Keep); a failure is reported with the icon of its form's
// convention.
enum class Busy { Reset, Keep };
struct Guard {
    Busy busy = Busy::Reset;
    MsgIcon icon = MsgWarning;
};

// Every event handler that can fail runs its body in one of the guards below; one that only sets
// flags, controls' states or the pointer, or hands on to a guarded handler, needs none. A failure
// is reported as procedure of module, and the busy pointer is cleared whichever way the body ends.
template <class Body>
void guarded(Suite& s, const std::string& procedure, const char* module, Guard guard, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        reportError(s.ui, e, procedure, module, guard.icon);
    }
    if (guard.busy == Busy::Reset)
        s.ui.setBusy(false);
}

template <class Body> void guarded(Suite& s, const std::string& procedure, const char* module, Body&& body) {
    guarded(s, procedure, module, Guard{}, std::forward<Body>(body));
}

// Runs the body of a button that works with the busy pointer, as guarded; once a restart is
// asked for, the button ends the suite instead (unloadForRestart).
template <class Body> void guardedWork(Suite& s, const char* procedure, const char* module, Body&& body) {
    guarded(s, procedure, module, [&] {
        if (unloadForRestart(s))
            return;
        s.ui.setBusy(true);
        body();
    });
}

// Runs a check's body: a failure is reported as procedure of module unless silent, and makes
// the check false.
template <class Body>
bool guardedCheck(Suite& s, bool silent, const char* procedure, const char* module, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        if (!silent)
            reportError(s.ui, e, procedure, module);
        return false;
    }
}

} // namespace korva
