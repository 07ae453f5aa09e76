#include "suite/core/Forms.h"
#include "suite/mysql/MySQLSetup.h"

namespace korva {

void wireMySQLTab(Suite& s, Form& autoLoad) {
    Form& f = autoLoad;
    f.ctl("cmdExecuteInstallMySQL").onClick = [&s] { cmdExecuteInstallMySQL_Click(s); };
    f.ctl("cmdConfigureStartMySQL").onClick = [&s] { cmdConfigureStartMySQL_Click(s); };
    f.ctl("cmdTestMySQL").onClick = [&s] { cmdTestMySQL_Click(s); };
    f.ctl("cmdTuneMySQL").onClick = [&s] { cmdTuneMySQL_Click(s); };
    f.ctl("cmdBrowse").onClick = [&s] { s.ui.showForm(s.forms().frmSelectDirectory(), false); };
    f.ctl("cmdBrowseDataDirectory").onClick = [&s] { cmdBrowseDataDirectory_Click(s); };
    f.ctl("cmdBrowsKORVAAppDir").onClick = [&s] {
        s.ui.showForm(s.forms().frmSelectKORVADirectory(), false);
    };
    f.ctl("cmdYesMySQLData").onClick = [&s] { s.gResetMySQLData = true; };
    f.ctl("cmdNoMySQLData").onClick = [&s] { s.gResetMySQLData = false; };
    f.ctl("txtMySQLDataDir").onChange = [&s] { s.ui.setBusy(false); };
    f.ctl("txtMySQLDataDir").onLostFocus = [&s] { txtMySQLDataDir_LostFocus(s); };
    f.ctl("txtPortNumber").onLostFocus = [&s] { txtPortNumber_LostFocus(s); };
}

} // namespace korva
