// suiterun: the installation suite. Opens the machine it runs on and the user interface,
// then hands both to Main.
#include "suite/shell/Main.h"
#include "korva/platform/Machine.h"
#include "korva/platform/UiFactory.h"
#include "suite/shell/Suite.h"

#ifdef KORVA_HAVE_QT
#include "platform/qt/QtUi.h"
#endif

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    std::unique_ptr<korva::Machine> machine;
    try {
        machine = korva::Machine::openCurrent();
    } catch (const korva::MachineError& e) {
        std::cerr << "suiterun: " << e.what() << '\n';
        return 2;
    }

    // Declared before the Ui so that it outlives it: the Ui's windows still observe the forms
    // the Suite owns when run() returns with a form loaded.
    std::unique_ptr<korva::Suite> suite;
#ifdef KORVA_HAVE_QT
    auto ui = korva::createUi(*machine, argc, argv, korva::createQtUi);
#else
    auto ui = korva::createUi(*machine, argc, argv, nullptr);
#endif
    ui->setAppTitle("suiterun");

    // The command line as Windows hands it over: the arguments joined by blanks (after Qt has
    // taken its own options out).
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    suite = std::make_unique<korva::Suite>(*machine, *ui);
    korva::Main(*suite, commandLine);
    return ui->run();
}
