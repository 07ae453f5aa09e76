#include "platform/testing/MySQLPrograms.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace korva::testing {

namespace {

void copyProgram(Machine& machine, const std::string& built, const std::string& winPath) {
    const fs::path target = machine.files().hostPath(winPath);
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(KORVA_BIN_DIR) / built, target, fs::copy_options::overwrite_existing);
}

// True when the process ended within limitMs.
bool awaitEnd(int pid, int limitMs) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, limitMs) > 0;
    ::close(fd);
    return ended;
}

// Whether the process belongs to the machine (its command line or environment names the
// folder), so a stale pid file never ends a stranger.
bool ofMachine(int pid, const fs::path& machineFolder) {
    const std::string folder = fs::absolute(machineFolder).lexically_normal().string();
    for (const char* part : {"cmdline", "environ"}) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + part);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find(folder) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

void placeMySQL51(Machine& machine, const MySQLPlacement& p) {
    for (const char* program : {"mysqld", "mysql", "mysqladmin"})
        copyProgram(machine, program, p.folder + "\\bin\\" + program + ".exe");
    copyProgram(machine, "net", machine.system().systemDirectory() + "\\net.exe");
    const std::string key = "SOFTWARE\\MySQL AB\\MySQL Server 5.1";
    Registry& reg = machine.registry();
    reg.createKey(key);
    reg.setValue(key, "Location", RegValue::text(p.folder + "\\"));
    reg.setValue(key, "Version", RegValue::text(p.version));
    reg.setValue(key, "DataLocation", RegValue::text(p.dataLocation));
}

fs::path builtSystemTables() {
    return fs::path(KORVA_BIN_DIR).parent_path() / "distribution" / "data" / "mysql";
}

void stopServices(const fs::path& machineFolder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(machineFolder / "services", ec)) {
        if (entry.path().extension() != ".pid")
            continue;
        int pid = 0;
        std::ifstream(entry.path()) >> pid;
        if (pid <= 0 || !ofMachine(pid, machineFolder) || ::kill(pid, SIGTERM) != 0)
            continue;
        if (!awaitEnd(pid, 30000)) {
            ::kill(pid, SIGKILL);
            awaitEnd(pid, 5000);
        }
    }
}

} // namespace korva::testing

namespace korva::testing {

std::vector<int> machineProcesses(const fs::path& machineFolder) {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(name);
        if (pid != ::getpid() && ofMachine(pid, machineFolder))
            pids.push_back(pid);
    }
    return pids;
}

} // namespace korva::testing
