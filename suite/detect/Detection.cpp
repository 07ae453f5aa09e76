// Registry-based detection: each check reads its component's two keys, validates the folder
// where the suite will run programs from it, and publishes into the status record.
#include "suite/detect/Detection.h"

#include "korva/platform/Files.h"
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <exception>

namespace korva {

namespace {

// A component's key as the 32-bit view stores it on a 64-bit machine, and as written.
struct ComponentKey {
    explicit ComponentKey(const std::string& below)
        : wow("SOFTWARE\\Wow6432Node\\" + below), plain("SOFTWARE\\" + below) {}
    std::string wow, plain;
};
const ComponentKey kMySQL51("MySQL AB\\MySQL Server 5.1");
const ComponentKey kMySQL50("MySQL AB\\MySQL Server 5.0");
const ComponentKey kJava("JavaSoft\\Java Development Kit\\1.6.0_12");
const ComponentKey kBrowser("MySQL AB\\MySQL Query Browser 1.2");
const ComponentKey kODBC("MySQL AB\\MySQL Connector/ODBC 3.51");

constexpr const char* kMySQL50NotInstalled =
    "- MySQL 5.0 is not installed on your machine. There is no need to remove it.";

// A registry value as the checks compare it: text, trimmed, one trailing backslash dropped.
std::string readValue(Suite& s, const std::string& key, const std::string& name) {
    return DeleteLastBackSlash(s, vbTrim(GetRegValue(s, key, name).toText()));
}

bool usable(const std::string& v) {
    return !v.empty() && v != kUnknown;
}

// The 32-bit view's key wins when both hold a usable value.
std::string firstUsable(const std::string& wow, const std::string& plain) {
    if (usable(wow))
        return wow;
    if (usable(plain))
        return plain;
    return kUnknown;
}

// A component's folder and version, each from the 32-bit view's key when it is usable there;
// plainVersion is the plain key's version as written, only trimmed.
struct Installed {
    std::string directory, version, plainVersion;
};
Installed readInstalled(Suite& s, const ComponentKey& key) {
    const std::string locWow = readValue(s, key.wow, "Location");
    const std::string verWow = readValue(s, key.wow, "Version");
    const std::string loc = readValue(s, key.plain, "Location");
    const std::string plainVersion = vbTrim(GetRegValue(s, key.plain, "Version").toText());
    return {firstUsable(locWow, loc), firstUsable(verWow, DeleteLastBackSlash(s, plainVersion)),
            plainVersion};
}

void inform(Suite& s, bool silent, const std::string& text, MsgIcon icon = MsgIcon::Information) {
    if (!silent)
        s.ui.msgBox(text, MsgButtons::OK, icon);
}

Form& mainWindow(Suite& s) {
    return s.forms().AutoLoad();
}

} // namespace

bool CheckUpdateMySQL51(Suite& s, bool bSuppressErrMsg) {
    const bool silent = bSuppressErrMsg;
    return guardedCheck(s, silent, "CheckUpdateMySQL51", "Utility", [&] {
        const auto [directory, version, plainVersion] = readInstalled(s, kMySQL51);

        std::string pending; // the last warning shown, repeated before a failure below
        if (directory == kUnknown && !silent) {
            pending = "Warning: MySQL 5.1 was not found on this machine.";
            inform(s, silent, pending);
        }
        if (version == kUnknown && !silent) {
            pending = "Warning: Missing the information of MySQL version.";
            inform(s, silent, pending);
        }

        fillKORVAInfo(s, "strMySQLDirectory", directory);
        if (version == kUnknown) {
            fillKORVAInfoStatus(s, "strStatusMySQLDirectory", kUnknown);
            return false;
        }
        if (!CheckDirectoryExists(s, directory)) {
            inform(s, silent,
                   pending + std::string(vbCrLf) +
                       "MySQL has not been installed successfully. MySQL Configuration aborted.",
                   MsgIcon::Critical);
            fillKORVAInfoStatus(s, "strStatusMySQLDirectory", kUnknown);
            return false;
        }
        Control& txtDirectory = mainWindow(s).ctl("txtDirectory");
        if (!CheckMySQLFilesExist(s, directory, true)) {
            txtDirectory.setText("");
            inform(s, silent, pending + std::string(vbCrLf) + "MySQL has not been installed successfully.",
                   MsgIcon::Critical);
            fillKORVAInfoStatus(s, "strStatusMySQLDirectory", kUnknown);
            txtDirectory.setText("");
            return false;
        }

        txtDirectory.setText(directory);
        fillKORVAInfoStatus(s, "strStatusMySQLDirectory", kInstalled);
        fillKORVAInfo(s, "strMySQLVersion", version);
        Control& frameImportant = mainWindow(s).ctl("FrameImportantSetupMySQL");
        frameImportant.setVisible(true);

        const std::string dataWow = readValue(s, kMySQL51.wow, "DataLocation");
        const std::string data = readValue(s, kMySQL51.plain, "DataLocation");
        const std::string dataDirectory = firstUsable(dataWow, data);
        if (dataDirectory == kUnknown)
            inform(s, silent, "Warning: The data storage area of MySQL 5.1 was not found on this machine.");
        fillKORVAInfo(s, "strMySQLDataDirectory", dataDirectory);

        // Only the plain key counts: on 64-bit Windows it is the redirected key, and on 32-bit
        // Windows a value under "Wow6432Node" was not written by the configuration. A blank
        // value names no folder, so it does not count either.
        if (usable(data)) {
            fillKORVAInfoStatus(s, "strStatusMySQLDataDirectory", kInstalled);
            frameImportant.setVisible(true);
            return true;
        }
        fillKORVAInfoStatus(s, "strStatusMySQLDataDirectory", kUnknown);
        return false;
    });
}

bool CheckUpdateMySQL50(Suite& s, bool bSuppressErrMsg) {
    const bool silent = bSuppressErrMsg;
    return guardedCheck(s, silent, "CheckUpdateMySQL50", "Utility", [&] {
        Control& msg = mainWindow(s).ctl("lblMySQL50Installed_Msg");
        msg.setCaption("");

        const auto [directory, version, plainVersion] = readInstalled(s, kMySQL50);

        fillKORVAInfo(s, "strMySQL50Directory", DeleteLastBackSlash(s, directory));
        if (version == kUnknown) {
            fillKORVAInfoStatus(s, "strStatusMySQL50Directory", kUnknown);
            fillKORVAInfo(s, "strMySQL50Version", kUnknown);
            msg.setCaption(kMySQL50NotInstalled);
            msg.setBold(true);
            return false;
        }

        msg.setBold(false);
        const std::string prefix = "Error: MySQL 5.0 was not found/installed in the specified directory: '";
        if (!CheckDirectoryExists(s, vbTrim(directory))) {
            inform(s, silent, prefix + directory + "'. The specified directory does not exist.",
                   MsgIcon::None);
            fillKORVAInfoStatus(s, "strStatusMySQL50Directory", kUnknown);
            fillKORVAInfo(s, "strMySQL50Version", kUnknown);
            msg.setCaption(kMySQL50NotInstalled);
            return false;
        }
        if (!CheckMySQLFilesExist(s, directory, bSuppressErrMsg)) {
            inform(s, silent,
                   prefix + directory +
                       "'. The mySQL client and server programs do not exeist in the specified directory.",
                   MsgIcon::None);
            fillKORVAInfoStatus(s, "strStatusMySQL50Directory", kUnknown);
            msg.setCaption(kMySQL50NotInstalled);
            return false;
        }

        msg.setCaption("- MySQL 5.0 was detected on your machine. To remove it, click 'Remove 5.0' button.");
        fillKORVAInfoStatus(s, "strStatusMySQL50Directory", kInstalled);
        fillKORVAInfo(s, "strMySQL50Version", plainVersion);
        return true;
    });
}

bool CheckUpdateJava16(Suite& s, bool bSuppressErrMsg) {
    const bool silent = bSuppressErrMsg;
    return guardedCheck(s, silent, "CheckUpdateJava16", "Utility", [&] {
        const std::string directory =
            firstUsable(readValue(s, kJava.wow, "JavaHome"), readValue(s, kJava.plain, "JavaHome"));
        if (directory == kUnknown)
            inform(s, silent, "Warning: JAVA SDK 1.6 for KORVA was not found.");

        Control& frameImportant = mainWindow(s).ctl("FrameImportantJava");
        fillKORVAInfo(s, "strJavaDirectory", directory);
        if (directory == kUnknown) {
            fillKORVAInfoStatus(s, "strStatusJavaDirectory", kUnknown);
            frameImportant.setVisible(false);
            return false;
        }
        if (!CheckDirectoryExists(s, vbTrim(directory))) {
            inform(s, silent,
                   "Error: Java was not found/installed in the specified directory: '" + directory +
                       "'. The specified directory does not exist.",
                   MsgIcon::None);
            frameImportant.setVisible(false);
            fillKORVAInfoStatus(s, "strStatusJavaDirectory", kUnknown);
            return false;
        }
        const std::string bin = directory + "\\bin";
        if (!FindAFile(s, bin, "java.exe", bSuppressErrMsg) ||
            !FindAFile(s, bin, "javac.exe", bSuppressErrMsg)) {
            inform(s, silent,
                   "Error: Java 1.6.0_12 not installed at the selected path. Please install it. Error in "
                   "RefreshKORVASystemInfo_Click of module Utility",
                   MsgIcon::Critical);
            frameImportant.setVisible(false);
            fillKORVAInfoStatus(s, "strStatusJavaDirectory", kUnknown);
            return false;
        }

        fillKORVAInfoStatus(s, "strStatusJavaDirectory", kInstalled);
        fillKORVAInfo(s, "strJavaVersion", gJavaVersion);
        frameImportant.setVisible(true);
        return true;
    });
}

bool CheckQueryBrowser(Suite& s, bool bSuppressErrMsg) {
    const bool silent = bSuppressErrMsg;
    return guardedCheck(s, silent, "CheckQueryBrowser", "Utility", [&] {
        const auto [directory, version, plainVersion] = readInstalled(s, kBrowser);
        if (directory == kUnknown)
            inform(s, silent, "Warning: MySQL Query Browser was not found on this machine.");
        if (version == kUnknown)
            inform(s, silent, "Warning: Missing the information of the version of MySQL Query Browser.");

        fillKORVAInfo(s, "strMySQLBrowserDirectory", DeleteLastBackSlash(s, directory));
        Control& frameImportant = mainWindow(s).ctl("FrameImportantInstallQueryBrowser");
        const bool found = usable(directory);
        fillKORVAInfoStatus(s, "strStatusMySQLBrowserDirectory", found ? kInstalled : kUnknown);
        fillKORVAInfo(s, "strMySQLBrowserVersion", found ? vbTrim(version) : kUnknown);
        frameImportant.setVisible(found);
        return true;
    });
}

bool CheckODBC(Suite& s, bool bSuppressErrMsg) {
    const bool silent = bSuppressErrMsg;
    return guardedCheck(s, silent, "CheckODBC", "Utility", [&] {
        const std::string verWow = readValue(s, kODBC.wow, "Version");
        const std::string ver = readValue(s, kODBC.plain, "Version");
        // The driver records no folder: the key that holds it stands in the directory field.
        if (usable(verWow))
            fillKORVAInfo(s, "strMySQLODBCDirectory", kODBC.wow);
        else if (usable(ver))
            fillKORVAInfo(s, "strMySQLODBCDirectory", kODBC.plain);
        const bool found = usable(verWow) || usable(ver);
        if (!found)
            inform(s, silent, "Warning: MySQL ODBC driver was not found on this machine.");

        Form& f = mainWindow(s);
        fillKORVAInfoStatus(s, "strStatusMySQLODBCDirectory", found ? kInstalled : kUnknown);
        fillKORVAInfo(s, "strMySQLODBCVersion", found ? ver : kUnknown);
        if (found)
            f.ctl("lblchkMySQLODBCInstalled").setVisible(true);
        f.ctl("FrameImportantInstallMySQLODBC").setVisible(false);
        return true;
    });
}

bool CheckIfMySQLInstalled(Suite& s, const std::string& productName, bool bSuppressErrMsg) {
    return guardedCheck(s, bSuppressErrMsg, "CheckIfMySQLInstalled", "Utility", [&] {
        const std::string key = "SOFTWARE\\MySQL AB\\" + productName;
        const std::string location = readValue(s, key, "Location");
        const std::string version = GetRegValue(s, key, "Version").toText();
        return location != kUnknown && version != kUnknown && CheckDirectoryExists(s, location) &&
               CheckMySQLFilesExist(s, location, bSuppressErrMsg);
    });
}

bool CheckMySQLFilesExist(Suite& s, const std::string& directory, bool bSuppressErrMsg) {
    return guardedCheck(s, bSuppressErrMsg, "CheckMySQLFilesExist", "Utility", [&] {
        const std::string bin = directory + "\\bin";
        if (FindAFile(s, bin, "mysql.exe", bSuppressErrMsg) &&
            FindAFile(s, bin, "mysqld.exe", bSuppressErrMsg))
            return true;
        inform(s, bSuppressErrMsg,
               "Error: MySQL not installed at the selected path. Please select MySQL install directory "
               "again. Error "
               "in CheckMySQLFilesExist of module Utility",
               MsgIcon::Critical);
        return false;
    });
}

} // namespace korva
