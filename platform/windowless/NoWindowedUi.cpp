// The windowed back end of a build without one.
#include "korva/platform/WindowedUi.h"

#include <cstdio>

namespace korva {

std::unique_ptr<BasicUi> createWindowedUi(int& /*argc*/, char** /*argv*/) {
    std::fprintf(stderr, "built without Qt: running headless\n");
    return nullptr;
}

} // namespace korva
