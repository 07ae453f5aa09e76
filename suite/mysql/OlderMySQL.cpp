// "Remove 5.0": confirms MySQL Server 5.0, warns about MySQL 4.0.21, starts the 5.0.27 setup
// program through which the user uninstalls 5.0.
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/Utility.h"

#include <exception>

namespace korva {

void cmdRemoveMySQL5027_Click(Suite& s) {
    try {
        Form& f = s.forms().AutoLoad();
        auto& label = f.ctl("lblMySQL50Installed_Msg");
        const std::string release = gKORVARelease, mysql = gMySQLVersion;
        if (!CheckIfMySQLInstalled(s, "MySQL Server 5.0", true)) {
            s.ui.msgBox("MySQL Server 5.0 not found. 'Remove' aborted. ", MsgButtons::OK, MsgIcon::Critical);
            label.setCaption("- MySQL 5.0 is not installed on your machine. There's no need to remove it.");
            s.ui.setBusy(false);
            return;
        }
        label.setCaption(
            "- MySQL 5.0 was detected on your machine. To remove it, click 'Remove 5.0' button.");
        if (CheckIfMySQLInstalled(s, "MySQL Server and Clients 4.0.21", true)) {
            const auto answer = s.ui.msgBox(
                "Warning: MySQL 4.0.21 was detected on your machine. This may interfere with MySQL " + mysql +
                    ". It's recommended to remove it before installing MySQL " + mysql +
                    ".\r\nRefer to the file 'RemoveSQL4AndEarlier.pdf' to remove it. Do you want to open the "
                    "file?",
                MsgButtons::YesNo, MsgWarning);
            if (answer == MsgResult::Yes)
                f.ctl("cmdOpenRemoveMySQL4pdf").click();
            else
                s.ui.msgBox(
                    "Warning: MySQL 4 was detected on your machine.  This which may interfere with MySQL " +
                        mysql + ". Installing MySQL " + mysql +
                        " will result in multiple versions of MySQL on your machine.\r\nTELMA does not "
                        "support multiple versions of MySQL running on a single machine for " +
                        release + ".\r\nMySQL " + mysql + " installation terminated.",
                    MsgButtons::OK, MsgIcon::Critical);
        }
        const std::string folder = s.gHomeDir + "\\MySQL5132";
        if (!FindAFile(s, folder, "SetupMySQL5027.exe", true)) {
            s.ui.msgBox(
                "Error: MySQL 5 install/Remove program '" + folder +
                    "\\SetupMySQL5027.exe' not found. Error in cmdRemoveMySQL5027_Click of module AutoLoad",
                MsgButtons::OK, MsgIcon::Critical);
            s.ui.setBusy(false);
            return;
        }
        s.ui.doEvents();
        if (startThroughLibrary(s, "\"" + folder + "\\SetupMySQL5027.exe\"", "") != 0)
            s.ui.msgBox("Error: failed to start SetupMySQL5027.exe. Error occurred in "
                        "cmdRemoveMySQL5027_Click of module "
                        "AutoLoad",
                        MsgButtons::OK, MsgIcon::Critical);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "cmdRemoveMySQL5027_Click", "AutoLoad");
    }
    s.ui.setBusy(false);
}

} // namespace korva
