#pragma once
// What every program's main() does first: open the machine it runs on and make its Ui.
// Inline, because whether the Qt back end is linked is the program's build choice.
#include "korva/platform/Automation.h"
#include "korva/platform/Machine.h"
#include "korva/platform/UiFactory.h"

#ifdef KORVA_HAVE_QT
#include "platform/qt/QtUi.h"
#endif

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
#ifdef KORVA_HAVE_QT
        ui = createUi(machine, argc, argv, createQtUi);
#else
        ui = createUi(machine, argc, argv, nullptr);
#endif
    } catch (const ControlFileError& e) {
        std::cerr << e.what() << '\n';
        return nullptr;
    }
    ui->setAppTitle(title);
    return ui;
}

} // namespace korva
