#pragma once
// Registry-based detection of MySQL 5.1 / 5.0, the JDK, Query Browser and ODBC.
#include "suite/core/Suite.h"

#include <string>

namespace korva {

bool CheckUpdateMySQL51(Suite& s, bool bSuppressErrMsg);
bool CheckUpdateMySQL50(Suite& s, bool bSuppressErrMsg);
bool CheckUpdateJava16(Suite& s, bool bSuppressErrMsg);
bool CheckQueryBrowser(Suite& s, bool bSuppressErrMsg);
bool CheckODBC(Suite& s, bool bSuppressErrMsg);
bool CheckIfMySQLInstalled(Suite& s, const std::string& productName, bool bSuppressErrMsg);
bool CheckMySQLFilesExist(Suite& s, const std::string& directory, bool bSuppressErrMsg);
bool FindAFile(Suite& s, const std::string& directory, const std::string& fileName, bool bSuppressErrMsg);
// Every check again (5.0, Java, 5.1, Query Browser, ODBC); result: MySQL 5.1 was found.
void RefreshKORVASystemInfo(Suite& s, bool& result, bool unused, bool bSuppressErrMsg);

} // namespace korva
