#pragma once
// The build's windowed back end: Qt on Linux, Windows' own controls in the Windows build. Each
// program links exactly one library that defines it (CMake target korva::windowed_ui); a build
// without windows links one whose answer is null.
#include "korva/platform/BasicUi.h"

#include <memory>

namespace korva {

// A windowed Ui, or null when this build has none (the caller then runs headless).
std::unique_ptr<BasicUi> createWindowedUi(int& argc, char** argv);

} // namespace korva
