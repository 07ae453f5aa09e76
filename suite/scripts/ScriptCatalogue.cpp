#include "suite/scripts/ScriptCatalogue.h"

#include "clsKORVALib.h"
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/scripts/ScriptTexts.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

namespace {

const char* const kModule = "Utility";

// Backup folder for the existing data: the compact stamp is ambiguous (1 Nov and 11 Jan give
// the same digits), so a name already present gets a counter rather than being deleted.
std::string uniqueBackupSuffix(Suite& s, const std::string& dataDir, const std::string& stamp) {
    std::string suffix = stamp;
    for (int n = 2; s.machine.files().exists(dataDir + "\\data" + suffix); ++n)
        suffix = stamp + "_" + std::to_string(n);
    return suffix;
}

OptionFileInput optionFileInput(Suite& s) {
    Form& main = s.forms().AutoLoad();
    return {main.ctl("txtPortNumber").text(), s.status.strMySQLDirectory, s.status.strMySQLDataDirectory,
            main.ctl("txtMySQLDataDir").text(), generalDateTime(s.machine.clock().now())};
}

} // namespace

bool CreateSelectedTextFile(Suite& s, const std::string& fileName) {
    try {
        auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
        const std::string stamp = compactTimeStamp(s.machine.clock().now());

        const std::string& m = s.status.strMySQLDirectory;
        const std::string& d = s.status.strMySQLDataDirectory;
        const std::string& k = s.status.strKORVADirectory;
        if (m.empty() || d.empty()) {
            s.ui.msgBox(std::string("Error: Failed to create 'Start MySQL' script due to ") +
                            (m.empty() ? "MySQL path" : "MySQL data path") +
                            " not found. Error in CreateSelectedTextFile of module Utility.",
                        MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
        // A folder value read from the registry reaches the scripts too.
        for (const std::string* folder : {&m, &d, &k})
            if (hasForbiddenPathCharacter(*folder)) {
                s.ui.msgBox("Error: the folder '" + *folder +
                                "' contains a character that a folder name cannot hold (\" < > | * ?). " +
                                fileName +
                                " was not written. Error in CreateSelectedTextFile of module Utility.",
                            MsgButtons::OK, MsgIcon::Critical);
                return false;
            }
        s.gbDataInitialise = !CheckDirectoryExists(s, d + "\\data\\mysql") || s.gResetMySQLData;

        // CreateATextFile has shown why a write failed; the second box carries no description.
        auto write = [&](const std::string& name, const std::string& folder,
                         const std::optional<LineList>& lines) {
            if (lines && CreateATextFile(s, name, folder, *lines))
                return true;
            s.ui.msgBox(errorReportText("", "CreateSelectedTextFile", kModule), MsgButtons::OK, MsgWarning);
            return false;
        };
        auto systemDir = [&] { return DeleteLastBackSlash(s, lib->SystemDirectory()); };

        if (fileName == "x_cleanup.bat") {
            const LineList lines =
                getTextCleanup(m, d, k, s.gHomeDir, generalDateTime(s.machine.clock().now()));
            if (!equalsIgnoreCase(m, kUnknown) && CheckDirectoryExists(s, m))
                return write(fileName, m, lines);
            return true;
        }
        if (fileName == "xConfigureKORVA.bat")
            return write(fileName, k, getTextConfigureKORVA(s));
        if (fileName == "StartMySQLClient.bat")
            return write(fileName, m, getTextStartMySQLClient(s)) &&
                   write("xCopySMC.bat", m, getTextCopySMC(s));
        if (fileName == "MDMySQL.bat")
            return write(fileName, m, getTextMDMySQL(s.gNewDataFolder));
        if (fileName == "x_ControlFile.bat")
            return write(fileName, m, getTextControlFile(m));
        if (fileName == "x_InstallMySQLSvr.bat") {
            InstallServiceInput in{
                m, d, s.gHomeDir, systemDir(), false, uniqueBackupSuffix(s, d, stamp), s.gbDataInitialise};
            in.netInSystemDir = CheckFileExists(s, in.systemDir, "net.exe");
            s.ui.msgBox("Backup existing MySQL data: the existing MySQL data folder and files will be saved "
                        "at folder "
                        "\"" +
                            d + "\\data" + in.backupSuffix + "\"",
                        MsgButtons::OK, MsgIcon::Information, "Backup existing MySQL data");
            return write(fileName, m, getTextInstallMySQLSvr(in));
        }
        if (fileName == "x_startMySQL.bat")
            return write(fileName, m, getTextStartMySQL(s, fileName, systemDir()));
        if (fileName == "x_grantMySQL.sql")
            return write(fileName, m, getTextGrantSql()) &&
                   write("x_grantMySQL2.sql", m, getTextGrantSql2()) &&
                   write("x_grantMySQL.bat", m, getTextGrantBat(m));
        if (fileName == "x_TestMySQL.bat")
            return write(fileName, m, getTextTestMySQL(m));
        if (fileName == "KORVA.ini") {
            const OptionFileInput in = optionFileInput(s);
            if (s.gWinMajorVersion == 5 && s.gWinMinorVersion == 0)
                return write(fileName, d, getMyini_short(s, in));
            return write(fileName, d, getMyini(s, in, lib->Get_AvailMemory()));
        }
        if (fileName == "MySQL.txt")
            return write(fileName, m, getTextMySQLTxt(s.forms().AutoLoad().ctl("txtPortNumber").text()));
        if (fileName == "MyVariables.bat")
            return write(fileName, d, getTextMyVariables(m, d));
        if (fileName == "MySQLMaxMemoryGB.bat")
            return write(fileName, d, getTextMaxMemoryGB(m, d, s.status.gInnoDBEnabled == "Yes"));
        if (fileName == "x_ExtractDBJARFile.bat")
            return write(fileName, m, getTextExtractDBJARFile(s));
        return true;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "CreateSelectedTextFile", kModule);
        return false;
    }
}

} // namespace korva
