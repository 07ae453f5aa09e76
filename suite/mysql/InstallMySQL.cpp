#include "korva/platform/Text.h"
#include "korva/platform/VbConvert.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/ScriptTexts.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

namespace {

const char* const kInstaller = "mysql-5.1.32-win32.msi";

std::int16_t runInstaller(Suite& s) {
    return startThroughLibrary(s, "\"" + s.gHomeDir + "\\MySQL5132\\" + kInstaller + "\"", "");
}

void installerStartError(Suite& s) {
    s.ui.msgBox(
        "Error: failed to start mysql-5.1.32-win32.msi. Error occurred in cmdExecuteInstallMySQL_Click of "
        "module AutoLoad.frm",
        MsgButtons::OK, MsgIcon::Critical);
}

bool askYes(Suite& s, const std::string& text, int defaultButton = 1) {
    return s.ui.msgBox(MsgBoxRequest{text, MsgButtons::YesNo, MsgIcon::Question, {}, defaultButton}) ==
           MsgResult::Yes;
}

void install(Suite& s) {
    bool refreshed = false;
    RefreshKORVASystemInfo(s, refreshed, false, true);
    if (CheckUpdateMySQL51(s, true) && RunTestMySQL(s, true)) {
        if (!askYes(
                s,
                "MySQL 5.1.32 has been installed successfully. No further install action(s) is(are)needed."
                "\r\n\r\nWhat to do?\r\n1. Click 'No' button to exit 'Setup'. Or\r\n"
                "2. If you intend to remove (uninstall) MySQL 5.1.32, click 'Yes' button to confirm.\r\n"
                "   It may take a moment to start the 'remove' program.\r\n"
                "   Note that the Suite will terminate and you need to restart the Suite after MySQL 5.1.32 "
                "has "
                "been removed.",
                2))
            return;
        if (runInstaller(s) == 0)
            s.gRestartCode = 1;
        else
            installerStartError(s);
        return;
    }

    const auto& st = s.status;
    if (startsWith(st.strMySQL50Version, "5.0") && st.strMySQL50Directory != kUnknown &&
        !st.strMySQL50Directory.empty()) {
        if (askYes(
                s,
                "Note: MySQL 5.0 has been installed on your machine. It is recommended to remove it before "
                "installing MySQL 5.1.32.\r\nWould you like to remove MySQL 5.0 from your machine?")) {
            s.ui.msgBox("Removing MySQL 5.0 will start automatically. The Suite will terminate and restart.",
                        MsgButtons::OK, MsgIcon::Information);
            s.gRestartCode = 1;
            // Called directly: a click on the button does nothing while it is disabled.
            cmdRemoveMySQL5027_Click(s);
            return;
        }
        if (!askYes(
                s,
                "Warning: You have chosen to keep MySQL 5.0 on your machine.\r\n"
                "However, the Suite is unable to install an additional MySQL 5.1.32 on your machine. it is "
                "recommended to do either (1) or (2):\r\n"
                "  (1) Continue and use the Suite to install MySQL 5.1.32. However MySQL 5.0 or 5.1.32 may "
                "not "
                "work after 5.1.32 is installed.\r\n"
                "  (2) Stop the Suite. Consult with your tech support to install MySQL 5.1.32 on your "
                "machine.\r\n"
                "Would you like to install MySQL 5.1.32 as per step (1)? Click 'Yes' button to confirm, 'No' "
                "to terminate MySQL 'Setup'.")) {
            s.gRestartCode = 0;
            return;
        }
    }

    if (!FindAFile(s, s.gHomeDir + "\\MySQL5132", kInstaller, true)) {
        s.ui.msgBox("Error: MySQL install program '" + s.gHomeDir + "\\MySQL5132\\" + kInstaller +
                        "' not found.",
                    MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    s.ui.msgBox(
        "Important: If you are installing MySQL, after the installation is completed, you must do the "
        "following steps:\r\n"
        "  1. Return to the 'Setup MySQL 5.1.32' tab.\r\n"
        "  2. Click the 'Update System' button. Follow the instructions.\r\n"
        "  3. Click the 'Configure' button to complete configuration.",
        MsgButtons::OK, MsgWarning);
    if (runInstaller(s) != 0) {
        installerStartError(s);
        return;
    }
    s.gRestartCode = 1;
    Form& main = s.forms().AutoLoad();
    for (const char* name : {"cmdUpdateSytem", "LabelUpdateSystem", "cmdConfigureStartMySQL"})
        main.ctl(name).setEnabled(true);
}

} // namespace

void cmdExecuteInstallMySQL_Click(Suite& s) {
    guarded(s, "cmdExecuteInstallMySQL_Click", kAutoLoadModule, [&] {
        s.ui.setBusy(true);
        install(s);
    });
}

bool RefuseBadFolder(Suite& s, const std::string& folder) {
    if (!hasForbiddenPathCharacter(folder))
        return false;
    s.ui.msgBox(
        "Error: the directory '" + folder +
            "' contains a character that a folder name cannot hold (\" < > | * ?). Please enter another "
            "directory.",
        MsgButtons::OK, MsgIcon::Critical);
    return true;
}

void cmdBrowseDataDirectory_Click(Suite& s) {
    guarded(s, "cmdBrowseDataDirectory_Click", kAutoLoadModule, [&] {
        if (s.forms().AutoLoad().ctl("txtMySQLDataDir").text() == s.status.strMySQLDataDirectory &&
            !askYes(
                s, "MySQL data directory has been set up correctly, and it is not necessary to change it.\r\n"
                   "Are you sure you want to change it?"))
            return;
        s.ui.showForm(s.forms().frmSelectDataDirectory(), false);
    });
}

void txtMySQLDataDir_LostFocus(Suite& s) {
    guarded(s, "txtMySQLDataDir_LostFocus", kAutoLoadModule, [&] {
        Control& box = s.forms().AutoLoad().ctl("txtMySQLDataDir");
        if (vbTrim(box.text()).empty()) {
            s.ui.msgBox("Error: MySQL data directory not found. Please enter MySQL data directory.");
            box.setFocus();
            return;
        }
        const std::string folder = DeleteLastBackSlash(s, box.text());
        if (RefuseBadFolder(s, folder)) {
            box.setFocus();
            return;
        }
        if (CheckDirectoryExists(s, folder) ||
            askYes(s, "The specified directory '" + folder +
                          "' does not exist. Click 'Yes' to create it, 'No' to "
                          "enter."))
            box.setText(folder);
        else
            box.setFocus();
    });
}

void txtPortNumber_LostFocus(Suite& s) {
    guarded(s, "txtPortNumber_LostFocus", kAutoLoadModule, [&] {
        Control& box = s.forms().AutoLoad().ctl("txtPortNumber");
        const std::string trimmed = vbTrim(box.text());
        // The number test divides the text by 2: a word fails it, and so does a number beyond a Double.
        if (!box.text().empty()) {
            try {
                vbCDbl(trimmed);
            } catch (const VbError& e) {
                s.ui.msgBox("Error: Invalid port number - '" + trimmed + "'. Default 3306 will be used. " +
                                e.description() + " in txtPortNumber_LostFocus of module " + kAutoLoadModule,
                            MsgButtons::OK, MsgWarning);
                box.setText("3306");
                return;
            }
        }
        // An empty box has no number: the conversion fails and the standard report follows.
        const double port = Variant(trimmed).toDouble();
        if (port >= 3306 && port <= 3312)
            return;
        s.ui.msgBox(
            "Error: Port number '" + trimmed +
                "' is out of range. Please select a number from range 3306 - 3312. Default valuse = 3306. "
                "\r\nError found in txtPortNumber_LostFocus of module AutoLoad.frm",
            MsgButtons::OK, MsgWarning);
        box.setText("3306");
    });
}

} // namespace korva
