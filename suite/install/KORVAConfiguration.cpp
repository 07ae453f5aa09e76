// Finishing the KORVA installation: the configuration script and KORVAConfiguration.txt.
#include "clsKORVALib.h"
#include "korva/platform/Clock.h"
#include "korva/platform/Shell.h"
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/detect/Detection.h"
#include "suite/detect/KORVASearch.h"
#include "suite/install/Installers.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/ScriptTexts.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <string>

namespace korva {

namespace {

constexpr const char* kConfigFile = "KORVAConfiguration.txt";
constexpr const char* kScript = "xConfigureKORVA.bat";
constexpr const char* kSharedKey = "sharedDistributedFolderPath";
constexpr const char* kMasterKey = "masterFolderPath";

// A key's line needs rewriting when it is present and lacks the folder it must name.
bool needsUpdate(Suite& s, const std::string& path, const std::string& key, const std::string& folder) {
    std::string line;
    return FindStringInAFile(s, path, key, line) && vbTrim(line).find(folder) == std::string::npos;
}

// Whether the configuration script, awaited, did its work: it ended with code 0 and none of
// its statements reported an error (the client's "ERROR nnnn" lines; with the server gone
// every one of them fails while the script itself goes on to its end).
bool scriptSucceeded(Suite& s, RunningScript& script) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(s.settings.scriptWaitSeconds);
    while (!script.wait(std::chrono::milliseconds(50))) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        s.ui.doEvents();
    }
    if (script.exitCode() != 0)
        return false;
    if (script.console().empty())
        return true; // Windows keeps the output in the console window
    std::ifstream console(script.console(), std::ios::binary);
    for (std::string line; std::getline(console, line);)
        if (line.starts_with("ERROR "))
            return false;
    return true;
}

} // namespace

bool CheckUpdateMasterConfigFile(Suite& s) {
    bool result = false;
    if (!KORVAFolderKnown(s)) {
        s.ui.setBusy(false);
        return false;
    }
    const std::string k = DeleteLastBackSlash(s, s.status.strKORVADirectory);
    const std::string path = k + "\\" + kConfigFile;
    bool update = false;
    std::string text;
    try {
        if (!FindAFile(s, k, kConfigFile, false)) {
            s.ui.setBusy(false);
            return false;
        }
        // The line search takes an unreadable file for one without the keys: read it here so
        // that such a file is a failure, not a file already right.
        text = s.machine.files().readFile(path);
        update = needsUpdate(s, path, kSharedKey, k + "\\SharedWork");
        update = needsUpdate(s, path, kMasterKey, k) || update;
        result = !update;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "CheckUpdateMasterConfigFile", "Utility");
        update = false;
    }
    if (update) {
        try {
            LineList rewritten;
            for (std::string line : splitLines(text)) {
                if (line.empty())
                    continue;
                // Keys are found the way the check found them: letter case ignored.
                if (containsIgnoreCase(line, kSharedKey))
                    line = std::string(kSharedKey) + " = " + k + "\\SharedWork";
                if (containsIgnoreCase(line, kMasterKey))
                    line = std::string(kMasterKey) + " = " + k;
                rewritten.push_back(vbTrim(line));
            }
            // CreateATextFile replaces the file through a temporary one: the old file survives a failure.
            result = CreateATextFile(s, kConfigFile, k, rewritten);
        } catch (const std::exception&) {
            result = false;
        }
    }
    s.ui.setBusy(false);
    return result;
}

bool ConfigureKORVA(Suite& s, bool silent) {
    bool result = false;
    try {
        s.ui.setBusy(true);
        const bool written = CreateSelectedTextFile(s, kScript);
        if (!written)
            s.ui.msgBox("Error: Could not create a configure file. Error occurred in ConfigureKORVA of "
                        "module AutoLoad.frm",
                        MsgButtons::OK, MsgWarning);
        if (KORVAFolderKnown(s) && !CheckUpdateMasterConfigFile(s))
            s.ui.msgBox("Unable to check/update KORVAConfiguration.txt.", MsgButtons::OK,
                        MsgIcon::Information);
        s.ui.doEvents();
        // Without its script nothing was configured: the flag stays set and the caller reports the
        // failure, so the next refresh tries again.
        if (written) {
            s.ui.msgBox("Starting to configure KORVA. Click 'OK' to continue", MsgButtons::OK,
                        MsgIcon::Information);
            const std::string k = DeleteLastBackSlash(s, s.status.strKORVADirectory);
            if (FindAFile(s, k, kScript, true)) {
                const auto started = startThroughLibrary(s, "\"" + k + "\\" + kScript + "\"", "");
                s.ui.doEvents();
                // The configuration is judged by what the script did: its statements may all
                // fail (the server gone) while the start succeeded. It stays pending then.
                const auto script = started == 0 ? s.machine.shell().lastScript() : nullptr;
                if (script && !scriptSucceeded(s, *script)) {
                    s.ui.setBusy(false);
                    return false;
                }
                if (started == 0) {
                    s.bKORVAConfigPending = false;
                    result = true;
                    s.ui.msgBox("Configuring KORVA has been completed.", MsgButtons::OK,
                                MsgIcon::Information);
                } else {
                    s.ui.msgBox("Error: Could configure KORVA. Error occurred in ConfigureKORVA of module "
                                "AutoLoad.frm",
                                MsgButtons::OK, MsgWarning);
                }
            }
        }
    } catch (const std::exception& e) {
        if (!silent)
            reportError(s.ui, e, "ConfigureKORVA", kAutoLoadModule);
    }
    s.ui.setBusy(false);
    return result;
}

void cmdTestKORVA_Click(Suite& s) {
    s.bKORVAConfigPending = true;
    cmdFresh_Click(s);
}

LineList getTextConfigureKORVA(Suite& s) {
    try {
        const std::string m = batchPath(s.status.strMySQLDirectory);
        const std::string d = batchPath(s.status.strMySQLDataDirectory);
        const std::string k = batchPath(DeleteLastBackSlash(s, s.status.strKORVADirectory));
        const std::string h = batchPath(getHomeDir(s));
        const std::string db = gKORVADefaultDB;
        const std::string q = "\"";
        const std::string mysql = q + m + "\\bin\\mysql.exe" + q;
        const std::string flush = "if exist " + mysql + " " + mysql + " -e " + q + "flush tables;" + q;
        const std::string table = db + ".pollutantprocessmodelyear";
        auto statement = [&](const std::string& sql) { return mysql + " " + db + " -e " + q + sql + q; };
        auto rename = [&](const std::string& file, const std::string& newName) {
            const std::string p = q + d + "\\data\\" + db + "\\" + file + q;
            return "if exist " + p + " rename " + p + " " + newName;
        };
        const std::string targets[] = {
            k + "\\gov\\telma\\vask\\korva\\master\\gui\\KORVAWindow.java",
            k + "\\database\\OutputProcessingScripts\\DecodeKORVAOutput.sql",
            k + "\\gov\\telma\\vask\\korva\\master\\implementation\\importers\\FuelImporter.java"};
        const std::string sources[] = {h + "\\Support_Files\\KORVAWindow.java",
                                       h + "\\Support_Files\\DecodeKORVAOutput.sql",
                                       h + "\\Support_Files\\FuelImporter.java"};
        LineList lines = {
            "@echo off",
            std::string("REM ") + kScript,
            "REM Created: " + generalDateTime(s.machine.clock().now()),
            "REM Purpose: 1) Configure KORVA to fit in better on the host computer.",
            "REM          2) execute bug fixes and update files.",
            "@echo Start to configure KORVA...",
            "REM 1. Change indexes",
            flush,
            statement("ALTER TABLE " + table + " DROP INDEX modelYearID;"),
            statement("ALTER TABLE " + table + " DROP INDEX polProcessID;"),
            statement("ALTER TABLE " + table + " ADD INDEX polProcessID(polProcessID);"),
            statement("ALTER TABLE " + table + " ADD INDEX modelYearID(modelYearID);"),
            statement("ANALYZE TABLE " + table + ";"),
            statement("OPTIMIZE TABLE " + table + ";"),
            flush,
            "REM 2. Rename files",
            rename("atrationongas.myd", "atrationongas.MYD"),
            rename("atrationongas.myi", "atrationongas.MYI"),
            flush,
            "REM 3. Replace three files",
        };
        for (const auto& p : targets)
            lines.push_back("if exist " + q + p + q + " erase /Q " + q + p + q);
        for (std::size_t i = 0; i < 3; ++i)
            lines.push_back("if exist " + q + sources[i] + q + " copy /Y " + q + sources[i] + q + " " + q +
                            targets[i] + q);
        lines.insert(lines.end(),
                     {"REM program end.", ":End", "@echo Done - configure KORVA.", "@echo on", "exit"});
        return lines;
    } catch (const std::exception& e) {
        s.ui.msgBox("Error: " + errorDescription(e) + ". Error in  of module Utility.", MsgButtons::OK,
                    MsgWarning);
        throw;
    }
}

} // namespace korva
