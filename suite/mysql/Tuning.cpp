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
#include "suite/scripts/Utility.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace korva {

namespace {

// Deletes the script's earlier output, then starts and awaits it; true when it started.
bool runQueryScript(Suite& s, const std::string& script, const std::string& output, bool& ended) {
    const std::string& d = s.status.strMySQLDataDirectory;
    if (s.machine.files().fileExists(d + "\\" + output))
        s.machine.files().removeFile(d + "\\" + output);
    const ScriptRun run = runScriptAndWait(s, "\"" + d + "\\" + script + "\"");
    ended = run.ended;
    return run.result == 0;
}

std::map<std::string, std::string> readVariables(const std::string& text) {
    std::map<std::string, std::string> values;
    for (const std::string& line : splitLines(text)) {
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
std::vector<Wanted> recomputedSettings(Suite& s, std::int32_t availableMB) {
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

// An option file's size ("410M", "128K", "16777216") in bytes; nullopt for any other text.
std::optional<double> optionSize(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits + 1 < text.size())
        return std::nullopt;
    double factor = 1;
    if (digits < text.size()) {
        const char unit = text[digits];
        factor = unit == 'K' || unit == 'k'   ? 1024.0
                 : unit == 'M' || unit == 'm' ? 1048576.0
                 : unit == 'G' || unit == 'g' ? 1073741824.0
                                              : 0;
        if (factor == 0)
            return std::nullopt;
    }
    return std::stod(text.substr(0, digits)) * factor;
}

// The server reports switches as ON/OFF, the option file writes them as 1/0.
std::string normalSwitch(const std::string& value) {
    if (equalsIgnoreCase(value, "ON"))
        return "1";
    if (equalsIgnoreCase(value, "OFF"))
        return "0";
    return value;
}

bool sameValue(const std::string& reported, const std::string& wanted) {
    const std::string a = normalSwitch(reported), b = normalSwitch(wanted);
    const auto x = optionSize(a), y = optionSize(b);
    if (x && y)
        return *x == *y;
    return equalsIgnoreCase(a, b);
}

// The [mysqld] options of the option file by the server's variable names; nullopt when the
// file is missing.
std::optional<std::map<std::string, std::string>> optionFileValues(Suite& s) {
    const std::string path = s.status.strMySQLDataDirectory + "\\KORVA.ini";
    if (!s.machine.files().fileExists(path))
        return std::nullopt;
    std::map<std::string, std::string> values;
    bool server = false;
    for (std::string line : splitLines(s.machine.files().readFile(path))) {
        line = vbTrim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            server = equalsIgnoreCase(line, "[mysqld]");
            continue;
        }
        if (!server)
            continue;
        const auto eq = line.find('='); // a bare option ("skip-innodb") is kept with no value
        std::string name = vbLCase(vbTrim(line.substr(0, eq)));
        std::replace(name.begin(), name.end(), '-', '_');
        if (name == "table_cache")
            name = "table_open_cache"; // the older name of the same variable
        std::string value = eq == std::string::npos ? std::string() : vbTrim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values[name] = value;
    }
    return values;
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

// What the server should report: the option file's value of each variable the file sets, or,
// without an option file, what one written now would hold. Available memory drifts, so the
// values written earlier are the ones the server was started with.
std::vector<Wanted> wantedSettings(Suite& s, const std::optional<std::map<std::string, std::string>>& file) {
    if (!file) {
        auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
        return recomputedSettings(s, lib->Get_AvailMemory());
    }
    std::vector<Wanted> wanted;
    for (const auto& w : recomputedSettings(s, 0))
        if (const auto found = file->find(w.name); found != file->end())
            wanted.push_back({w.name, found->second});
    return wanted;
}

// Switches InnoDB off in an existing option file: skip-innodb after the [mysqld] line. Every
// other line stays as it is.
bool addSkipInnoDB(Suite& s) {
    const std::string& folder = s.status.strMySQLDataDirectory;
    LineList lines = splitLines(s.machine.files().readFile(folder + "\\KORVA.ini"));
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return equalsIgnoreCase(vbTrim(l), "[mysqld]"); });
    if (at == lines.end()) {
        lines.push_back("[mysqld]");
        at = lines.end() - 1;
    }
    lines.insert(at + 1, "skip-innodb");
    return CreateATextFile(s, "KORVA.ini", folder, lines);
}

std::string crlf() {
    return std::string(vbCrLf);
}

void tune(Suite& s) {
    if (!CheckUpdateMySQL51(s, true)) {
        s.ui.msgBox("Cannot tune MySQL because MySQL 5.1.32 has not been installed.", MsgButtons::OK,
                    MsgWarning);
        return;
    }
    if (!RunTestMySQL(s, true)) {
        s.ui.msgBox("Cannot tune MySQL because MySQL is not running or not configured correctly." + crlf() +
                        "Click 'Test MySQL' button to check MySQL.",
                    MsgButtons::OK, MsgWarning);
        return;
    }
    // Both query scripts erase each other's files: this suite's until their output has been read.
    const FileLock mine = lockScriptFiles(s, s.status.strMySQLDataDirectory, "MyVariables");
    if (!mine.held() && s.machine.files().directoryExists(s.status.strMySQLDataDirectory)) {
        s.ui.msgBox(
            "Warning: Unable to tune MySQL. Another program on this machine is tuning MySQL. KORVA.ini "
            "has not been changed.",
            MsgButtons::OK, MsgWarning);
        return;
    }
    bool ended = false;
    if (!CreateFileMyVariables(s, ended)) {
        s.ui.msgBox("Warning: Unable to tune MySQL. Failed to run MyVariables.bat.", MsgButtons::OK,
                    MsgWarning);
        return;
    }
    if (!ended) {
        s.ui.msgBox(
            "Warning: Unable to tune MySQL. MySQL did not answer in time. KORVA.ini has not been changed.",
            MsgButtons::OK, MsgWarning);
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
    const auto file = optionFileValues(s);
    const auto wanted = wantedSettings(s, file);
    // The short file of Windows 2000 sets none of the compared sizes and modes.
    const bool shortFile = s.gWinMajorVersion == 5 && s.gWinMinorVersion == 0;

    // A variable the server does not have prints nothing: it is not applicable, neither a match
    // nor a difference. Without a single compared variable read, nothing has been checked.
    std::vector<std::string> differing, notApplicable;
    int compared = 0;
    const auto innodb = variables.find("have_innodb");
    if (innodb == variables.end())
        notApplicable.push_back("have_innodb");
    else
        ++compared;
    for (const auto& w : wanted) {
        const auto found = variables.find(w.name);
        if (found == variables.end()) {
            notApplicable.push_back(w.name);
            continue;
        }
        ++compared;
        if (!sameValue(found->second, w.value))
            differing.push_back(w.name);
    }
    if (variables.empty() || (compared == 0 && !shortFile)) {
        s.ui.msgBox(
            "Warning: Unable to tune MySQL. None of the settings KORVA checks could be read from file '" +
                s.status.strMySQLDataDirectory + "\\MyVariables.txt'. KORVA.ini has not been changed.",
            MsgButtons::OK, MsgWarning);
        return;
    }
    s.bTuningPending = false;

    s.status.gInnoDBEnabled =
        innodb != variables.end() && equalsIgnoreCase(innodb->second, "YES") ? "Yes" : "No";
    // An option file that already switches InnoDB off needs no question: the server has not been
    // started with it, and a restart switches InnoDB off.
    const bool fileSkipsInnoDB = file && file->count("skip_innodb") > 0;
    bool rewriteAllowed = true;
    if (s.status.gInnoDBEnabled == "Yes") {
        if (fileSkipsInnoDB)
            differing.insert(differing.begin(), "have_innodb");
        else if (s.ui.msgBox(
                     "InnoDB is enabled on your MySQL server. KORVA does not use InnoDB, and switching it "
                     "off saves memory." +
                         crlf() + "Would you like to switch InnoDB off?",
                     MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes)
            differing.insert(differing.begin(), "have_innodb");
        else
            rewriteAllowed = false; // the option file always switches InnoDB off
    }

    std::string estimate = "Unknown";
    bool estimated = false;
    if (getMaxMySQLMemoryGB(s, estimated) && estimated)
        if (const auto gb = readEstimateGB(readDataFile(s, "MySQLMaxMemoryGB.txt")))
            estimate = std::to_string(std::llround(*gb * 1024.0)) + " MB";
    s.forms().AutoLoad().ctl("lblMaxMemoryUsedByMySQL").setCaption(estimate);
    std::string memoryLine = "Maximum memory MySQL may use: " + estimate + ".";
    if (!notApplicable.empty())
        memoryLine += crlf() + "Not applicable to this server: " + joinLines(notApplicable, ", ") + ".";

    const std::string list = joinLines(differing, ", ");
    if (!rewriteAllowed) {
        s.ui.msgBox((differing.empty()
                         ? "MySQL settings match those recommended for KORVA, except that InnoDB is enabled."
                         : "MySQL settings differ from those recommended for KORVA: " + list + ".") +
                        crlf() + "KORVA.ini has not been changed, so that InnoDB stays enabled." + crlf() +
                        memoryLine,
                    MsgButtons::OK, MsgIcon::Information);
        return;
    }
    if (differing.empty()) {
        s.ui.msgBox((shortFile ? "MySQL has been checked for KORVA. No change is needed. On this version of "
                                 "Windows KORVA.ini is the short option file, which sets no sizes to tune."
                               : "MySQL has been tuned for KORVA. No change is needed.") +
                        crlf() + memoryLine,
                    MsgButtons::OK, MsgIcon::Information);
        return;
    }

    // The option file holds the values the server was started with; a rewrite keeps them and
    // changes only the lines that differ from what KORVA wants. Without a file, it is written whole.
    std::vector<std::string> changed;
    if (!file) {
        if (!OptimizeConfig(s))
            return;
        changed = differing;
    } else if (differing.front() == "have_innodb" && !fileSkipsInnoDB) {
        if (!addSkipInnoDB(s))
            return;
        changed.push_back("have_innodb");
    }
    std::vector<std::string> unchanged;
    for (const std::string& name : differing)
        if (std::find(changed.begin(), changed.end(), name) == changed.end())
            unchanged.push_back(name);

    std::string text = changed.empty() ? "KORVA.ini already holds the settings recommended for KORVA and "
                                         "has not been changed."
                                       : "MySQL has been tuned for KORVA. The following settings have been "
                                         "changed in KORVA.ini: " +
                                             joinLines(changed, ", ") + ".";
    if (!unchanged.empty())
        text += crlf() +
                "MySQL runs with other values than KORVA.ini holds for: " + joinLines(unchanged, ", ") + ".";
    s.ui.msgBox(text + crlf() + memoryLine + crlf() +
                    "Please restart the MySQL service (or restart your machine) for " +
                    (changed.empty() ? "the settings of KORVA.ini" : "the new settings") + " to take effect.",
                MsgButtons::OK, MsgIcon::Information);
}

// The two query scripts: each erases both result files, then appends its queries' output to out.
LineList queryScript(const std::string& erasing, const std::string& out, const std::string& otherOut,
                     const std::string& creating, const LineList& queries, const std::string& error) {
    LineList body{"if exist " + out + " erase /Q " + out, "if exist " + otherOut + " erase /Q " + otherOut,
                  "echo File deleted.", creating};
    body.insert(body.end(), queries.begin(), queries.end());
    body.push_back("echo Creating file ..., wait...");
    return errorFoundScript(erasing, body, error, {"echo Done.", "exit"});
}

} // namespace

LineList getTextMyVariables(const std::string& mysqlDir, const std::string& dataDir) {
    const std::string client = batchQuoted(mysqlDir + "\\bin\\mysql.exe");
    const std::string out = batchQuoted(dataDir + "\\MyVariables.txt");
    LineList queries;
    for (const char* name :
         {"have_innodb", "sql_mode", "tmp_table_size", "key_buffer_size", "myisam_sort_buffer_size",
          "open_files_limit", "table_open_cache", "read_buffer_size", "read_rnd_buffer_size",
          "myisam_use_mmap", "join_buffer_size", "max_heap_table_size", "bulk_insert_buffer_size",
          "engine_condition_pushdown", "div_precision_increment"})
        queries.push_back(client + " -e \"show variables like '" + name + "';\" >> " + out);
    queries.push_back(client + " -e \"select 'end';\" >> " + out);
    return queryScript("echo erasing file MyVariables.txt...", out,
                       batchQuoted(dataDir + "\\MySQLMaxMemoryGB.bat"), "echo Creating file MyVariables.txt.",
                       queries, "echo Error: file 'MyVariables.txt' not found.");
}

LineList getTextMaxMemoryGB(const std::string& mysqlDir, const std::string& dataDir, bool innoDBEnabled) {
    const std::string out = batchQuoted(dataDir + "\\MySQLMaxMemoryGB.txt");
    std::string statement =
        "SELECT ( @@key_buffer_size + @@query_cache_size + @@tmp_table_size + "
        "@@max_heap_table_size + @@bulk_insert_buffer_size + "
        "(@@max_connections - 1) * ( @@read_buffer_size + @@read_rnd_buffer_size + "
        "@@sort_buffer_size + @@join_buffer_size + @@binlog_cache_size + @@thread_stack ) ";
    if (innoDBEnabled)
        statement +=
            " + @@innodb_buffer_pool_size + @@innodb_additional_mem_pool_size + @@innodb_log_buffer_size ";
    statement += " ) / 1073741824 AS MAX_MEMORY_GB \\G;";
    return queryScript("echo erasing file MySQLMaxMemoryGB.bat...", out,
                       batchQuoted(dataDir + "\\MyVariables.bat"), "echo Creating file MySQLMaxMemoryGB.txt.",
                       {batchQuoted(mysqlDir + "\\bin\\mysql.exe") + " -e \"" + statement + "\" >> " + out,
                        "echo end >> " + out},
                       "echo Error: file 'MySQLMaxMemoryGB.txt' not found.");
}

bool CreateFileMyVariables(Suite& s, bool& ended) {
    ended = false;
    try {
        return FindAFile(s, s.status.strMySQLDirectory + "\\bin", "mysql.exe", true) &&
               CreateSelectedTextFile(s, "MyVariables.bat") &&
               runQueryScript(s, "MyVariables.bat", "MyVariables.txt", ended);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "CreateFileMyVariables", "Utility");
        return false;
    }
}

bool getMaxMySQLMemoryGB(Suite& s, bool& ended) {
    ended = false;
    try {
        if (!FindAFile(s, s.status.strMySQLDirectory + "\\bin", "mysql.exe", false))
            return false;
        if (!CreateSelectedTextFile(s, "MySQLMaxMemoryGB.bat")) {
            s.ui.msgBox(errorReportText("", "getMaxMySQLMemoryGB", "Utility"), MsgButtons::OK, MsgWarning);
            return false;
        }
        return runQueryScript(s, "MySQLMaxMemoryGB.bat", "MySQLMaxMemoryGB.txt", ended);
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
    guardedWork(s, "cmdTuneMySQL_Click", kAutoLoadModule, [&] { tune(s); });
}

} // namespace korva
