// stop-machine DIR: stops every running service of the machine in DIR and ends every other
// process that runs for it, so that nothing outlives the machine.
#include "platform/machine/MachineProcesses.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stop-machine DIR\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / "machine.ini", ec)) {
        std::fprintf(stderr, "stop-machine: %s is no machine (no machine.ini)\n", argv[1]);
        return 1;
    }
    int seconds = 10;
    if (const char* wait = std::getenv("KORVA_STOP_WAIT"); wait && *wait)
        seconds = std::atoi(wait);
    const korva::StopReport r = korva::stopMachine(folder, std::chrono::seconds(std::max(seconds, 0)));
    std::printf("stopped %d service(s) and %d other process(es) of %s%s\n", r.services, r.others, argv[1],
                r.killed ? (" (" + std::to_string(r.killed) + " killed after the wait)").c_str() : "");
    return 0;
}
