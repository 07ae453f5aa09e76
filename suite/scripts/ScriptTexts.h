#pragma once
// The texts of the generated scripts, one builder per file of the dispatcher's catalogue.
// The builders taking plain values are pure: they build lines and show nothing.
#include "korva/platform/Clock.h"
#include "suite/scripts/Utility.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// Texts owned by the application and integration code (suite/install, suite/detect).
LineList getTextConfigureKORVA(Suite& s);
LineList getTextStartMySQLClient(Suite& s);
LineList getTextCopySMC(Suite& s);
LineList getTextExtractDBJARFile(Suite& s);

// A path as it must appear in a batch line: the command interpreter expands % even inside
// double quotes, so every % is doubled.
std::string batchPath(std::string_view path);
// The same enclosed in double quotes, as every path in a batch line is.
std::string batchQuoted(std::string_view path);
// A quoted path as the command of a CALL: CALL expands % a second time and doubles every
// caret, and the second reading halves only the carets outside quotes. So each % is written
// four times and each ^ stands outside the quotes, escaped ("a"^^"b").
std::string batchCallQuoted(std::string_view path);

// The frame of the small scripts that say what they do, work from the root of C: and end with
// one error line, which a body line reaches by "goto ErrorFound":
// @echo off, announce, C:, CD \, the body, goto end, :ErrorFound, error, :end, then after.
LineList errorFoundScript(const std::string& announce, const LineList& body, const std::string& error,
                          const LineList& after = {});

// A character Windows forbids in paths (" < > | * ?): in a batch line it would end the
// quoting, redirect, pipe or match other files.
bool hasForbiddenPathCharacter(std::string_view path);

// Year, month, day, hour, minute and second without leading zeros, run together.
std::string compactTimeStamp(const DateTime& t);

// x_cleanup.bat (32 lines); created is the general date and time text.
LineList getTextCleanup(const std::string& mysqlDir, const std::string& dataDir, const std::string& korvaDir,
                        const std::string& homeDir, const std::string& created);

// Service configuration scripts, all written into the MySQL folder.
LineList getTextControlFile(const std::string& mysqlDir);

struct InstallServiceInput {
    std::string mysqlDir, dataDir, homeDir, systemDir;
    bool netInSystemDir = false;
    std::string backupSuffix; // the time stamp, made unique among the data folder's siblings
    bool resetData = false;   // the data-initialisation flag
};
LineList getTextInstallMySQLSvr(const InstallServiceInput& in);

// x_startMySQL.bat (13 lines) from its parts.
LineList getTextStartMySQLLines(const std::string& name, const std::string& created,
                                const std::string& systemDir, bool netInSystemDir);
// The same after checking both MySQL folders (boxes as the configuration reports them);
// nullopt when a folder is missing or the build fails.
std::optional<LineList> getTextStartMySQL(Suite& s, const std::string& name, const std::string& systemDir);

LineList getTextGrantSql();
LineList getTextGrantSql2();
LineList getTextGrantBat(const std::string& mysqlDir);
LineList getTextMDMySQL(const std::string& newFolder);

// x_TestMySQL.bat (8 lines).
LineList getTextTestMySQL(const std::string& mysqlDir);

// Tuning queries, written into the data folder.
LineList getTextMyVariables(const std::string& mysqlDir, const std::string& dataDir);
LineList getTextMaxMemoryGB(const std::string& mysqlDir, const std::string& dataDir, bool innoDBEnabled);

// The option file KORVA.ini and MySQL.txt.
struct OptionFileInput {
    std::string portText;    // text of txtPortNumber
    std::string mysqlDir;    // strMySQLDirectory
    std::string dataDir;     // strMySQLDataDirectory
    std::string dataDirText; // text of txtMySQLDataDir, only compared with dataDir
    std::string created;     // general date and time text
};
// Both show the port and data-folder warnings and return nullopt after an unexpected failure.
std::optional<LineList> getMyini(Suite& s, const OptionFileInput& in, std::int32_t availableMB);
std::optional<LineList> getMyini_short(Suite& s, const OptionFileInput& in);
LineList getTextMySQLTxt(const std::string& portText);

} // namespace korva
