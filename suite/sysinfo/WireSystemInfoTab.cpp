#include "suite/shell/AutoLoadWiring.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

void wireSystemInfoTab(Suite& s, Form& autoLoad) {
    Control& fresh = autoLoad.ctl("cmdFresh");
    fresh.onClick = [&s] { cmdFresh_Click(s); };
}

} // namespace korva
