#pragma once
// The one QApplication of the Qt test program, made on first use (offscreen under CTest), and
// the machine the suite's Qt tests run on.
#include "platform/testing/MachineBuilder.h"

#include <QApplication>

#include <memory>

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

// The library registered and the suite at its place in the distribution.
inline std::unique_ptr<TestMachine> suiteMachine() {
    return MachineBuilder()
        .win7x64()
        .registerKORVALib()
        .file("D:\\Support_Files\\suiterun.exe", "program")
        .dir("D:\\readme")
        .program("D:\\Support_Files\\suiterun.exe")
        .build();
}

} // namespace korva::testing
