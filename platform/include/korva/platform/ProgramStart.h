#pragma once
// What every program's main() does first: open the machine it runs on and make its Ui.
// Inline, because whether the Qt back end is linked is the program's build choice.
#include "korva/platform/Machine.h"
#include "korva/platform/UiFactory.h"

#ifdef KORVA_HAVE_QT
#include "platform/qt/QtUi.h"
#elif defined(KORVA_HAVE_WIN32UI)
#include "platform/win32ui/Win32Ui.h"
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

// The Ui chosen by the environment, titled with the program's name.
inline std::unique_ptr<Ui> createProgramUi(Machine& machine, int& argc, char** argv,
                                           const std::string& title) {
#ifdef KORVA_HAVE_QT
    auto ui = createUi(machine, argc, argv, createQtUi);
#elif defined(KORVA_HAVE_WIN32UI)
    auto ui = createUi(machine, argc, argv, createWin32Ui); // Windows' controls in Qt's place
#else
    auto ui = createUi(machine, argc, argv, nullptr);
#endif
    ui->setAppTitle(title);
    return ui;
}

} // namespace korva
