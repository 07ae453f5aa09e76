#pragma once
// makeAutoLoad creates every control of the main window, then each folder attaches the
// handlers of the buttons it owns.
#include "korva/platform/Form.h"
#include "suite/core/Suite.h"

namespace korva {

void wireSystemInfoTab(Suite& s, Form& autoLoad); // suite/sysinfo: tab 0 ("Refresh", ...)
void wireMySQLTab(Suite& s, Form& autoLoad);      // suite/mysql: tab 3 and its dialogs
void wireInstallTabs(Suite& s, Form& autoLoad);   // suite/install + suite/detect: tabs 1, 2, 4, 5, 6, 7

} // namespace korva
