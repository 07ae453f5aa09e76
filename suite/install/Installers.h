#pragma once
// Installers, documents, the KORVA configuration and the "Refresh" button.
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

// Button handlers of tabs 1, 2, 4, 5 and 6 (the document buttons are wired from their table).
void cmdInstalljava_Click(Suite& s);
void cmdInstallBrowser_Click(Suite& s);
void cmdInstallODBC_Click(Suite& s);
void cmdInstallKORVA_Click(Suite& s);
void cmdTestKORVA_Click(Suite& s);
// "Refresh": the checks again, then the KORVA configuration when it is pending.
void cmdFresh_Click(Suite& s);

// Attaches the handlers of tabs 0, 1, 2, 4, 5, 6 and 7 once makeAutoLoad has made its controls.
void wireInstallTabs(Suite& s, Form& autoLoad);

} // namespace korva
