#pragma once
// The host processes that belong to a machine, and stopping them: what examples/stop-machine
// and the test fixtures use so that no process outlives its machine.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The bytes of a /proc file; empty when the process has gone meanwhile (ESRCH) or hides it.
std::string readProcFile(const std::filesystem::path& path);

// The value of the variable name in the process's environment; nullopt when it has none.
std::optional<std::string> processVariable(int pid, std::string_view name);

// True while the process runs (a zombie has ended: only its parent's wait is missing).
bool processAlive(int pid);

// Processes running for the machine in folder: those whose KORVA_MACHINE names it and those
// whose program lies inside it, when they run as this process's user, the machine's owner or
// the owner of one of its service folders. Never this process or one of its parents.
std::vector<int> machineProcesses(const std::filesystem::path& folder);

// machineProcesses without the machine's services (the processes its services/<name>.pid
// records name, and those they started): the scripts and programs of a run, which end on
// their own.
std::vector<int> machinePrograms(const std::filesystem::path& folder);

// Waits until machinePrograms is empty; false when programs still run at the limit.
bool awaitMachinePrograms(const std::filesystem::path& folder, std::chrono::milliseconds limit);

struct StopReport {
    int services = 0; // services stopped by their <machine>/services/<name>.pid
    int others = 0;   // other processes of the machine ended
    int killed = 0;   // of both, those that needed SIGKILL after the bound
};

// Stops every running service of the machine (SIGTERM, then SIGKILL after bound), removes
// their pid files, then ends every other process of the machine the same way.
StopReport stopMachine(const std::filesystem::path& folder,
                       std::chrono::milliseconds bound = std::chrono::seconds(10));

} // namespace korva
