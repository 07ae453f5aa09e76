#pragma once
// Finding the KORVA application folder: the quick search and the thorough search.
#include "suite/core/Suite.h"

#include <string>

namespace korva {

bool SearchKORVAStep1(Suite& s, bool bSuppressErrMsg);
bool SearchKORVAStep2(Suite& s, const std::string& startFolder, const std::string& folderName);
bool CheckUpdateKORVA(Suite& s, bool bSuppressErrMsg);
std::string SearchKORVAfileRecursive(Suite& s, const std::string& startFolder, const std::string& fileName,
                                     const std::string& textToFind, const std::string& expected,
                                     bool bSuppressErrMsg);
bool SearchAfileRecursive(Suite& s, const std::string& folder, const std::string& parent,
                          const std::string& fileName, const std::string& textToFind,
                          const std::string& expected, bool showProgress);
std::string getKORVAHomeDir(Suite& s, const std::string& path);
// Public method of frmSelectKORVADirectory.
bool SearchKORVA(Suite& s, bool bSuppressErrMsg);

// The status record names a usable KORVA folder: "strKORVADirectory" neither empty nor "Unknown"
// and "strStatusKORVADirectory" exactly "Installed".
bool KORVAFolderKnown(const Suite& s);

// The identifying files of a KORVA root R (without the release-date test): setenv.bat with its
// ANT_HOME line, the main window source, ant.bat and KORVAMaster.bat.
bool HasAntHomeLine(Suite& s, const std::string& root);
bool HasKORVAProgramFiles(Suite& s, const std::string& root);
// Publishes R as the application folder (or "Unknown" for all three keys) and shows or hides
// FrameImportantInstallKORVA.
void AcceptKORVA(Suite& s, const std::string& root);
void RejectKORVA(Suite& s);

} // namespace korva
