#pragma once
// The main window's own procedures. makeAutoLoad assembles it from the tabs that the folders
// define, each tab's controls with their handlers.
#include "suite/core/Place.h"
#include "suite/core/Suite.h"
#include "suite/mysql/MySQLSetup.h" // kMySQLLineDesign

#include <string>

namespace korva {

// Tab 0; the other tabs are defined by their folders (Installers.h, MySQLSetup.h).
void defineSystemInformationTab(Suite& s, Place page);
void releaseCaptionsSystemInformationTab(Suite& s, Place page);

// Lifecycle (AutoLoadLoad.cpp, AutoLoadUnload.cpp).
void AutoLoad_Load(Suite& s);
// The captions naming this release (AutoLoad.cpp): the window's, then each tab's, in order.
void SetReleaseCaptions(Suite& s);
// The MySQL version line from "strMySQLVersion"; a later version disables "Setup" and "Configure".
void setMySQLVersionLine(Suite& s);
// The "later than" rule of the MySQL version line, against gMySQLVersion.
bool isLaterMySQLVersion(const std::string& version);
void cmdClose_Click(Suite& s);

// Instruction line blink (AutoLoad.cpp).
void SSTabMain_GotFocus(Suite& s);
void Timer1_Timer(Suite& s);
void Timer2_Timer(Suite& s);

} // namespace korva
