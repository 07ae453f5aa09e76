#pragma once
// What the install tests share: the machine's start journal and the distribution on drive D.
#include "tests/suite/SuiteFixture.h"

#include <string>
#include <vector>

namespace korva::testing {

// The starts the machine's shell recorded (see TestMachine::starts).
inline std::vector<std::string> starts(SuiteBed& bed) {
    return bed.test().starts();
}

} // namespace korva::testing
