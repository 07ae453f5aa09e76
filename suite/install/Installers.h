#pragma once
// Installers, documents, the KORVA configuration and the "Refresh" button.
#include "suite/core/Suite.h"
#include "suite/scripts/Utility.h" // OpenAFile, startThroughLibrary

#include <string>

namespace korva {

void SetupInstallPrograms(Suite& s);
bool ConfigureKORVA(Suite& s, bool silent);
bool CheckUpdateMasterConfigFile(Suite& s);

// Button handlers of tabs 1, 4, 5 and 6.
void cmdInstalljava_Click(Suite& s);
void cmdInstallBrowser_Click(Suite& s);
void cmdInstallODBC_Click(Suite& s);
void cmdInstallKORVA_Click(Suite& s);
void cmdTestKORVA_Click(Suite& s);
// "Refresh": the checks again, then the KORVA configuration when it is pending.
void cmdFresh_Click(Suite& s);

// Tabs 1, 4, 5, 6 and 7 of the main window, their controls with their handlers, and the
// captions naming the release, set when the window loads.
void defineInstallJavaTab(Suite& s, Place page);
void defineInstallKORVATab(Suite& s, Place page);
void defineQueryBrowserTab(Suite& s, Place page);
void defineODBCTab(Suite& s, Place page);
void defineHelpTab(Suite& s, Place page);
void releaseCaptionsInstallJavaTab(Suite& s, Place page);
void releaseCaptionsInstallKORVATab(Suite& s, Place page);
void releaseCaptionsHelpTab(Suite& s, Place page);

} // namespace korva
