#pragma once
// The component status record's setters and the System Information tab.
#include "suite/core/Suite.h"

#include <string>

namespace korva {

void fillKORVAInfo(Suite& s, const std::string& key, const std::string& value);
void fillKORVAInfoStatus(Suite& s, const std::string& key, const std::string& value);
void iniKORVASystemInfo(Suite& s);

bool FillWinSysInfo(Suite& s);
void Get_Memory(Suite& s);
bool CheckDirectoryExists(Suite& s, const std::string& path, bool unused = false);

} // namespace korva
