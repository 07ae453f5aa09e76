#pragma once
// The KORVA default database: verification of its table files and re-install.
#include "suite/core/Suite.h"

namespace korva {

bool SearchKORVADB(Suite& s, bool bSuppressErrMsg);
bool FindDBFiles(Suite& s);
void InstallKORVADefaultDB(Suite& s);

} // namespace korva
