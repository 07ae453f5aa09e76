#include "platform/testing/HostProcesses.h"

#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korva::testing {

namespace {

// A process may end between the listing and the read; its files then fail with ESRCH, which
// std::ifstream would turn into an exception. Such a process is simply no longer there.
std::string readProcFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string out;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

} // namespace

std::vector<ChildProcess> childProcesses() {
    std::vector<ChildProcess> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readProcFile(entry.path() / "stat");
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
