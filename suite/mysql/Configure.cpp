#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <utility>

namespace korva {

namespace {

const std::string kPlainKey = "SOFTWARE\\MySQL AB\\MySQL Server 5.1";
const std::string kWowKey = "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1";

bool usable(const std::string& v) {
    return !v.empty() && !equalsIgnoreCase(v, kUnknown);
}

std::string regText(Suite& s, const std::string& key, const std::string& name) {
    return DeleteLastBackSlash(s, GetRegValue(s, key, name).toText());
}

// The key that holds MySQL's "Location", or "" when neither does.
std::string findMySQLKey(Suite& s) {
    const std::string wowLocation = regText(s, kWowKey, "Location");
    regText(s, kWowKey, "Version");
    const std::string plainLocation = regText(s, kPlainKey, "Location");
    regText(s, kPlainKey, "Version");
    if (usable(wowLocation))
        return kWowKey;
    if (usable(plainLocation))
        return kPlainKey;
    return {};
}

std::string keyForWindows(Suite& s) {
    switch (s.gWinVersionCode) {
    case 5221:
    case 6021:
    case 6120:
        return kWowKey;
    case 5020:
    case 5120:
    case 5220:
    case 6020:
        return kPlainKey;
    default:
        return CheckDirectoryExists(s, "C:\\Program Files (x86)") ? kWowKey : kPlainKey;
    }
}

void showTestButton(Form& main) {
    main.ctl("lblTestMySQL").setVisible(true);
    main.ctl("cmdTestMySQL").setVisible(true);
    main.ctl("cmdTestMySQL").setEnabled(true);
}

} // namespace

bool UpdateRegDataLocation(Suite& s, const std::string& key, const std::string& valueName,
                           const std::string& data) {
    try {
        return SetRegValue(s, key, valueName, Variant(data));
    } catch (const std::exception& e) {
        reportError(s.ui, e, "UpdateRegDataLocation", kAutoLoadModule);
        return false;
    }
}

bool IfProceedToConfigure(Suite& s, bool silent) {
    try {
        Form& main = s.forms().AutoLoad();
        Control& configure = main.ctl("cmdConfigureStartMySQL");
        Control& important = main.ctl("FrameImportantSetupMySQL");
        if (!CheckUpdateMySQL51(s, silent)) {
            configure.setEnabled(true);
            important.setVisible(false);
            showTestButton(main);
            s.ui.msgBox("Cannot configure because MySQL has not been installed.", MsgButtons::OK, MsgWarning);
            return false;
        }
        RunTestMySQL(s, silent);
        if (s.status.gMySQLWorks) {
            s.ui.msgBox(
                "MySQL 5.1.32 has been installed successfully. No further action(s) is needed.\r\n\r\n"
                "If you want to remove MySQL, click 'Setup' button.",
                MsgButtons::OK, MsgIcon::Critical);
            configure.setEnabled(false);
            important.setVisible(true);
            showTestButton(main);
            return false;
        }
        important.setVisible(false);
        showTestButton(main);
        const std::string prefix = vbTrim(s.status.gMySQLTestMessage).substr(0, 7);
        static const std::pair<const char*, std::pair<const char*, MsgIcon>> failures[] = {
            {"Fail 1:", {"Error: Failed to create MySQL test files.", MsgIcon::Critical}},
            {"Fail 2:", {"Error: Failed to run test file.", MsgIcon::Critical}},
            {"Fail 3:", {"MySQL has not been installed successfully and can't be tested.", MsgWarning}},
            {"Fail 5:",
             {"MySQL is not configured now, as the MySQL test gave no result in time. Please click 'Test "
              "MySQL' and configure MySQL only when the test says so.",
              MsgWarning}},
        };
        if (prefix == "Fail 4:") {
            configure.setEnabled(true);
            return true;
        }
        configure.setEnabled(false);
        for (const auto& [p, box] : failures)
            if (prefix == p) {
                s.ui.msgBox(box.first, MsgButtons::OK, box.second);
                return false;
            }
        s.ui.msgBox("Error: MySQL Configuration failed.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "IfProceedToConfigure", kAutoLoadModule);
        return false;
    }
}

bool CreateScripts(Suite& s, bool silent) {
    return guardedCheck(s, silent, "CreateScripts", kAutoLoadModule, [&] {
        struct Request {
            const char* name;
            const char* failure;
        };
        static const Request requests[] = {
            {"x_InstallMySQLSvr.bat", nullptr},
            {"x_startMySQL.bat", nullptr},
            {"x_grantMySQL.sql", nullptr},
            {"KORVA.ini", "Warning: failed to prepare KORVA.ini file KORVA.ini.\r\n"},
            {"MySQL.txt", nullptr},
            {"x_grantMySQL.sql",
             "Warning: failed to prepare temporary files x_grantMySQL.sql and x_grantMySQL2.sql.\r\n"},
            {"x_TestMySQL.bat", nullptr},
            {"x_cleanup.bat", nullptr},
            {"x_ControlFile.bat", nullptr},
        };
        for (const auto& r : requests) {
            if (CreateSelectedTextFile(s, r.name))
                continue;
            if (!silent)
                s.ui.msgBox(r.failure ? std::string(r.failure)
                                      : "Warning: failed to prepare temporary files " + std::string(r.name) +
                                            ".\r\n",
                            MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
        return true;
    });
}

void ExecuteConfigMySQL(Suite& s) {
    try {
        s.forms().AutoLoad().ctl("Timer1").setEnabled(false);
        const std::int16_t started =
            startThroughLibrary(s, "\"" + s.status.strMySQLDirectory + "\\x_ControlFile.bat\"", "");
        if (started != 0) {
            s.ui.msgBox(
                "Error: unable to install MySQL service. Error in ExecuteConfigMySQL of module AutoLoad.frm",
                MsgButtons::OK, MsgIcon::Critical);
            s.ui.msgBox("Configuring MySQL finished with error(s). MySQL may not be installed successfully.",
                        MsgButtons::OK, MsgIcon::Information);
            return;
        }
        s.ui.msgBox(
            "Configuring MySQL... Please wait until it is done.\r\n"
            "After 'Configuring MySQL' is completed, click on 'TestMySQL' button to check if MySQL has been "
            "installed successfully.",
            MsgButtons::OK, MsgIcon::Information);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "ExecuteConfigMySQL", kAutoLoadModule);
    }
}

namespace {

// Steps 2 to 12 of "Configure"; returns where the flow stops.
void configure(Suite& s, Form& main) {
    bool refreshed = false;
    RefreshKORVASystemInfo(s, refreshed, false, true);
    if (!IfProceedToConfigure(s, true))
        return;
    if (s.status.strMySQLDataDirectory == kUnknown || s.status.strMySQLDirectory == kUnknown) {
        s.ui.msgBox("Error: MySQL install folder or its data folder was not found. Configuring MySQL failed.",
                    MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    s.ui.msgBox("Start to configure MySQL. Click 'OK' to continue.", MsgButtons::OK, MsgIcon::Information);
    std::string key = findMySQLKey(s);

    Control& dataDirBox = main.ctl("txtMySQLDataDir");
    if (vbTrim(dataDirBox.text()) == s.status.strMySQLDataDirectory) {
        s.mysql.gResetMySQLData = true;
    } else {
        s.ui.showForm(s.forms().frmSelectDataDirectory(), true);
        const std::string chosen = vbTrim(dataDirBox.text());
        if (chosen == s.status.strMySQLDataDirectory) {
            s.mysql.gResetMySQLData = false;
        } else {
            // The box may hold a refused folder; it must reach neither the registry nor a script.
            if (RefuseBadFolder(s, chosen))
                return;
            if (key.empty())
                key = keyForWindows(s);
            if (!UpdateRegDataLocation(s, key, "DataLocation", chosen)) {
                const bool plain = UpdateRegDataLocation(s, kPlainKey, "DataLocation", chosen);
                const bool wow = UpdateRegDataLocation(s, kWowKey, "DataLocation", chosen);
                if (!plain && !wow) {
                    s.mysql.gResetMySQLData = false;
                    return;
                }
            }
            fillKORVAInfo(s, "strMySQLDataDirectory", chosen);
            s.mysql.gResetMySQLData = true;
        }
    }

    if (!CreateScripts(s, true)) {
        s.ui.msgBox("Error: unable to create script files for MySQL configuration. Error occurred in "
                    "cmdConfigureStartMySQL_Click of module AutoLoad.frm",
                    MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    ExecuteConfigMySQL(s);
    if (CheckUpdateMySQL51(s, true))
        s.gRestartCode = 2;
    showTestButton(main);
    s.ui.msgBox("MySQL configuration ended.\r\nMySQL install path = " + s.status.strMySQLDirectory +
                    "\r\nMySQL data folder = " + s.status.strMySQLDataDirectory,
                MsgButtons::OK, MsgIcon::Information);
}

} // namespace

void cmdConfigureStartMySQL_Click(Suite& s) {
    guardedWork(s, "cmdConfigureStartMySQL_Click", kAutoLoadModule, [&] {
        Form& main = s.forms().AutoLoad();
        configure(s, main);
        main.ctl("Timer1").setEnabled(false);
    });
}

} // namespace korva
