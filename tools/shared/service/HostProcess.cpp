#include "tools/shared/service/HostProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korva::services {

bool processAlive(int pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    // "pid (comm) S ...": the state follows the last parenthesis.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

int openProcessHandle(int pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool waitProcessEnd(int handle, std::chrono::milliseconds limit) {
    if (handle < 0)
        return true;
    pollfd p{handle, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, static_cast<int>(limit.count()));
    while (r < 0 && errno == EINTR);
    return r > 0;
}

namespace {

// Copies what arrives on from to fd to, every LF not already after a CR becoming CR LF.
// False at the end of input.
bool pump(int from, int to, bool& lastWasCr) {
    char in[8192];
    const ssize_t n = ::read(from, in, sizeof in);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (n <= 0)
        return false;
    std::string out;
    out.reserve(static_cast<std::size_t>(n) + 64);
    for (ssize_t i = 0; i < n; ++i) {
        if (in[i] == '\n' && !lastWasCr)
            out += '\r';
        out += in[i];
        lastWasCr = in[i] == '\r';
    }
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t w = ::write(to, out.data() + done, out.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return true; // the reader went away; keep draining so the child can end
        done += static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

int runWithCrLf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return 127;
    const pid_t child = ::fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execv(program.c_str(), argv.data());
        const std::string message = program + ": " + std::strerror(errno) + "\n";
        (void)!::write(2, message.data(), message.size());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    std::signal(SIGPIPE, SIG_IGN);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    bool crOut = false, crErr = false;
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (!pump(fds[i].fd, i == 0 ? 1 : 2, i == 0 ? crOut : crErr)) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace korva::services
