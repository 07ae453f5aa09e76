#pragma once
// MySQL set-up on tab 3: install, directories and port, configuration, test, tuning. Button
// handlers are attached by wireMySQLTab (suite/shell/AutoLoadWiring.h).
#include "suite/core/Suite.h"

#include <string>

namespace korva {

// Test: sets gMySQLWorks and gMySQLTestMessage; true exactly when the server works.
bool RunTestMySQL(Suite& s, bool silent);
void cmdTestMySQL_Click(Suite& s);

// Configuration.
bool IfProceedToConfigure(Suite& s, bool silent);
bool CreateScripts(Suite& s, bool silent);
void ExecuteConfigMySQL(Suite& s);
bool UpdateRegDataLocation(Suite& s, const std::string& key, const std::string& valueName,
                           const std::string& data);
void cmdConfigureStartMySQL_Click(Suite& s);

// Install, directories and port.
void cmdExecuteInstallMySQL_Click(Suite& s);
void cmdBrowseDataDirectory_Click(Suite& s);
void txtMySQLDataDir_LostFocus(Suite& s);
void txtPortNumber_LostFocus(Suite& s);
// A typed folder that holds a character Windows forbids in paths; shows why and returns true.
bool RefuseBadFolder(Suite& s, const std::string& folder);

// Tuning.
bool CreateFileMyVariables(Suite& s);
bool getMaxMySQLMemoryGB(Suite& s);
bool OptimizeConfig(Suite& s);
void cmdTuneMySQL_Click(Suite& s);

} // namespace korva
