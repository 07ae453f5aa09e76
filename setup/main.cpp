// Setup: the program the administrator starts first, from the distribution folder.
#include "korva/platform/Machine.h"
#include "korva/platform/UiFactory.h"
#include "setup/modRegisterOCX.h"

#ifdef KORVA_HAVE_QT
#include "platform/qt/QtUi.h"
#endif

#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    std::unique_ptr<korva::Machine> machine;
    try {
        machine = korva::Machine::openCurrent();
    } catch (const korva::MachineError& e) {
        std::cerr << "Setup: " << e.what() << '\n';
        return 2;
    }
#ifdef KORVA_HAVE_QT
    auto ui = korva::createUi(*machine, argc, argv, korva::createQtUi);
#else
    auto ui = korva::createUi(*machine, argc, argv, nullptr);
#endif
    ui->setAppTitle("Setup");
    korva::setup::Setup s{*machine, *ui};
    korva::setup::Main(s);
    ui->endProgram();
    return ui->run();
}
