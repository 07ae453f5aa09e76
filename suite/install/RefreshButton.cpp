// The "Refresh" button: the checks again, then a KORVA configuration still pending.
#include "korva/platform/Shell.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/DefaultDatabase.h"
#include "suite/detect/Detection.h"
#include "suite/detect/KORVASearch.h"
#include "suite/install/Installers.h"

#include <chrono>
#include <exception>

namespace korva {

void cmdFresh_Click(Suite& s) {
    Form& f = s.forms().AutoLoad();
    guarded(s, "cmdFresh_Click", kAutoLoadModule, [&] {
        s.ui.setBusy(true);
        f.ctl("cmdFresh").setEnabled(false);

        bool mySQL51 = false;
        RefreshKORVASystemInfo(s, mySQL51, false, true);
        CheckUpdateKORVA(s, true);
        s.gKORVADBExtraction.clear();
        const bool database = SearchKORVADB(s, true);

        const bool known = KORVAFolderKnown(s);
        if (known && !CheckUpdateMasterConfigFile(s))
            s.ui.msgBox("Unable to check/update KORVAConfiguration.txt.", MsgButtons::OK,
                        MsgIcon::Information);

        if (s.bKORVAConfigPending && known) {
            // The configuration alters the default database: the extraction just started must
            // have ended and left the tables, or the configuration would run on none. Other
            // scripts the suite started may go on.
            const std::string& extraction = s.gKORVADBExtraction;
            if (!database && extraction.empty()) {
                s.ui.msgBox("KORVA configuration was not done, because the KORVA default database '" +
                                std::string(gKORVADefaultDB) + "' is not installed.",
                            MsgButtons::OK, MsgIcon::Information);
            } else if ((database || (s.machine.shell().waitForScript(
                                         extraction, std::chrono::seconds(s.settings.scriptWaitSeconds),
                                         [&s] { s.ui.doEvents(); }) &&
                                     FindDBFiles(s))) &&
                       ConfigureKORVA(s, true)) {
                s.bKORVAConfigPending = false;
            } else {
                s.ui.msgBox("KORVA configuration was not done successfully. Please try again. If the problem "
                            "persists, please report the error(s) to " +
                                s.settings.supportEmail + ".",
                            MsgButtons::OK, MsgIcon::Information);
            }
        }

        f.ctl("cmdFresh").setEnabled(true);
    });
}

} // namespace korva
