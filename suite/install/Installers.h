#pragma once
// Installers, documents, the KORVA configuration and Windows integration.
#include "suite/core/Suite.h"
#include "suite/scripts/Utility.h" // startThroughLibrary

#include <string>

namespace korva {

void SetupInstallPrograms(Suite& s);
// OpenAFile: opens one document of a folder with its associated program. Its messages name
// module, the form that calls it (the main window or the splash).
void OpenAFile(Suite& s, const std::string& folder, const std::string& fileName,
               const char* module = "AutoLoad.frm");
bool ConfigureKORVA(Suite& s, bool silent);
bool CheckUpdateMasterConfigFile(Suite& s);
// Offers the MySQL client shortcut and the Path entries; the one-argument form is not silent.
void CreateDesktopIconVariable(Suite& s);
void CreateDesktopIconVariable(Suite& s, bool silent);
bool AlreadyInPath(Suite& s, const std::string& folder);
bool AddToEnvironmentVariable(Suite& s, const std::string& folder);

// Button handlers of tabs 1, 2, 4, 5 and 6 (the document buttons are wired from their table).
void cmdInstalljava_Click(Suite& s);
void cmdInstallBrowser_Click(Suite& s);
void cmdInstallODBC_Click(Suite& s);
void cmdInstallKORVA_Click(Suite& s);
void cmdTestKORVA_Click(Suite& s);
void cmdRemoveMySQL5027_Click(Suite& s); // suite/install/OlderMySQL.cpp

} // namespace korva
