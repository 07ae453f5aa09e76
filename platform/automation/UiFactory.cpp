#include "korva/platform/UiFactory.h"

#include "korva/platform/Automation.h"
#include "korva/platform/HeadlessUi.h"
#include "korva/platform/Machine.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace korva {

std::unique_ptr<Ui> createUi(Machine& machine, int& argc, char** argv, QtUiFactory qt) {
    std::unique_ptr<BasicUi> ui;
    if (chooseUi() == UiKind::Qt) {
        if (qt)
            ui = qt(argc, argv);
        else
            std::fprintf(stderr, "built without Qt: running headless\n");
    }
    if (!ui)
        ui = std::make_unique<HeadlessUi>();
    machine.shell().setConsoleObserver(
        [raw = ui.get()](const std::shared_ptr<RunningScript>& script) { raw->openConsole(script); });
    if (auto automation = Automation::fromEnvironment(*ui)) {
        automation->watchShell(machine.shell());
        ui->attach(std::move(automation));
    }
    return ui;
}

} // namespace korva
