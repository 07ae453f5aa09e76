#pragma once
// Finding the KORVA application folder: the quick search and the thorough search.
#include "suite/shell/Suite.h"

#include <string>

namespace korva {

bool SearchKORVAStep1(Suite& s, bool bSuppressErrMsg);
bool SearchKORVAStep2(Suite& s, const std::string& startFolder, const std::string& folderName);
bool CheckUpdateKORVA(Suite& s, bool bSuppressErrMsg);
std::string SearchKORVAfileRecursive(Suite& s, const std::string& startFolder, const std::string& fileName,
                                     const std::string& textToFind, const std::string& expected,
                                     bool bSuppressErrMsg);
bool SearchAfileRecursive(Suite& s, const std::string& folder, const std::string& parent, const std::string& fileName,
                          const std::string& textToFind, const std::string& expected, bool showProgress);
std::string getKORVAHomeDir(Suite& s, const std::string& path);
// Public method of frmSelectKORVADirectory.
bool SearchKORVA(Suite& s, bool bSuppressErrMsg);

} // namespace korva
