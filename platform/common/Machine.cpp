// What a machine is alike in both builds: how a machine program opens it, its program's folder.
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

std::string Machine::programFolder() const {
    const std::size_t slash = m_programPath.find_last_of('\\');
    if (slash == std::string::npos)
        return {};
    if (slash == 2)
        return m_programPath.substr(0, 3); // App.Path of a program at the root is "D:\"
    return m_programPath.substr(0, slash);
}

} // namespace korva
