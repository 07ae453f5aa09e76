#pragma once
// A suite on a throw-away machine with a scripted Ui: what every suite test starts from.
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/core/Forms.h"
#include "suite/core/Suite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korva::testing {

class SuiteBed {
public:
    // The library is registered unless the builder is told otherwise by the test.
    explicit SuiteBed(MachineBuilder builder = MachineBuilder().win7x64(), bool registerLib = true)
        : m_test((registerLib ? builder.registerKORVALib() : builder).build()), suite(m_test->machine(), ui) {
    }

    Machine& machine() { return m_test->machine(); }
    TestMachine& test() { return *m_test; }
    Form& win() { return suite.forms().AutoLoad(); }
    std::string caption(const std::string& control) { return win().ctl(control).caption(); }

    std::vector<std::string> boxTexts() const { return ui.boxTexts(); }

private:
    std::unique_ptr<TestMachine> m_test;

public:
    ScriptedUi ui;
    Suite suite;
};

} // namespace korva::testing
