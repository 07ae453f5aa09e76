#include "suite/shell/AutoLoadWiring.h"

namespace korva {

void wireMySQLTab(Suite& /*s*/, Form& /*autoLoad*/) {}

} // namespace korva
