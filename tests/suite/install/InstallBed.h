#pragma once
// What the install tests share: the machine's start journal and the distribution on drive D.
#include "tests/suite/SuiteFixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace korva::testing {

// The starts the machine's shell recorded, as "file" "parameters" -> code (without the time).
inline std::vector<std::string> starts(SuiteBed& bed) {
    std::vector<std::string> out;
    std::ifstream in(bed.machine().folder() / "journal.log");
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" start ");
        if (at != std::string::npos)
            out.push_back(line.substr(at + 7));
    }
    return out;
}

} // namespace korva::testing
