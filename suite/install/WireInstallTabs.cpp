#include "suite/shell/AutoLoadWiring.h"

namespace korva {

void wireInstallTabs(Suite& /*s*/, Form& /*autoLoad*/) {}

} // namespace korva
