#pragma once
// A picture of a form's window, for documentation and for checking the layout.
#include "korva/platform/Form.h"

#include <string>

namespace korva {

// Renders the form in a window of its own (no events reach the model), optionally on one page
// of its first tab control, and writes a PNG: a tabbed window at 1024x768, others at their size. Needs a
// QApplication. False when it cannot write.
bool saveScreenshot(Form& form, const std::string& pngPath, int tab = -1);

} // namespace korva
