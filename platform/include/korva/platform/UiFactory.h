#pragma once
// Picks the program's Ui: KORVA_UI=headless, KORVA_UI=qt, else Qt when a display is there
// (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set) and headless otherwise. Attaches the
// automation when KORVA_CONTROL or KORVA_TRANSCRIPT is set, with `start` lines from the
// machine's shell (the Ui must not outlive the machine). A control file that cannot be used
// throws ControlFileError.
#include "korva/platform/BasicUi.h"

#include <memory>

namespace korva {

class Machine;

// The windowed back end's maker (createWindowedUi, createQtUi), or nullptr: headless only.
using QtUiFactory = std::unique_ptr<BasicUi> (*)(int& argc, char** argv);

enum class UiKind { Headless, Qt };
// The choice by the environment alone.
UiKind chooseUi();

std::unique_ptr<Ui> createUi(Machine& machine, int& argc, char** argv, QtUiFactory qt);

} // namespace korva
