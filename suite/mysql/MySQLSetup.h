#pragma once
// MySQL set-up on tab 3: install, directories and port, configuration, test, tuning; the MySQL
// 5.0 remover of tab 2.
#include "suite/core/Place.h"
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

// Tabs 2 and 3 of the main window, their controls with their handlers, and the captions naming
// the release, set when the window loads (tab 3's with its start state).
void defineRemoveMySQLTab(Suite& s, Place page);
void defineSetupMySQLTab(Suite& s, Place page);
void releaseCaptionsRemoveMySQLTab(Suite& s, Place page);
void releaseCaptionsSetupMySQLTab(Suite& s, Place page);
// The design-time line of the MySQL version label, kept while no version is known: it must not
// claim an install that detection has not seen.
inline constexpr const char* kMySQLLineDesign =
    "- MySQL 5.1.32 has not been detected on this machine. Click 'Setup' to install it.";
// The small buttons of tab 3: "Update System", and two hidden ones.
void cmdUpdateSytem_Click(Suite& s);
void Command1_Click(Suite& s);
void Command2_Click(Suite& s);

// Tuning.
// Both return true when the query script started; ended: it also ended within the wait.
bool CreateFileMyVariables(Suite& s, bool& ended);
bool getMaxMySQLMemoryGB(Suite& s, bool& ended);
bool OptimizeConfig(Suite& s);
void cmdTuneMySQL_Click(Suite& s);

} // namespace korva
