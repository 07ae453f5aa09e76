#include "suite/scripts/ScriptTexts.h"

namespace korva {

std::string batchPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

std::string batchQuoted(std::string_view path) {
    std::string out = "\"";
    out += batchPath(path);
    out += '"';
    return out;
}

std::string batchCallQuoted(std::string_view path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '%')
            out += "%%%%";
        else if (c == '^')
            out += "\"^^\"";
        else
            out += c;
    }
    out += '"';
    return out;
}

LineList errorFoundScript(const std::string& announce, const LineList& body, const std::string& error,
                          const LineList& after) {
    LineList lines{"@echo off", announce, "C:", "CD \\"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.insert(lines.end(), {"goto end", ":ErrorFound", error, ":end"});
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

bool hasForbiddenPathCharacter(std::string_view path) {
    return path.find_first_of("\"<>|*?") != std::string_view::npos;
}

std::string compactTimeStamp(const DateTime& t) {
    return std::to_string(t.year) + std::to_string(t.month) + std::to_string(t.day) + std::to_string(t.hour) +
           std::to_string(t.minute) + std::to_string(t.second);
}

LineList getTextCleanup(const std::string& mysqlDir, const std::string& dataDir, const std::string& korvaDir,
                        const std::string& homeDir, const std::string& created) {
    const std::string m = batchPath(mysqlDir), d = batchPath(dataDir), k = batchPath(korvaDir),
                      h = batchPath(homeDir);
    const std::string targets[] = {
        k + "\\xConfigureKORVA.bat",
        m + "\\x_ExtractDBJARFile.bat",
        d + "\\xMySQLver.txt",
        d + "\\xtestMySQL.txt",
        d + "\\MyVariables.bat",
        d + "\\MyVariables.txt",
        d + "\\MySQLMaxMemoryGB.bat",
        d + "\\MySQLMaxMemoryGB.txt",
        m + "\\x_*.sql",
        m + "\\x_*.bat",
        m + "\\xCopySMC.bat",
        m + "\\StartMySQLClient.bat",
        m + "\\MDMySQL.bat",
        m + "\\xOpenAnExplore.bat",
        m + "\\xtestMySQL.txt",
        m + "\\xMySQLver.txt",
        m + "\\x_log_inst.txt",
        m + "\\x_log_start.txt",
        m + "\\x_log_cleanup.txt",
        m + "\\x_log_grant.txt",
        m + "\\x_installMySQL.bat",
        m + "\\x_msg.txt",
        m + "\\xUninstMySQL4.bat",
        m + "\\xStopMySQL.bat",
        m + "\\xRemoveMySQL.bat",
        h + "\\RegisterOCX.bat",
    };
    LineList lines{
        "@echo off",
        "REM xcleanup.bat: used to delete temporary files when installing MySQL. This file is safe to "
        "delete. ",
        "REM               Created: " + created,
    };
    for (const auto& p : targets)
        lines.push_back("if exist \"" + p + "\" erase \"" + p + "\"");
    lines.insert(lines.end(), {":End", "@echo on", "exit"});
    return lines;
}

} // namespace korva
