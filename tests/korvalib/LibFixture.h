#pragma once
// A registered library on a throw-away machine, and an object made through its registration,
// as the suite makes them.
#include "korvalib/clsKORVALib.h"
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korva::testing {

class Lib {
public:
    explicit Lib(MachineBuilder builder = MachineBuilder().win7x64())
        : m_test(builder.registerKORVALib().build()),
          m_object(createObject<_clsKORVALib>(m_test->machine(), m_ui, kKORVALibProgId)) {}

    _clsKORVALib* operator->() const { return m_object.get(); }
    Machine& machine() { return m_test->machine(); }
    Registry& registry() { return m_test->machine().registry(); }
    ScriptedUi& ui() { return m_ui; }
    const std::filesystem::path& folder() const { return m_test->folder(); }

    // The texts of the boxes shown so far.
    std::vector<std::string> boxTexts() const { return m_ui.boxTexts(); }

private:
    std::unique_ptr<TestMachine> m_test;
    ScriptedUi m_ui;
    ComPtr<_clsKORVALib> m_object;
};

} // namespace korva::testing
