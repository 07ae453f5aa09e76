#pragma once
// A suite on a throw-away Windows 7 machine with the library registered and the suite in
// D:\Support_Files, recording every program the machine's shell starts.
#include "korva/platform/Form.h"
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/core/Forms.h"
#include "suite/core/Suite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korva::testing {

struct ShellStartSeen {
    std::string file, parameters;
};

class AutoLoadFixture : public ::testing::Test {
protected:
    static MachineBuilder sampleMachine() {
        MachineBuilder b;
        b.win7x64()
            .registerKORVALib()
            .file("D:\\Support_Files\\suiterun.exe", "program")
            .dir("D:\\readme")
            .program("D:\\Support_Files\\suiterun.exe");
        return b;
    }

    void make(MachineBuilder& builder) {
        m_machine = builder.build();
        suite = std::make_unique<Suite>(m_machine->machine(), ui);
        m_machine->machine().shell().setObserver(
            [this](const std::string& file, const std::string& parameters, int) {
                starts.push_back({file, parameters});
            });
    }
    void make() {
        MachineBuilder b = sampleMachine();
        make(b);
    }

    Suite& s() { return *suite; }
    Machine& machine() { return m_machine->machine(); }
    Form& autoLoad() { return suite->forms().AutoLoad(); }
    Control& ctl(const std::string& name) { return autoLoad().ctl(name); }
    // Loads and shows the main window as Main does for a run mode other than 0.
    void showMainWindow() { ui.showForm(autoLoad(), false); }

    bool started(const std::string& fileFragment, const std::string& parameters) const {
        for (const auto& st : starts)
            if (st.file.find(fileFragment) != std::string::npos && st.parameters == parameters)
                return true;
        return false;
    }

    std::unique_ptr<TestMachine> m_machine;
    ScriptedUi ui;
    std::unique_ptr<Suite> suite;
    std::vector<ShellStartSeen> starts;
};

} // namespace korva::testing
