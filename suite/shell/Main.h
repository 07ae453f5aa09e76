#pragma once
// Entry of suiterun: run mode, home directory, and the main window's public procedures.
#include "suite/core/Suite.h"

#include <string>

namespace korva {

// Main of module Utility: commandLine is the program's command line (arguments joined by blanks).
void Main(Suite& s, const std::string& commandLine);
std::string getHomeDir(Suite& s);

// AutoLoad's public method and its unload, called by the buttons that restart the suite.
bool CleanUp(Suite& s);
void AutoLoad_Unload(Suite& s);

} // namespace korva
