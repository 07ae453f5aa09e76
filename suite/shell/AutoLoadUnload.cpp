// The main window's end: clean-up script, optional self-restart on the MySQL tab, "Exit Suite".
#include "clsKORVALib.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/install/Installers.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/Utility.h"
#include "suite/shell/AutoLoad.h"
#include "suite/shell/Main.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

bool CleanUp(Suite& s) {
    try {
        if (!CreateSelectedTextFile(s, "x_cleanup.bat"))
            return false;
        const std::string& dir = s.status.strMySQLDirectory;
        if (dir.empty() || dir == kUnknown)
            return false;
        const auto started = startThroughLibrary(s, "\"" + dir + "\\x_cleanup.bat\"", "");
        s.ui.doEvents();
        return started == 0;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "CleanUp", kAutoLoadModule);
        return false;
    }
}

void AutoLoad_Unload(Suite& s) {
    // Ending closes every form, this one included; that second unload must not run again.
    if (s.bAutoLoadEnding)
        return;
    s.bAutoLoadEnding = true;
    guarded(s, "Form_Unload", kAutoLoadModule, [&] {
        CleanUp(s);
        if (s.gRestartCode == 1 || s.gRestartCode == 2) {
            s.ui.msgBox("The Suite program needs to restart itself in order to update Windows registry "
                        "information.\r\n"
                        "The restarted Suite may be minimized and placed in the 'Task bar', or \r\n"
                        "may be hidden behind the screen(s) of other running application(s). \r\n"
                        "Please be patient and look for the restarted Suite screen.",
                        MsgButtons::OK, MsgIcon::Information);
            auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
            s.ui.doEvents();
            const bool started =
                lib->RunBatchOnDosShell("\"" + s.gHomeDir + "\\Support_Files\\suiterun.exe\"", Variant("3"));
            s.ui.doEvents();
            if (!started)
                s.ui.msgBox("Error: failed to (re)start KORVA Installation Suite. You can start it by "
                            "double-clicking "
                            "on Setup.exe.",
                            MsgButtons::OK, MsgIcon::Critical);
        }
    });
    // A failure still ends the program.
    Form& f = s.forms().AutoLoad();
    f.ctl("Timer1").setEnabled(false);
    f.ctl("Timer2").setEnabled(false);
    s.ui.endProgram();
}

void cmdClose_Click(Suite& s) {
    guarded(s, "cmdClose_Click", kAutoLoadModule, [&] {
        s.gRestartCode = 0;
        if (s.bKORVAConfigPending &&
            s.ui.msgBox("KORVA application configuration is needed but has not been completed.\r\n"
                        "Click 'Yes' button to configure KORVA application.",
                        MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes) {
            s.ui.doEvents();
            cmdFresh_Click(s);
        }
        s.ui.unloadForm(s.forms().AutoLoad());
    });
}

} // namespace korva
