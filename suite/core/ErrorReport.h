#pragma once
// The suite's message convention for unexpected failures:
// "Error: " + description + " in " + procedure + " of module " + module, warning icon.
#include "korva/platform/Ui.h"
#include "korva/platform/VbError.h"

#include <exception>
#include <string>

namespace korva {

// The description a failure shows: a VbError's standard text, else the exception's message.
inline std::string errorDescription(const std::exception& e) {
    if (const auto* vb = dynamic_cast<const VbError*>(&e))
        return vb->description();
    return e.what();
}

inline std::string errorReportText(const std::string& description, const std::string& procedure,
                                   const std::string& module) {
    return "Error: " + description + " in " + procedure + " of module " + module;
}

inline void reportError(Ui& ui, const std::exception& e, const std::string& procedure,
                        const std::string& module) {
    ui.msgBox(errorReportText(errorDescription(e), procedure, module), MsgButtons::OK, MsgWarning);
}

} // namespace korva
