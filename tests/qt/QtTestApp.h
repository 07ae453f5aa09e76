#pragma once
// The one QApplication of the Qt test program, made on first use (offscreen under CTest).
#include <QApplication>

namespace korva::testing {

inline QApplication& ensureQtApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_qt";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own statics may already be gone.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

} // namespace korva::testing
