#pragma once
// MySQL set-up on tab 3: install, directories and port, configuration, test, tuning. Button
// handlers are attached by wireMySQLTab.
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

// Windows integration after a working test: the MySQL client shortcut and the Path entries;
// the one-argument form is not silent.
void CreateDesktopIconVariable(Suite& s);
void CreateDesktopIconVariable(Suite& s, bool silent);
bool AlreadyInPath(Suite& s, const std::string& folder);
bool AddToEnvironmentVariable(Suite& s, const std::string& folder);

// "Remove 5.0" on tab 2, also offered by "Setup" when MySQL 5.0 is found.
void cmdRemoveMySQL5027_Click(Suite& s);

// Attaches the handlers of tab 3 and its dialogs once makeAutoLoad has made its controls.
void wireMySQLTab(Suite& s, Form& autoLoad);

// Tuning.
bool CreateFileMyVariables(Suite& s);
bool getMaxMySQLMemoryGB(Suite& s);
bool OptimizeConfig(Suite& s);
void cmdTuneMySQL_Click(Suite& s);

} // namespace korva
