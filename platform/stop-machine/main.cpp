// stop-machine DIR: stops every running service of the machine in DIR and ends every other
// process that runs for it, so that nothing outlives the machine.
// stop-machine --wait DIR: stops nothing; waits until nothing but the machine's services runs
// for it (at most KORVA_STOP_WAIT seconds, default 120). Exit 5 when programs still run then.
#include "platform/machine/MachineProcesses.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const bool waitOnly = argc == 3 && std::string(argv[1]) == "--wait";
    if (argc != 2 && !waitOnly) {
        std::fprintf(stderr, "usage: stop-machine [--wait] DIR\n");
        return 1;
    }
    const char* name = argv[argc - 1];
    const std::filesystem::path folder = name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / "machine.ini", ec)) {
        std::fprintf(stderr, "stop-machine: %s is no machine (no machine.ini)\n", name);
        return 1;
    }
    int seconds = waitOnly ? 120 : 10;
    if (const char* wait = std::getenv("KORVA_STOP_WAIT"); wait && *wait)
        seconds = std::atoi(wait);
    if (waitOnly) {
        if (korva::awaitMachinePrograms(folder, std::chrono::seconds(std::max(seconds, 0))))
            return 0;
        std::fprintf(stderr, "stop-machine: programs of %s still run after %d seconds\n", name, seconds);
        return 5;
    }
    const korva::StopReport r = korva::stopMachine(folder, std::chrono::seconds(std::max(seconds, 0)));
    std::printf("stopped %d service(s) and %d other process(es) of %s%s\n", r.services, r.others, name,
                r.killed ? (" (" + std::to_string(r.killed) + " killed after the wait)").c_str() : "");
    return 0;
}
