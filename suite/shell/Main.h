#pragma once
// Entry of suiterun: run mode, home directory, and the main window's public procedures.
#include "suite/core/Suite.h"
#include "suite/scripts/Utility.h" // getHomeDir

#include <string>

namespace korva {

// Main of module Utility: commandLine is the program's command line (arguments joined by blanks).
void Main(Suite& s, const std::string& commandLine);

// AutoLoad's public method: writes and starts the clean-up script.
bool CleanUp(Suite& s);

} // namespace korva
