// suiterun: the installation suite. Opens the machine it runs on and the user interface,
// then hands both to Main.
#include "suite/shell/Main.h"
#include "korva/platform/ProgramStart.h"
#include "suite/core/Suite.h"

#include <memory>
#include <string>

int main(int argc, char** argv) {
    auto machine = korva::openProgramMachine("suiterun");
    if (!machine)
        return 2;

    // Declared before the Ui so that it outlives it: the Ui's windows still observe the forms
    // the Suite owns when run() returns with a form loaded.
    std::unique_ptr<korva::Suite> suite;
    auto ui = korva::createProgramUi(*machine, argc, argv, "suiterun");
    if (!ui)
        return 2;

    // The command line as Windows hands it over: the arguments joined by blanks (after Qt has
    // taken its own options out).
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    suite = std::make_unique<korva::Suite>(*machine, *ui);
    return korva::untilRunEnds([&] {
        korva::Main(*suite, commandLine);
        return ui->run();
    });
}
