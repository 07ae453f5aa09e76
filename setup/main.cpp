// Setup: the program the administrator starts first, from the distribution folder.
#include "korva/platform/ProgramStart.h"
#include "setup/modRegisterOCX.h"

int main(int argc, char** argv) {
    auto machine = korva::openProgramMachine("Setup");
    if (!machine)
        return 2;
    auto ui = korva::createProgramUi(*machine, argc, argv, "Setup");
    if (!ui)
        return 2;
    korva::setup::Setup s{*machine, *ui};
    return korva::untilRunEnds([&] {
        korva::setup::Main(s);
        ui->endProgram();
        return ui->run();
    });
}
