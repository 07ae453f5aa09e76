// The one way a machine program opens its machine, shared by both builds.
#include "korva/platform/Machine.h"

#include <iostream>

namespace korva {

std::unique_ptr<Machine> Machine::openCurrentOrSay(std::string_view prefix) {
    try {
        return openCurrent();
    } catch (const std::exception& e) {
        std::cerr << prefix << e.what() << '\n';
        return nullptr;
    }
}

} // namespace korva
