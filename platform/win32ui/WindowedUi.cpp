// The windowed back end the programs start with, in the Windows build: Windows' own controls.
#include "platform/win32ui/Win32Ui.h"

namespace korva {

std::unique_ptr<BasicUi> createWindowedUi(int& argc, char** argv) {
    return createWin32Ui(argc, argv);
}

} // namespace korva
