// "Tune MySQL": the running server's settings are compared with what the option file asks
// for, and the option file is rewritten when they differ.
#include "clsKORVALib.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbConvert.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/mysql/ScriptRun.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/ScriptTexts.h"

#include <cmath>
#include <map>

namespace korva {

namespace {

// Deletes the script's earlier output, then starts and awaits it; true when it started.
bool runQueryScript(Suite& s, const std::string& script, const std::string& output) {
    const std::string& d = s.status.strMySQLDataDirectory;
    if (s.machine.files().fileExists(d + "\\" + output))
        s.machine.files().removeFile(d + "\\" + output);
    return runScriptAndWait(s, "\"" + d + "\\" + script + "\"").result == 0;
}

std::map<std::string, std::string> readVariables(const std::string& text) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || line.compare(0, tab, "Variable_name") == 0)
            continue;
        values[vbLCase(line.substr(0, tab))] = vbTrim(line.substr(tab + 1));
    }
    return values;
}

struct Wanted {
    std::string name, value; // value as the server reports it
};

// What the option file written now would make the server report.
std::vector<Wanted> wantedSettings(Suite& s, std::int32_t availableMB) {
    if (s.gWinMajorVersion == 5 && s.gWinMinorVersion == 0)
        return {}; // the short file sets none of them
    auto mb = [](double megabytes) {
        return std::to_string(static_cast<long long>(vbRoundHalfEven(megabytes)) * 1048576LL);
    };
    const std::string m1 = mb(availableMB * 0.1), m2 = mb(availableMB * 0.2);
    return {
        {"sql_mode", "STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"},
        {"tmp_table_size", m1},
        {"key_buffer_size", m2},
        {"myisam_sort_buffer_size", m1},
        {"table_open_cache", "256"},
        {"read_buffer_size", "131072"},
        {"read_rnd_buffer_size", "262144"},
        {"join_buffer_size", "524288"},
        {"max_heap_table_size", m1},
        {"bulk_insert_buffer_size", "16777216"},
        {"engine_condition_pushdown", "ON"},
        {"div_precision_increment", "12"},
    };
}

bool sameValue(const std::string& reported, const std::string& wanted) {
    const auto a = vbParseNumber(reported), b = vbParseNumber(wanted);
    if (a && b)
        return *a == *b;
    if (equalsIgnoreCase(wanted, "ON") && reported == "1")
        return true;
    return equalsIgnoreCase(reported, wanted);
}

// The estimate from the vertical output: "MAX_MEMORY_GB: 0.9557".
std::optional<double> readEstimateGB(const std::string& text) {
    const std::string key = "MAX_MEMORY_GB:";
    const auto at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    const auto end = text.find_first_of("\r\n", at);
    return vbParseNumber(
        text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size()));
}

std::string readDataFile(Suite& s, const std::string& name) {
    const std::string path = s.status.strMySQLDataDirectory + "\\" + name;
    return s.machine.files().fileExists(path) ? s.machine.files().readFile(path) : std::string();
}

void tune(Suite& s) {
    if (!CheckUpdateMySQL51(s, true)) {
        s.ui.msgBox("Cannot tune MySQL because MySQL 5.1.32 has not been installed.", MsgButtons::OK,
                    MsgWarning);
        return;
    }
    if (!RunTestMySQL(s, true)) {
        s.ui.msgBox("Cannot tune MySQL because MySQL is not running or not configured correctly." +
                        std::string(vbCrLf) + "Click 'Test MySQL' button to check MySQL.",
                    MsgButtons::OK, MsgWarning);
        return;
    }
    if (!CreateFileMyVariables(s)) {
        s.ui.msgBox("Warning: Unable to tune MySQL. Failed to run MyVariables.bat.", MsgButtons::OK,
                    MsgWarning);
        return;
    }
    const std::string output = readDataFile(s, "MyVariables.txt");
    if (output.find("end") == std::string::npos) {
        s.ui.msgBox("Warning: Unable to tune MySQL. MySQL did not report its settings in file '" +
                        s.status.strMySQLDataDirectory + "\\MyVariables.txt'.",
                    MsgButtons::OK, MsgWarning);
        return;
    }
    const auto variables = readVariables(output);
    s.bTuningPending = false;

    const auto innodb = variables.find("have_innodb");
    s.status.gInnoDBEnabled =
        innodb != variables.end() && equalsIgnoreCase(innodb->second, "YES") ? "Yes" : "No";
    bool rewriteAllowed = true;
    std::vector<std::string> differing;
    if (s.status.gInnoDBEnabled == "Yes") {
        if (s.ui.msgBox(
                "InnoDB is enabled on your MySQL server. KORVA does not use InnoDB, and switching it off "
                "saves memory." +
                    std::string(vbCrLf) + "Would you like to switch InnoDB off?",
                MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes)
            differing.push_back("have_innodb");
        else
            rewriteAllowed = false; // the option file always switches InnoDB off
    }
    std::int32_t availableMB = 0;
    {
        auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
        availableMB = lib->Get_AvailMemory();
    }
    for (const auto& w : wantedSettings(s, availableMB)) {
        const auto found = variables.find(w.name);
        if (found != variables.end() && !sameValue(found->second, w.value))
            differing.push_back(w.name);
    }

    std::string estimate = "Unknown";
    if (getMaxMySQLMemoryGB(s))
        if (const auto gb = readEstimateGB(readDataFile(s, "MySQLMaxMemoryGB.txt")))
            estimate = std::to_string(std::llround(*gb * 1024.0)) + " MB";
    s.forms().AutoLoad().ctl("lblMaxMemoryUsedByMySQL").setCaption(estimate);
    const std::string memoryLine = "Maximum memory MySQL may use: " + estimate + ".";

    if (differing.empty()) {
        s.ui.msgBox("MySQL has been tuned for KORVA. No change is needed." + std::string(vbCrLf) + memoryLine,
                    MsgButtons::OK, MsgIcon::Information);
        return;
    }
    const std::string list = joinLines(differing, ", ");
    if (!rewriteAllowed) {
        s.ui.msgBox("MySQL settings differ from those recommended for KORVA: " + list + "." +
                        std::string(vbCrLf) +
                        "KORVA.ini has not been changed, so that InnoDB stays enabled." +
                        std::string(vbCrLf) + memoryLine,
                    MsgButtons::OK, MsgIcon::Information);
        return;
    }
    if (!OptimizeConfig(s))
        return;
    s.ui.msgBox(
        "MySQL has been tuned for KORVA. The following settings have been changed in KORVA.ini: " + list +
            "." + std::string(vbCrLf) + memoryLine + std::string(vbCrLf) +
            "Please restart the MySQL service (or restart your machine) for the new settings to take effect.",
        MsgButtons::OK, MsgIcon::Information);
}

} // namespace

LineList getTextMyVariables(const std::string& mysqlDir, const std::string& dataDir) {
    const std::string client = batchQuoted(mysqlDir + "\\bin\\mysql.exe");
    const std::string out = batchQuoted(dataDir + "\\MyVariables.txt");
    const std::string other = batchQuoted(dataDir + "\\MySQLMaxMemoryGB.bat");
    LineList lines{"@echo off",
                   "echo erasing file MyVariables.txt...",
                   "C:",
                   "CD \\",
                   "if exist " + out + " erase /Q " + out,
                   "if exist " + other + " erase /Q " + other,
                   "echo File deleted.",
                   "echo Creating file MyVariables.txt."};
    for (const char* name :
         {"have_innodb", "sql_mode", "tmp_table_size", "key_buffer_size", "myisam_sort_buffer_size",
          "open_files_limit", "table_open_cache", "read_buffer_size", "read_rnd_buffer_size",
          "myisam_use_mmap", "join_buffer_size", "max_heap_table_size", "bulk_insert_buffer_size",
          "engine_condition_pushdown", "div_precision_increment"})
        lines.push_back(client + " -e \"show variables like '" + name + "';\" >> " + out);
    lines.push_back(client + " -e \"select 'end';\" >> " + out);
    lines.insert(lines.end(),
                 {"echo Creating file ..., wait...", "goto end", ":ErrorFound",
                  "echo Error: file 'MyVariables.txt' not found.", ":end", "echo Done.", "exit"});
    return lines;
}

LineList getTextMaxMemoryGB(const std::string& mysqlDir, const std::string& dataDir, bool innoDBEnabled) {
    const std::string out = batchQuoted(dataDir + "\\MySQLMaxMemoryGB.txt");
    const std::string other = batchQuoted(dataDir + "\\MyVariables.bat");
    std::string statement =
        "SELECT ( @@key_buffer_size + @@query_cache_size + @@tmp_table_size + "
        "@@max_heap_table_size + @@bulk_insert_buffer_size + "
        "(@@max_connections - 1) * ( @@read_buffer_size + @@read_rnd_buffer_size + "
        "@@sort_buffer_size + @@join_buffer_size + @@binlog_cache_size + @@thread_stack ) ";
    if (innoDBEnabled)
        statement +=
            " + @@innodb_buffer_pool_size + @@innodb_additional_mem_pool_size + @@innodb_log_buffer_size ";
    statement += " ) / 1073741824 AS MAX_MEMORY_GB \\G;";
    return {"@echo off",
            "echo erasing file MySQLMaxMemoryGB.bat...",
            "C:",
            "CD \\",
            "if exist " + out + " erase /Q " + out,
            "if exist " + other + " erase /Q " + other,
            "echo File deleted.",
            "echo Creating file MySQLMaxMemoryGB.txt.",
            batchQuoted(mysqlDir + "\\bin\\mysql.exe") + " -e \"" + statement + "\" >> " + out,
            "echo end >> " + out,
            "echo Creating file ..., wait...",
            "goto end",
            ":ErrorFound",
            "echo Error: file 'MySQLMaxMemoryGB.txt' not found.",
            ":end",
            "echo Done.",
            "exit"};
}

bool CreateFileMyVariables(Suite& s) {
    try {
        return FindAFile(s, s.status.strMySQLDirectory + "\\bin", "mysql.exe", true) &&
               CreateSelectedTextFile(s, "MyVariables.bat") &&
               runQueryScript(s, "MyVariables.bat", "MyVariables.txt");
    } catch (const std::exception& e) {
        reportError(s.ui, e, "CreateFileMyVariables", "Utility");
        return false;
    }
}

bool getMaxMySQLMemoryGB(Suite& s) {
    try {
        if (!FindAFile(s, s.status.strMySQLDirectory + "\\bin", "mysql.exe", false))
            return false;
        if (!CreateSelectedTextFile(s, "MySQLMaxMemoryGB.bat")) {
            s.ui.msgBox(errorReportText("", "getMaxMySQLMemoryGB", "Utility"), MsgButtons::OK, MsgWarning);
            return false;
        }
        return runQueryScript(s, "MySQLMaxMemoryGB.bat", "MySQLMaxMemoryGB.txt");
    } catch (const std::exception& e) {
        reportError(s.ui, e, "getMaxMySQLMemoryGB", "Utility");
        return false;
    }
}

bool OptimizeConfig(Suite& s) {
    if (CreateSelectedTextFile(s, "KORVA.ini"))
        return true;
    s.ui.msgBox("Warning: Unable to tune MySQL. There might be a problem of creating KORVA.ini file.",
                MsgButtons::OK, MsgWarning);
    return false;
}

void cmdTuneMySQL_Click(Suite& s) {
    try {
        if (s.gRestartCode != 0) {
            AutoLoad_Unload(s);
            return;
        }
        s.ui.setBusy(true);
        tune(s);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "cmdTuneMySQL_Click", "AutoLoad.frm");
    }
    s.ui.setBusy(false);
}

} // namespace korva
