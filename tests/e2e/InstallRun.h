#pragma once
// A bare, unregistered sample machine (examples/new-machine --unregistered) on which Setup runs
// the installation headless with examples/install.ctl, whole or up to one of its steps, and the
// suite may be started again afterwards.
#include "tests/e2e/SampleMachine.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korva::testing {

class InstallRun : public SampleMachine {
public:
    InstallRun(const std::string& profile, const std::string& name)
        : SampleMachine("install", name, profile, "--unregistered") {}

    // Setup with the shipped control file, its transcript that of the given run; true when every
    // program it led to has ended (the restarted suites and their scripts), the machine's
    // services aside.
    bool install(int run = 1) { return finished(folder() / "drives/D/Setup.exe", kShipped, run); }
    // Setup with the shipped answers and steps up to the comment line that starts with upTo,
    // looked for among the steps (after the last answer line), not the answers' comments.
    bool installUpTo(const std::string& upTo) {
        const std::string shipped = readHostFile(kShipped);
        const auto steps = shipped.rfind("\nanswer ");
        const auto at = shipped.find("\n" + upTo, steps == std::string::npos ? 0 : steps);
        if (at == std::string::npos)
            return false;
        std::ofstream(dir() / "install.ctl", std::ios::trunc) << shipped.substr(0, at + 1);
        return finished(folder() / "drives/D/Setup.exe", dir() / "install.ctl", 1);
    }
    // The suite started again by the user: the shipped answers, the splash and the
    // announcement passed, then the lines. The transcript then holds this run alone.
    bool suite(const std::string& lines) {
        std::istringstream shipped(readHostFile(kShipped));
        std::string control;
        for (std::string line; std::getline(shipped, line);)
            if (line.starts_with("answer "))
                control += line + "\n";
        std::ofstream(dir() / "suite.ctl", std::ios::trunc) << control << "key\ntick TimerMsg 31\n" << lines;
        std::filesystem::remove(transcriptPath());
        return finished(folder() / "drives/D/Support_Files/suiterun.exe", dir() / "suite.ctl", 1);
    }

private:
    static constexpr const char* kShipped = KORVA_SOURCE_DIR "/examples/install.ctl";

    bool finished(const std::filesystem::path& program, const std::filesystem::path& control, int run) {
        return headless(program, control.string(), "", 60, run) == 0 &&
               awaitScripts(std::chrono::seconds(90));
    }
};

} // namespace korva::testing
