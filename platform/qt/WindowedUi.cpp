#include "korva/platform/WindowedUi.h"

#include "platform/qt/QtUi.h"

namespace korva {

std::unique_ptr<BasicUi> createWindowedUi(int& argc, char** argv) {
    return createQtUi(argc, argv);
}

} // namespace korva
