#pragma once
// Every form of the suite, for the tests that draw them all with a windowed back end.
#include "suite/core/Forms.h"

#include <vector>

namespace korva::testing {

// Each form, made now; the main window last, as unloading it ends the program.
inline std::vector<Form*> everyForm(Suite& s) {
    auto& f = s.forms();
    return {&f.frmSplash(),
            &f.frmMsg(),
            &f.frmSelectKORVADirectory(),
            &f.frmSelectDirectory(),
            &f.frmSelectDataDirectory(),
            &f.AutoLoad()};
}

} // namespace korva::testing
