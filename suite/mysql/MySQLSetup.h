#pragma once
// MySQL set-up on tab 3: test, configuration, tuning. Button handlers are attached by
// wireMySQLTab (suite/shell/AutoLoadWiring.h).
#include "suite/shell/Suite.h"

#include <string>

namespace korva {

bool RunTestMySQL(Suite& s, bool silent);
bool IfProceedToConfigure(Suite& s, bool silent);
bool CreateScripts(Suite& s, bool silent);
void cmdConfigureStartMySQL_Click(Suite& s);
void cmdTestMySQL_Click(Suite& s);

} // namespace korva
