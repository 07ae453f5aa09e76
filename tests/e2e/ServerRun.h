#pragma once
// A fresh sample machine (examples/new-machine) with MySQL 5.1 placed as its package installs
// it, on which the real suiterun runs headless with a control file. Whatever runs for the
// machine is stopped when it goes, also after a failed test.
#include "korva/platform/Machine.h"
#include "platform/machine/MachineProcesses.h"
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/MySQLPrograms.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korva::testing {

class ServerRun {
public:
    // availableMB: the machine's free memory, fixed so that the option file's sizes are known.
    ServerRun(const std::string& profile, const std::string& name, int availableMB = 2048)
        : m_dir(std::filesystem::temp_directory_path() /
                ("korva-server-" + std::to_string(::getpid()) + "-" + name)) {
        namespace fs = std::filesystem;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string cmd = "KORVA_BUILD='" + fs::path(KORVA_BIN_DIR).parent_path().string() +
                                "' bash '" KORVA_SOURCE_DIR "/examples/new-machine' '" + folder().string() +
                                "' " + profile + " > '" + (m_dir / "new-machine.log").string() + "' 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return;
        setAvailableMemory(availableMB);
        auto machine = Machine::open(folder());
        m_mysqlFolder = defaultMySQLFolder(*machine);
        placeMySQL51(*machine);
        m_ready = true;
    }
    ~ServerRun() {
        stopMachine(folder());
        std::filesystem::remove_all(m_dir);
    }
    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    bool ready() const { return m_ready; }
    std::string setupLog() const { return readHostFile(m_dir / "new-machine.log"); }
    std::filesystem::path folder() const { return m_dir / "machine"; }
    std::filesystem::path host(const std::string& winPath) const {
        return Machine::open(folder())->files().hostPath(winPath);
    }

    void setAvailableMemory(int megabytes) {
        std::string ini = readHostFile(folder() / "machine.ini");
        const auto at = ini.find("[memory]");
        const auto next = ini.find("\n[", at + 1);
        ini.replace(at, next == std::string::npos ? std::string::npos : next + 1 - at,
                    "[memory]\ntotal_bytes=4294967296\navailable_bytes=" +
                        std::to_string(static_cast<long long>(megabytes) * 1048576) + "\n");
        std::ofstream(folder() / "machine.ini", std::ios::trunc) << ini;
    }

    // Runs suiterun from the distribution with the control lines; its exit status.
    int suite(const std::string& controlLines, const std::string& arguments = "3") {
        std::ofstream(m_dir / "control.ctl", std::ios::trunc) << controlLines;
        std::filesystem::remove(transcriptPath());
        const std::string cmd =
            "cd '" + m_dir.string() + "' && env -u KORVA_MACHINE KORVA_UI=headless KORVA_CONTROL='" +
            (m_dir / "control.ctl").string() + "' KORVA_TRANSCRIPT='" + transcriptPath().string() +
            "' timeout 120 '" + (folder() / "drives/D/Support_Files/suiterun.exe").string() + "' " +
            arguments + " > '" + (m_dir / "stderr.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Waits until every process of the machine but its running services has ended: the scripts
    // a run started and left running. False when they still run at the limit.
    bool awaitScripts(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            std::set<int> services;
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(folder() / "services", ec))
                if (e.path().extension() == ".pid") {
                    int pid = 0;
                    std::ifstream(e.path()) >> pid;
                    services.insert(pid);
                }
            int script = 0;
            for (int pid : machineProcesses(folder()))
                if (!services.count(pid))
                    script = pid;
            if (!script)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            const int handle = static_cast<int>(::syscall(SYS_pidfd_open, script, 0));
            if (handle >= 0) {
                pollfd p{handle, POLLIN, 0};
                ::poll(&p, 1, static_cast<int>(left.count()));
                ::close(handle);
            }
        }
    }

    std::filesystem::path transcriptPath() const { return m_dir / "transcript.txt"; }
    std::string transcript() const { return readHostFile(transcriptPath()); }
    std::string suiteErrors() const { return readHostFile(m_dir / "stderr.txt"); }

    // A program of the machine run by its Windows path, as a script would; output and status.
    int program(const std::string& winPath, const std::string& arguments, std::string* output = nullptr) {
        const std::string cmd = "env -u KORVA_MACHINE '" + host(winPath).string() + "' " + arguments +
                                " > '" + (m_dir / "program.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        if (output)
            *output = readHostFile(m_dir / "program.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int net(const std::string& arguments, std::string* output = nullptr) {
        return program(Machine::open(folder())->system().systemDirectory() + "\\net.exe", arguments, output);
    }
    int mysql(const std::string& arguments, std::string* output = nullptr) {
        return program(m_mysqlFolder + "\\bin\\mysql.exe", arguments, output);
    }
    const std::string& mysqlFolder() const { return m_mysqlFolder; }
    // The machine's MySQL data folder (the sample's C:\MySQL).
    std::string readData(const std::string& name) const {
        return readHostFile(folder() / "drives/C/MySQL" / name);
    }

private:
    std::filesystem::path m_dir;
    bool m_ready = false;
    std::string m_mysqlFolder;
};

} // namespace korva::testing
