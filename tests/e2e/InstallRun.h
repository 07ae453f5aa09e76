#pragma once
// A bare, unregistered sample machine (examples/new-machine --unregistered) on which Setup runs
// the installation headless with examples/install.ctl, whole or up to one of its steps, and the
// suite may be started again afterwards. The machine's server is stopped when it goes, also
// after a failure.
#include "korva/platform/Machine.h"
#include "platform/machine/MachineProcesses.h"
#include "platform/testing/MachineBuilder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace korva::testing {

class InstallRun {
public:
    explicit InstallRun(const std::string& profile, const std::string& name)
        : m_dir(std::filesystem::temp_directory_path() /
                ("korva-install-" + std::to_string(::getpid()) + "-" + name)) {
        namespace fs = std::filesystem;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string cmd = "KORVA_BUILD='" + fs::path(KORVA_BIN_DIR).parent_path().string() +
                                "' bash '" KORVA_SOURCE_DIR "/examples/new-machine' '" + machine().string() +
                                "' " + profile + " --unregistered > '" +
                                (m_dir / "new-machine.log").string() + "' 2>&1";
        m_ready = std::system(cmd.c_str()) == 0;
    }
    ~InstallRun() {
        stopMachine(machine());
        std::filesystem::remove_all(m_dir);
    }
    InstallRun(const InstallRun&) = delete;
    InstallRun& operator=(const InstallRun&) = delete;

    bool ready() const { return m_ready; }
    std::string setupLog() const { return readHostFile(m_dir / "new-machine.log"); }
    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path machine() const { return m_dir / "machine"; }
    std::filesystem::path host(const std::string& winPath) const {
        return Machine::open(machine())->files().hostPath(winPath);
    }
    std::filesystem::path transcriptPath() const { return m_dir / "transcript.txt"; }
    std::string transcript() const { return readHostFile(transcriptPath()); }
    std::string stderrText() const { return readHostFile(m_dir / "stderr.txt"); }

    // Setup with the shipped control file; true when every program it led to has ended (the
    // restarted suites and their scripts), the machine's services aside.
    bool install() { return run(machine() / "drives/D/Setup.exe", kShipped); }
    // Setup with the shipped answers and steps up to the comment line that starts with upTo.
    bool installUpTo(const std::string& upTo) {
        const std::string shipped = readHostFile(kShipped);
        const auto at = shipped.find("\n" + upTo);
        if (at == std::string::npos)
            return false;
        std::ofstream(m_dir / "install.ctl", std::ios::trunc) << shipped.substr(0, at + 1);
        return run(machine() / "drives/D/Setup.exe", m_dir / "install.ctl");
    }
    // The suite started again by the user: the shipped answers, the splash and the
    // announcement passed, then the lines. The transcript then holds this run alone.
    bool suite(const std::string& lines) {
        std::istringstream shipped(readHostFile(kShipped));
        std::string control;
        for (std::string line; std::getline(shipped, line);)
            if (line.starts_with("answer "))
                control += line + "\n";
        std::ofstream(m_dir / "suite.ctl", std::ios::trunc) << control << "key\ntick TimerMsg 31\n" << lines;
        std::filesystem::remove(transcriptPath());
        return run(machine() / "drives/D/Support_Files/suiterun.exe", m_dir / "suite.ctl");
    }

    // A machine program run by its Windows path, as a user at its command line would; its
    // output and exit status.
    int program(const std::string& winPath, const std::string& arguments, std::string& output) const {
        const std::string cmd = "env -u KORVA_MACHINE '" +
                                Machine::open(machine())->files().hostPath(winPath).string() + "' " +
                                arguments + " > '" + (m_dir / "program.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        output = readHostFile(m_dir / "program.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static constexpr const char* kShipped = KORVA_SOURCE_DIR "/examples/install.ctl";

    bool run(const std::filesystem::path& program, const std::filesystem::path& control) {
        namespace fs = std::filesystem;
        const std::string cmd =
            "cd '" + m_dir.string() + "' && env -u KORVA_MACHINE KORVA_UI=headless KORVA_CONTROL='" +
            control.string() + "' KORVA_TRANSCRIPT='" + transcriptPath().string() + "' timeout 60 '" +
            program.string() + "' > '" + (m_dir / "stderr.txt").string() + "' 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        std::error_code ec;
        while (std::chrono::steady_clock::now() < deadline) {
            std::set<int> services;
            for (const auto& e : fs::directory_iterator(machine() / "services", ec))
                if (e.path().extension() == ".pid") {
                    int pid = 0;
                    std::ifstream(e.path()) >> pid;
                    services.insert(pid);
                }
            const auto running = machineProcesses(machine());
            if (std::all_of(running.begin(), running.end(), [&](int pid) { return services.count(pid) > 0; }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::filesystem::path m_dir;
    bool m_ready = false;
};

} // namespace korva::testing
