#include "suite/shell/Main.h"

#include "korva/platform/ProgramStart.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbConvert.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <exception>
#include <optional>

namespace korva {

namespace {

// The tab a run mode opens the main window on; nullopt: an ordinary start with the splash.
std::optional<int> startTabOf(int runMode) {
    switch (runMode) {
    case 3:
        return 3;
    case 11:
        return 1;
    case 12:
        return 2;
    case 14:
        return 4;
    case 15:
        return 5;
    case 16:
        return 6;
    case 17:
        return 7;
    default:
        return std::nullopt;
    }
}

} // namespace

void Main(Suite& s, const std::string& commandLine) {
    if (!registryReadable(s.machine, s.ui))
        return;
    try {
        applyEnvironmentSettings(s.settings);

        const std::string line = vbTrim(commandLine);
        int runMode = 0;
        if (!line.empty() && IsAnInteger(Variant(line)))
            runMode = vbCInt(vbInt(vbParseNumber(line).value()));

        if (const auto tab = startTabOf(runMode)) {
            s.gStartTab = *tab;
            s.ui.showForm(s.forms().AutoLoad(), false);
        } else {
            s.gStartTab = 0;
            s.ui.showForm(s.forms().frmSplash(), false);
        }
    } catch (const std::exception& e) {
        reportError(s.ui, e, "Main", "- Utility.");
    }
}

} // namespace korva
