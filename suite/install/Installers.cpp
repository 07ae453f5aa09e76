// Starting the installers of the distribution and opening its documents.
#include "suite/install/Installers.h"

#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <exception>
#include <vector>

namespace korva {

namespace {

constexpr const char* kJavaSetup = "jdk-6u12-windows-i586-p.exe";
constexpr const char* kBrowserSetup = "mysql-gui-tools-5.0-r16-win32.msi";

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string joinCrLf(const std::vector<std::string>& lines) {
    return joinLines(lines, vbCrLf);
}

// Where the KORVA installer should be pointed on Windows versions with User Account Control.
void showInstallLocationAdvice(Suite& s) {
    const int code = s.gWinVersionCode;
    if (code == 5020 || code == 5120 || code == 5220 ||
        (s.gWinMajorVersion == 5 && s.gWinMinorVersion == 0) || s.gWinMajorVersion <= 4)
        return;
    const std::string v = gKORVAVersion;
    const std::string instead = ", instead of C:\\Program Files\\" + v + ".";
    const std::string uac =
        "  This will allow KORVA to run without disabling Windows User Account Control (UAC).";
    auto shared = [&](const std::string& folder) {
        return joinCrLf(
            {"Important: It's strongly recommended to install the KORVA application at the directory of " +
                 folder + v + instead,
             "  When installing the KORVA application, make sure that you change the target directory to " +
                 folder + v + ".",
             uac});
    };
    auto personal = [&](const std::string& folder) {
        return joinCrLf(
            {"Important: It's strongly recommended to install the KORVA application at the directory of " +
                 folder + "<your user name>\\" + v + instead,
             "  When installing the KORVA application, make sure that you change the target directory to " +
                 folder + "<your user name>\\" + v + ".",
             "  Where <your user name> stands for your user or account name. For exampe, C:\\Documents and "
             "Settings\\PLoman",
             uac});
    };
    std::string advice;
    if (CheckDirectoryExists(s, "C:\\Users\\Public"))
        advice = shared("C:\\Users\\Public\\");
    else if (CheckDirectoryExists(s, "C:\\Users"))
        advice = personal("C:\\Users\\");
    else if (CheckDirectoryExists(s, "C:\\Documents and Settings\\All Users"))
        advice = shared("C:\\Documents and Settings\\All Users\\");
    else if (CheckDirectoryExists(s, "C:\\Documents and Settings"))
        advice = personal("C:\\Documents and Settings\\");
    if (!advice.empty())
        s.ui.msgBox(advice, MsgButtons::OK, MsgWarning);
}

} // namespace

void SetupInstallPrograms(Suite& s) {
    s.status.gJavaInstaller = kJavaSetup;
    s.status.gMySQLInstaller = "mysql-5.1.32-win32.msi";
    s.status.gKORVAInstaller = "KORVAInstallationPackage.jar";
    s.status.gQueryBrowserInstaller = kBrowserSetup;
    s.status.gODBCInstaller = "mysql-connector-odbc-3.51.14-win32.msi";
}

void cmdInstalljava_Click(Suite& s) {
    guarded(s, "cmdInstalljava_Click", kAutoLoadModule, [&] {
        const std::string folder = s.gHomeDir + "\\Java_" + gJavaVersion;
        startFoundFile(s, folder, kJavaSetup,
                       "Error: Java install program '" + folder + "\\" + kJavaSetup +
                           "' not found. Error in cmdInstalljava_Click of module " + kAutoLoadModule,
                       std::string("Error: failed to start ") + kJavaSetup +
                           ". Error occurred in cmdInstalljava_Click of module " + kAutoLoadModule);
    });
}

void cmdInstallBrowser_Click(Suite& s) {
    guarded(s, "cmdInstallBrowser_Click", kAutoLoadModule, [&] {
        const std::string folder = s.gHomeDir + "\\MySQL_Query_Browser";
        startFoundFile(s, folder, kBrowserSetup,
                       std::string("Error: KORVA install program '\\MySQL_Query_Browser\\") + kBrowserSetup +
                           "' not found. Error in cmdInstallBrowser_Click of module " + kAutoLoadModule + ".",
                       "Error: failed to start KORVA install program '" + folder + "\\" + kBrowserSetup +
                           "'. Error occurred in cmdInstallBrowser_Click of module " + kAutoLoadModule);
    });
}

void cmdInstallODBC_Click(Suite& s) {
    guarded(s, "cmdInstallODBC_Click", kAutoLoadModule, [&] {
        const std::string& setup = s.status.gODBCInstaller;
        startFoundFile(s, s.gHomeDir + "\\ODBC_3.51", setup,
                       "Error: KORVA install program '\\ODBC_3.51\\" + setup +
                           "' not found. Error in cmdInstallODBC_Click of module " + kAutoLoadModule + ".",
                       "Error: failed to start KORVA install program '" + setup +
                           "'. Error occurred in cmdInstallODBC_Click of module " + kAutoLoadModule + ".");
    });
}

void cmdInstallKORVA_Click(Suite& s) {
    Form& f = s.forms().AutoLoad();
    guarded(s, "cmdInstallKORVA_Click", kAutoLoadModule, [&] {
        const std::string java = gJavaVersion, mysql = gMySQLVersion;
        if (vbTrim(f.ctl("lblStatusJavaDirectory").caption()) != kInstalled ||
            vbTrim(f.ctl("lblStatusMySQLDirectory").caption()) != kInstalled) {
            s.ui.msgBox("Warning: Both Java " + java + " and MySQL " + mysql +
                            " must be installed before installing KORVA application.",
                        MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        if (CheckUpdateMySQL51(s, true))
            RunTestMySQL(s, true);
        if (!s.status.gMySQLWorks) {
            s.ui.msgBox(
                joinCrLf({"Warning: Testing MySQL " + mysql +
                              " failed. MySQL must be installed and be started (running) before installing "
                              "KORVA application.",
                          "Check the MySQL " + mysql + " and make sure ",
                          "  - that it's been installed and configured successfully, and",
                          "  - that it's been started and is running."}),
                MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        const std::string package = s.gHomeDir + "\\KORVA\\KORVAInstallationPackage.jar";
        if (!FindAFile(s, s.gHomeDir + "\\KORVA", s.status.gKORVAInstaller, false)) {
            s.ui.msgBox("Error: KORVA install program '" + package +
                            "' not found. Error in cmdInstallKORVA_Click of module " + kAutoLoadModule + ".",
                        MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        showInstallLocationAdvice(s);

        const std::string javaDir = DeleteLastBackSlash(s, s.status.strJavaDirectory);
        if (!FindAFile(s, javaDir + "\\bin", "java.exe", false)) {
            s.ui.msgBox(
                joinCrLf(
                    {"The java executable file 'java.exe' was not found. ",
                     "Please use Windows Explorer to find the file as shown below and double-click it to "
                     "manually install KORVA application.",
                     "  " + package}),
                MsgButtons::OK, MsgIcon::Information);
            return;
        }
        s.ui.doEvents();
        s.ui.msgBox(
            "Tip: After KORVA application has been installed, you need to come back to this Suite and click "
            "'Configure KORVA' button (Step 4) to complete KORVA installation.",
            MsgButtons::OK, MsgIcon::Information);
        s.ui.doEvents();
        const auto started =
            startThroughLibrary(s, quoted(javaDir + "\\bin\\java.exe"), " -jar " + quoted(package));
        s.ui.doEvents();
        if (started == 0) {
            s.bKORVAConfigPending = true;
            f.ctl("cmdTestKORVA").setEnabled(true);
        } else {
            s.ui.msgBox("Error: failed to start KORVA Java install program '" + s.gHomeDir + "\\KORVA\\" +
                            s.status.gKORVAInstaller +
                            "'. Error occurred in cmdInstallKORVA_Click of module " + kAutoLoadModule + ".",
                        MsgButtons::OK, MsgIcon::Critical);
        }
    });
}

} // namespace korva
