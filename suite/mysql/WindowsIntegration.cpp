// The MySQL client shortcut on the All Users desktop and the MySQL folders in the system Path.
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/ScriptTexts.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <exception>

namespace korva {

namespace {

constexpr const char* kDesktop = "C:\\Documents and Settings\\All Users\\Desktop";
constexpr const char* kEnvironmentKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kShortcut = "StartMySQLClient.bat";
constexpr const char* kCopyScript = "xCopySMC.bat";

bool usable(const std::string& v) {
    return !v.empty() && v != kUnknown;
}

std::string searchPath(Suite& s) {
    return vbTrim(GetRegValue(s, kEnvironmentKey, "Path").toText());
}

// A folder holding ";" would split into two Path entries: it is written in double quotes, as
// Windows reads such an entry, and looked for with its opening quote, so that the two pieces an
// unquoted write would leave do not count as the folder.
bool needsQuotes(const std::string& folder) {
    return folder.find(';') != std::string::npos;
}
std::string pathEntry(const std::string& folder) {
    return needsQuotes(folder) ? "\"" + folder + "\"" : folder;
}
bool pathHolds(const std::string& path, const std::string& folder) {
    return path.find(needsQuotes(folder) ? "\"" + folder : folder) != std::string::npos;
}

std::string mysqlFolder(Suite& s) {
    return DeleteLastBackSlash(s, s.status.strMySQLDirectory);
}

} // namespace

bool AlreadyInPath(Suite& s, const std::string& folder) {
    try {
        const std::string f = vbTrim(folder);
        if (!usable(f))
            return false;
        const std::string path = searchPath(s);
        return usable(path) && pathHolds(path, f);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "AlreadyInPath", kAutoLoadModule);
        return false;
    }
}

bool AddToEnvironmentVariable(Suite& s, const std::string& folder) {
    try {
        // Each failure leaves the Path as it was and says so.
        auto failed = [&s](const char* text) {
            s.ui.msgBox(text, MsgButtons::OK, MsgWarning);
            return false;
        };
        const std::string f = vbTrim(folder);
        if (!usable(f))
            return failed("Error: MySQL home directory not found. Updating environment path variable was "
                          "aborted.\r\nPlease update the Windows path variable manually.");
        std::string path = searchPath(s);
        if (!usable(path))
            return failed("Error: Windows system path variable not found. Updating path variable was "
                          "aborted.\r\nPlease update the Windows path variable manually.");
        if (pathHolds(path, f))
            return true;
        if (path.back() == ';')
            path.pop_back();
        // SetRegValue keeps the value's registry type, so an expandable Path stays expandable.
        if (SetRegValue(s, kEnvironmentKey, "Path", Variant(vbTrim(path + ";" + pathEntry(f)))))
            return true;
        return failed("Error: failed to update Windows environment path variable.\r\n"
                      "Please update the Windows path variable manually.");
    } catch (const std::exception& e) {
        reportError(s.ui, e, "AddToEnvironmentVariable", kAutoLoadModule);
        return false;
    }
}

void CreateDesktopIconVariable(Suite& s) {
    CreateDesktopIconVariable(s, false);
}

void CreateDesktopIconVariable(Suite& s, bool silent) {
    try {
        const std::string m = mysqlFolder(s);
        if (!FindAFile(s, kDesktop, kShortcut, silent)) {
            if (!CheckDirectoryExists(s, kDesktop)) {
                if (!silent)
                    s.ui.msgBox(std::string("Error: Path not found (") + kDesktop +
                                    ".) Could not create a MySQL client desktop icon. Error occurred in "
                                    "CreateDesktopIconVariable of module " +
                                    kAutoLoadModule,
                                MsgButtons::OK, MsgWarning);
                return;
            }
            if (CreateSelectedTextFile(s, kShortcut)) {
                const auto answer =
                    s.ui.msgBox("Would you like to create a desktop icon for starting MySQL client (in "
                                "DOS command line environment)?\r\nClick 'Yes' to create the desktop icon.",
                                MsgButtons::YesNo, MsgIcon::Question);
                if (answer != MsgResult::Yes)
                    return;
                bool created = false;
                if (FindAFile(s, m, kCopyScript, true)) {
                    s.ui.doEvents();
                    created = startThroughLibrary(s, "\"" + m + "\\" + kCopyScript + "\"", "") == 0;
                    s.ui.doEvents();
                }
                if (!created) {
                    if (!silent)
                        s.ui.msgBox(
                            std::string(
                                "Error: Could not create a MySQL client desktop icon. Error occurred in "
                                "CreateDesktopIconVariable of module ") +
                                kAutoLoadModule,
                            MsgButtons::OK, MsgWarning);
                    return;
                }
                s.ui.msgBox("A desktop icon named 'StartMySQLClient.bat' has been successfully created.",
                            MsgButtons::OK, MsgIcon::Information);
            }
        }
        if (usable(s.status.strMySQLDirectory) && !AlreadyInPath(s, m)) {
            const auto answer = s.ui.msgBox(
                "Would you like to add the MySQL directory into the Windows system 'Path'?\r\n"
                "By doing so, Windows will know where to find/access MySQL files, executables, etc.\r\n"
                "Click 'Yes' to add.",
                MsgButtons::YesNo, MsgIcon::Question);
            if (answer == MsgResult::Yes) {
                AddToEnvironmentVariable(s, m);
                if (!AlreadyInPath(s, m + "\\bin"))
                    AddToEnvironmentVariable(s, m + "\\bin");
            }
        }
    } catch (const std::exception& e) {
        if (!silent)
            reportError(s.ui, e, "CreateDesktopIconVariable", kAutoLoadModule);
    }
}

LineList getTextStartMySQLClient(Suite& s) {
    const std::string m = batchPath(mysqlFolder(s));
    return errorFoundScript(
        "echo Starting MySQL client...",
        {"if not exist \"" + m + "\\bin\\mysql.exe\" goto ErrorFound", "CD \"" + m + "\\bin \"", "MySQL.exe"},
        "echo Error: MySQL not found. Failed to start MySQL client.");
}

LineList getTextCopySMC(Suite& s) {
    const std::string m = batchPath(mysqlFolder(s));
    return errorFoundScript(
        "echo copying file StartMySQLClient.bat...",
        {"if not exist \"" + m + "\\StartMySQLClient.bat\" goto ErrorFound",
         "COPY /Y \"" + m + "\\StartMySQLClient.bat\" \"" + kDesktop + "\\StartMySQLClient.bat\""},
        "echo Error: file 'StartMySQLClient.bat' not found.");
}

} // namespace korva
