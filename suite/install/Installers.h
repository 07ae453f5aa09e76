#pragma once
// Installers, documents, the KORVA configuration and Windows integration.
#include "suite/shell/Suite.h"

#include <string>

namespace korva {

void SetupInstallPrograms(Suite& s);
// AutoLoad's OpenAFile: opens one document of a folder with its associated program.
void OpenAFile(Suite& s, const std::string& folder, const std::string& fileName);
bool ConfigureKORVA(Suite& s, bool silent);
bool CheckUpdateMasterConfigFile(Suite& s);
void CreateDesktopIconVariable(Suite& s);

} // namespace korva
