#pragma once
// What every program's main() does first: open the machine it runs on and make its Ui.
// The windowed back end is the one the program links (WindowedUi.h).
#include "korva/platform/Automation.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Registry.h"
#include "korva/platform/Ui.h"
#include "korva/platform/UiFactory.h"
#include "korva/platform/WindowedUi.h"

#include <iostream>
#include <memory>
#include <string>

namespace korva {

// The machine, or null after telling why on stderr (the caller exits with status 2).
inline std::unique_ptr<Machine> openProgramMachine(const std::string& program) {
    try {
        return Machine::openCurrent();
    } catch (const MachineError& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return nullptr;
    }
}

// The Ui chosen by the environment, titled with the program's name; null after telling why
// on stderr when the control file cannot be used (the caller exits with status 2).
inline std::unique_ptr<Ui> createProgramUi(Machine& machine, int& argc, char** argv,
                                           const std::string& title) {
    std::unique_ptr<Ui> ui;
    try {
        ui = createUi(machine, argc, argv, createWindowedUi);
    } catch (const ControlFileError& e) {
        std::cerr << e.what() << '\n';
        return nullptr;
    }
    ui->setAppTitle(title);
    return ui;
}

// A registry that cannot be read fails every look at it alike: said once, in one box, and the
// program does nothing on it (false).
inline bool registryReadable(Machine& machine, Ui& ui) {
    try {
        machine.registry().openKey("SOFTWARE", RegAccess::Read);
        return true;
    } catch (const RegistryError& e) {
        ui.msgBox("Error: The registry of this machine cannot be read: " + std::string(e.what()) +
                      "\r\nThe suite cannot tell what is installed and does not start.",
                  MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
}

} // namespace korva
