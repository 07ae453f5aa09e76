#pragma once
// A bare, unregistered sample machine (examples/new-machine --unregistered) on which Setup runs
// the whole installation headless with examples/install.ctl.
#include "tests/e2e/SampleMachine.h"

#include <chrono>
#include <string>

namespace korva::testing {

class InstallRun : public SampleMachine {
public:
    InstallRun(const std::string& profile, const std::string& name)
        : SampleMachine("install", name, profile, "--unregistered") {}

    // Setup with the shipped control file, its transcript that of the given run; true when every
    // program it led to has ended (the restarted suites and their scripts), the machine's
    // services aside.
    bool install(int run = 1) {
        return headless(folder() / "drives/D/Setup.exe", KORVA_SOURCE_DIR "/examples/install.ctl", "", 60,
                        run) == 0 &&
               awaitScripts(std::chrono::seconds(90));
    }
};

} // namespace korva::testing
