#include "tools/shared/service/HostProcess.h"

#include "korva/platform/Files.h"

#include <cctype>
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

void writeLines(LineCopy& p, const std::string& text) {
    std::string out;
    out.reserve(text.size() + 64);
    for (char c : text) {
        if (c == '\n' && !p.lastWasCr)
            out += '\r';
        out += c;
        p.lastWasCr = c == '\r';
    }
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t w = ::write(p.to, out.data() + done, out.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break; // the reader went away; keep draining so the child can end
        done += static_cast<std::size_t>(w);
    }
}

bool copyLines(LineCopy& p, const LineFilter& shown) {
    char in[8192];
    const ssize_t n = ::read(p.from, in, sizeof in);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (!shown) {
        if (n > 0)
            writeLines(p, std::string(in, static_cast<std::size_t>(n)));
        return n > 0;
    }
    if (n > 0)
        p.pending.append(in, static_cast<std::size_t>(n));
    const std::size_t end = n <= 0 ? p.pending.size() : p.pending.rfind('\n') + 1;
    if (end > 0 && end <= p.pending.size()) {
        writeLines(p, shown(p.pending.substr(0, end)));
        p.pending.erase(0, end);
    }
    return n > 0;
}

int runWithCrLf(const std::string& program, const std::vector<std::string>& args, const LineFilter& shown) {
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
    LineCopy pumped[2] = {{out[0], 1, false, {}}, {err[0], 2, false, {}}};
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
            if (!copyLines(pumped[i], shown)) {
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

std::string windowsText(const FileSystem& files, const std::string& text) {
    if (files.drives().empty())
        return text;
    std::string root;
    try {
        root = files.hostPath(std::string(1, files.drives().front().letter) + ":\\").parent_path().string() +
               "/";
    } catch (const std::exception&) {
        return text;
    }
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(root, at)) != std::string::npos;) {
        const std::size_t letter = found + root.size();
        if (letter >= text.size() || !std::isalpha(static_cast<unsigned char>(text[letter])) ||
            (letter + 1 < text.size() && text[letter + 1] != '/' && text[letter + 1] != '\n' &&
             text[letter + 1] != '\r' && text[letter + 1] != ' ')) {
            out += text.substr(at, letter - at);
            at = letter;
            continue;
        }
        out += text.substr(at, found - at);
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[letter])));
        out += ":\\";
        std::size_t end = letter + 1 < text.size() && text[letter + 1] == '/' ? letter + 2 : letter + 1;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '\t' || c == ';' || c == ',' ||
                ((c == ':' || c == ' ') && end + 1 < text.size() &&
                 (text[end + 1] == ' ' || (c == ' ' && text[end + 1] == '('))))
                break;
            out += c == '/' ? '\\' : c;
        }
        at = end;
    }
    return out + text.substr(at);
}

LineFilter machineText(const FileSystem* files, std::vector<std::pair<std::string, std::string>> names) {
    return [files, names = std::move(names)](std::string line) {
        for (const auto& [from, to] : names)
            if (!from.empty())
                for (std::size_t at = 0; (at = line.find(from, at)) != std::string::npos; at += to.size())
                    line.replace(at, from.size(), to);
        return files ? windowsText(*files, line) : line;
    };
}

} // namespace korva::services
