#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/scripts/ScriptTexts.h"

namespace korva {

namespace {

std::string netCommand(const std::string& systemDir, bool netInSystemDir, const std::string& verb) {
    return (netInSystemDir ? batchPath(systemDir) + "\\" : std::string()) + "net " + verb + " MySQL";
}

} // namespace

LineList getTextControlFile(const std::string& mysqlDir) {
    auto call = [&](const std::string& script) {
        const std::string p = batchQuoted(mysqlDir + "\\" + script);
        return "if exist " + p + " call " + p;
    };
    return {"@echo off",
            "C:",
            "CD \\",
            "echo installing service...",
            call("x_InstallMySQLSvr.bat"),
            "echo starting service...",
            call("x_startMySQL.bat"),
            "echo granting rights...",
            call("x_grantMySQL.bat"),
            "echo Done."};
}

LineList getTextInstallMySQLSvr(const InstallServiceInput& in) {
    const std::string& m = in.mysqlDir;
    const std::string& d = in.dataDir;
    const std::string mysqld = batchQuoted(m + "\\bin\\mysqld.exe");
    const std::string data = batchQuoted(d + "\\data");
    const std::string backup = batchQuoted(d + "\\data" + in.backupSuffix);
    const std::string ini = batchQuoted(d + "\\KORVA.ini");
    LineList lines{
        "echo Installing and starting MySQL service...",
        "cd \\",
        netCommand(in.systemDir, in.netInSystemDir, "stop"),
        "if not exist " + mysqld + " goto aborted",
        mysqld + " --remove MySQL",
        "echo Done - removing MySQL service.",
        " ",
        "if not exist " + data + " goto Contiue1",
        "if exist " + backup + " rd /Q /S " + backup,
        "if exist " + data + " rename " + data + " " + batchQuoted("data" + in.backupSuffix),
        ":Contiue1",
        "if not exist " + batchQuoted(d) + " mkdir " + batchQuoted(d),
        "if not exist " + data + " mkdir " + data,
        "if not exist " + batchQuoted(d + "\\data\\test") + " mkdir " + batchQuoted(d + "\\data\\test"),
        "if not exist " + batchQuoted(d + "\\data\\mysql") + " mkdir " + batchQuoted(d + "\\data\\mysql"),
        "if not exist " + batchQuoted(d + "\\temp") + " mkdir " + batchQuoted(d + "\\temp"),
        "cd " + batchQuoted(d),
        "REM attrib -r " + batchQuoted(d + "\\*.*") + " /S /D",
        "REM attrib -h " + batchQuoted(d + "\\*.*") + " /S /D",
        "REM cd " + batchQuoted(m),
        "REM attrib -r " + batchQuoted(m + "\\*.*") + " /S /D",
        "REM attrib -h " + batchQuoted(m + "\\*.*") + " /S /D",
        "if exist " + ini + " copy " + ini + " " + batchQuoted(m + "\\KORVA.ini"),
    };
    if (in.resetData) {
        const std::string tables = batchQuoted(d + "\\data\\mysql\\*.*");
        const std::string pristine = batchQuoted(in.homeDir + "\\data\\mysql\\*.*");
        const std::string test = batchQuoted(d + "\\data\\test\\*.*");
        lines.push_back("if exist " + tables + " erase /Q /S " + tables);
        lines.push_back("if exist " + pristine + " copy  /Y " + pristine + " " + tables);
        lines.push_back("if exist " + test + " erase /Q /S " + test);
    }
    lines.insert(lines.end(), {
                                  "if not exist " + ini + " goto aborted",
                                  mysqld + " --install MySQL --defaults-file=" + ini,
                                  "goto end",
                                  ":aborted",
                                  "echo Error: failed to install service.",
                                  ":end",
                              });
    return lines;
}

LineList getTextStartMySQLLines(const std::string& name, const std::string& created,
                                const std::string& systemDir, bool netInSystemDir) {
    const std::string rule = "REM  ************************************************************************";
    return {"@echo off",
            rule,
            "REM     " + name + ": batch file to configure and start MySQL.",
            "REM                          Created: " + created,
            rule,
            " ",
            "cd \\",
            "echo start... MySQL ",
            netCommand(systemDir, netInSystemDir, "start"),
            "goto End",
            ":aborted",
            "echo Error: failed to start MySQL.",
            ":End"};
}

std::optional<LineList> getTextStartMySQL(Suite& s, const std::string& name, const std::string& systemDir) {
    try {
        const char* missing = s.status.strMySQLDirectory.empty()       ? "MySQL path"
                              : s.status.strMySQLDataDirectory.empty() ? "MySQL data path"
                                                                       : nullptr;
        if (missing) {
            s.ui.msgBox(std::string("Error: Failed to create 'Start MySQL' script due to ") + missing +
                            " not found. Error in getTextStartMySQL of module Utility.",
                        MsgButtons::OK, MsgIcon::Critical);
            return std::nullopt;
        }
        const std::string created = generalDateTime(s.machine.clock().now());
        return getTextStartMySQLLines(name, created, systemDir, CheckFileExists(s, systemDir, "net.exe"));
    } catch (const std::exception& e) {
        s.ui.msgBox("Error: " + errorDescription(e) + ". Error in getTextStartMySQL of module Utility.",
                    MsgButtons::OK, MsgWarning);
        return std::nullopt;
    }
}

LineList getTextGrantSql() {
    return {"GRANT ALL PRIVILEGES ON *.* TO 'root'@'localhost' WITH GRANT OPTION;",
            "CREATE USER ' '@'localhost';",
            "GRANT ALL PRIVILEGES ON *.* TO ''@'localhost' WITH GRANT OPTION;", "FLUSH PRIVILEGES;", "quit"};
}

LineList getTextGrantSql2() {
    return {"GRANT ALL PRIVILEGES ON *.* TO ''@'localhost' WITH GRANT OPTION;", "FLUSH PRIVILEGES;", "quit"};
}

LineList getTextGrantBat(const std::string& mysqlDir) {
    const std::string client = batchQuoted(mysqlDir + "\\bin\\mysql.exe");
    auto grant = [&](const std::string& sql) {
        return "if exist " + client + " " + client + " -u root mysql < " + batchQuoted(mysqlDir + "\\" + sql);
    };
    return {"Cls", grant("x_grantMySQL.sql"), grant("x_grantMySQL2.sql")};
}

LineList getTextMDMySQL(const std::string& newFolder) {
    return {"C:", "CD \\", "echo Creating MySQL folder...",
            "if not exist " + batchQuoted(newFolder) + " md " + batchQuoted(newFolder), "echo Done."};
}

LineList getTextTestMySQL(const std::string& mysqlDir) {
    const std::string& m = mysqlDir;
    const std::string ver = batchQuoted(m + "\\xMySQLver.txt");
    const std::string out = batchQuoted(m + "\\xtestMySQL.txt");
    const std::string client = batchQuoted(m + "\\bin\\mysql.exe");
    return {
        "echo Checking/testing MySQL...",
        "@echo off",
        "if exist " + ver + " erase " + ver,
        batchQuoted(m + "\\bin\\mysqladmin.exe") + " variables | find \" version \" > " + ver,
        "if exist " + out + " erase " + out,
        client + " -e \"show databases;\" >> " + out,
        client +
            " -e \"SELECT TABLE_NAME FROM `information_schema`.`TABLES` where TABLE_NAME='TABLES';\" >> " +
            batchQuoted(m + "\\xTestMySQL.txt"),
        "exit"};
}

} // namespace korva
