#include "platform/testing/HostProcesses.h"

#include "platform/machine/MachineProcesses.h"

#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korva::testing {

std::vector<ChildProcess> childProcesses() {
    std::vector<ChildProcess> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = korva::readProcFile(entry.path() / "stat");
        // The command name in parentheses may hold blanks; the fields after it do not.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == ::getpid())
            children.push_back({std::stoi(name), state});
    }
    return children;
}

std::size_t threadCount() {
    const fs::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

} // namespace korva::testing
