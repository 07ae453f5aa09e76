#include "suite/shell/AutoLoadWiring.h"

namespace korva {

void wireSystemInfoTab(Suite& /*s*/, Form& /*autoLoad*/) {}

} // namespace korva
