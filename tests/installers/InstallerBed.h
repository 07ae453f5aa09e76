#pragma once
// A sample machine made by examples/new-machine from a profile, the distribution's built
// programs run on it as the machine would run them, and a suite opened on it to judge the result.
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/core/Suite.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace korva::testing {

namespace fs = std::filesystem;

class InstallerBed {
public:
    explicit InstallerBed(const std::string& profile) {
        m_dir = fs::temp_directory_path() / ("korva-installers-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const fs::path build = fs::path(KORVA_BIN_DIR).parent_path();
        const std::string cmd =
            "KORVA_BUILD='" + build.string() + "' bash '" KORVA_SOURCE_DIR "/examples/new-machine' '" +
            machineDir().string() + "' " + profile + " > '" + (m_dir / "new-machine.log").string() + "' 2>&1";
        m_ready = std::system(cmd.c_str()) == 0;
        EXPECT_TRUE(m_ready) << readHostFile(m_dir / "new-machine.log");
    }
    ~InstallerBed() {
        m_suite.reset();
        m_machine.reset();
        fs::remove_all(m_dir);
    }
    InstallerBed(const InstallerBed&) = delete;
    InstallerBed& operator=(const InstallerBed&) = delete;

    bool ready() const { return m_ready; }
    fs::path dir() const { return m_dir; }
    fs::path machineDir() const { return m_dir / "machine"; }
    fs::path drive(char letter) const { return machineDir() / "drives" / std::string(1, letter); }

    // Runs a host command line with the machine named by KORVA_MACHINE and no display; its
    // output (both streams) is kept in output(). Returns the exit status.
    int run(const std::string& commandLine, const std::string& environment = {}) {
        return runIn(m_dir, commandLine, environment);
    }
    // The same in another working folder.
    int runIn(const fs::path& folder, const std::string& commandLine, const std::string& environment = {}) {
        const std::string cmd =
            "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY KORVA_MACHINE='" +
            machineDir().string() + "' KORVA_UI=headless " + environment + " timeout 60 " + commandLine +
            " > '" + (m_dir / "output.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        m_output = readHostFile(m_dir / "output.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return m_output; }

    // A suite on the machine as it is now (reopened, so it sees what the programs changed).
    Suite& suite() {
        m_suite.reset();
        m_machine = Machine::open(machineDir());
        ui = std::make_unique<ScriptedUi>();
        m_suite = std::make_unique<Suite>(*m_machine, *ui);
        return *m_suite;
    }
    Machine& machine() { return *m_machine; }
    std::unique_ptr<ScriptedUi> ui;

private:
    fs::path m_dir;
    bool m_ready = false;
    std::string m_output;
    std::unique_ptr<Machine> m_machine;
    std::unique_ptr<Suite> m_suite;
};

} // namespace korva::testing
