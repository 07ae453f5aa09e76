// The choice of back end, apart from createUi: programs that make their Ui without the
// automation (the machine's installers) use it without linking the automation.
#include "korva/platform/UiFactory.h"

#include <cstdlib>
#include <string_view>

namespace korva {

namespace {

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

} // namespace

UiKind chooseUi() {
    const char* ui = std::getenv("KORVA_UI");
    std::string_view choice = ui ? ui : "";
    if (choice == "headless")
        return UiKind::Headless;
#ifdef _WIN32
    return UiKind::Qt; // Windows always has its screen: the windowed back end
#endif
    if (choice == "qt" || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return UiKind::Qt;
    return UiKind::Headless;
}

} // namespace korva
