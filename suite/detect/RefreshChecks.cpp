// Re-running the component checks after an install: RefreshKORVASystemInfo.
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"

#include <exception>

namespace korva {

namespace {

bool isKnown(const std::string& v) {
    return !v.empty() && v != kUnknown;
}

} // namespace

void RefreshKORVASystemInfo(Suite& s, bool& result, bool /*unused*/, bool bSuppressErrMsg) {
    s.ui.setBusy(true);
    try {
        CheckUpdateMySQL50(s, true);
        CheckUpdateJava16(s, bSuppressErrMsg);
        result = CheckUpdateMySQL51(s, bSuppressErrMsg);

        const std::string& dataDir = s.status.strMySQLDataDirectory;
        s.forms().AutoLoad().ctl("Label16").setCaption(
            isKnown(dataDir) ? "2. View KORVA Database design. For more details, refer to files in '" +
                                   dataDir + "\\data\\" + gKORVADefaultDB + "\\readme'."
                             : "2. View KORVA Database design.");

        CheckQueryBrowser(s, true);
        CheckODBC(s, bSuppressErrMsg);
    } catch (const std::exception& e) {
        if (!bSuppressErrMsg)
            reportError(s.ui, e, "RefreshKORVASystemInfo", "Utility");
    }
    s.ui.setBusy(false);
}

} // namespace korva
