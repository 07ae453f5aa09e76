#pragma once
// A bare, unregistered sample machine (examples/new-machine --unregistered) on which Setup runs
// the whole installation headless with examples/install.ctl. The machine's server is stopped
// when it goes, also after a failure.
#include "korva/platform/Machine.h"
#include "platform/machine/MachineProcesses.h"
#include "platform/testing/MachineBuilder.h"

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
    // Each run of install() has a transcript of its own: the first run's is transcript.txt.
    std::filesystem::path transcriptPath(int run = 1) const {
        return m_dir /
               (run == 1 ? std::string("transcript.txt") : "transcript" + std::to_string(run) + ".txt");
    }
    std::string transcript(int run = 1) const { return readHostFile(transcriptPath(run)); }
    std::string stderrText() const { return readHostFile(m_dir / "stderr.txt"); }

    // Setup with the shipped control file; true when every program it led to has ended (the
    // restarted suites and their scripts), the machine's services aside.
    bool install(int run = 1) {
        namespace fs = std::filesystem;
        const std::string cmd = "cd '" + m_dir.string() +
                                "' && env -u KORVA_MACHINE KORVA_UI=headless KORVA_CONTROL='" KORVA_SOURCE_DIR
                                "/examples/install.ctl' KORVA_TRANSCRIPT='" +
                                transcriptPath(run).string() + "' timeout 60 '" +
                                (machine() / "drives/D/Setup.exe").string() + "' > '" +
                                (m_dir / "stderr.txt").string() + "' 2>&1";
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

private:
    std::filesystem::path m_dir;
    bool m_ready = false;
};

} // namespace korva::testing
