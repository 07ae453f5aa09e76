#include "korva/platform/Shell.h"

#include "korva/platform/Clock.h"
#include "korva/platform/Files.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace korva {

namespace {

// A started program, seen through the pipe on which its waiting parent sends its wait
// status. Dropping it only closes the pipe: the program is no child of ours, so nothing is
// left to reap and no code of ours runs after the drop.
class HostProcess : public Process {
public:
    explicit HostProcess(int statusFd) : m_fd(statusFd) {}
    ~HostProcess() override { ::close(m_fd); }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool wait(std::chrono::milliseconds limit) override {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_done) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const int timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000 * 1000));
            pollfd p{m_fd, POLLIN, 0};
            const int r = ::poll(&p, 1, timeout);
            if (r > 0)
                readStatus();
            else if (r == 0 && timeout == 0)
                return false;
            else if (r < 0 && errno != EINTR)
                return false;
        }
        return true;
    }
    std::optional<int> exitCode() const override { return m_exit; }

private:
    void readStatus() {
        int status = 0;
        ssize_t n;
        while ((n = ::read(m_fd, &status, sizeof status)) < 0 && errno == EINTR) {
        }
        // Nothing at the end of the pipe: the waiting parent was killed, the end is unknown.
        m_done = true;
        if (n == static_cast<ssize_t>(sizeof status) && WIFEXITED(status))
            m_exit = WEXITSTATUS(status);
    }

    int m_fd;
    bool m_done = false;
    std::optional<int> m_exit;
};

// A document only noted in the journal: nothing to wait for.
class EndedProcess : public Process {
public:
    bool wait(std::chrono::milliseconds) override { return true; }
    std::optional<int> exitCode() const override { return std::nullopt; }
};

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool isElf(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char magic[4] = {};
    bool elf = ::read(fd, magic, 4) == 4 && std::memcmp(magic,
                                                        "\x7F"
                                                        "ELF",
                                                        4) == 0;
    ::close(fd);
    return elf;
}

std::string extensionOf(const std::string& winPath) {
    std::size_t dot = winPath.find_last_of('.');
    std::size_t slash = winPath.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return winPath.substr(dot);
}

void sendInt(int fd, int value) {
    ssize_t n;
    while ((n = ::write(fd, &value, sizeof value)) < 0 && errno == EINTR) {
    }
}

int readInt(int fd, int& value) {
    ssize_t n;
    while ((n = ::read(fd, &value, sizeof value)) < 0 && errno == EINTR) {
    }
    return static_cast<int>(n);
}

// Only async-signal-safe calls between fork and exec: the caller may have other threads.
[[noreturn]] void execIn(const char* dir, char* const* args, char* const* envp, int errorFd) {
    if (::chdir(dir) == 0)
        ::execve(args[0], args, envp);
    sendInt(errorFd, errno);
    ::_exit(127);
}

// Starts argv in its own session, in folder dir, with the inherited environment (plus
// KORVA_MACHINE when unset). The program is a grandchild whose first parent ends at once, so
// it leaves no zombie and needs no reaper thread: nothing of this code (which may belong to a
// library that is unloaded next) runs after the start. When the end is to be awaited, a
// waiting parent stays with the program and sends its wait status through the returned
// statusFd. Returns 0, or the errno of the failed start.
int spawnDetached(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& machine,
                  bool awaitable, int& statusFd) {
    std::vector<std::string> env;
    bool haveMachine = false;
    for (char** e = environ; e && *e; ++e) {
        env.emplace_back(*e);
        haveMachine = haveMachine || std::strncmp(*e, "KORVA_MACHINE=", 14) == 0;
    }
    if (!haveMachine)
        env.push_back("KORVA_MACHINE=" + machine.string());
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const std::string folder = dir.string();

    // execPipe carries the errno of a failed start; it closes on exec, so its end without
    // data means started. statusPipe carries the awaited program's wait status.
    int execPipe[2], statusPipe[2] = {-1, -1};
    if (::pipe2(execPipe, O_CLOEXEC) != 0)
        return errno;
    if (awaitable && ::pipe2(statusPipe, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(execPipe[0]);
        ::close(execPipe[1]);
        return err;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(execPipe[0]);
        if (awaitable)
            ::close(statusPipe[0]);
        const pid_t second = ::fork();
        if (second != 0) {
            if (second < 0)
                sendInt(execPipe[1], errno);
            ::_exit(0);
        }
        ::setsid();
        if (!awaitable)
            execIn(folder.c_str(), args.data(), envp.data(), execPipe[1]);
        // The waiter reaps the program itself, whatever the caller did with SIGCHLD.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGCHLD, &dfl, nullptr);
        const pid_t program = ::fork();
        if (program == 0)
            execIn(folder.c_str(), args.data(), envp.data(), execPipe[1]);
        if (program < 0)
            sendInt(execPipe[1], errno);
        // The waiter holds nothing of ours but its pipe: no lock, no other start's pipe end.
        const unsigned keep = static_cast<unsigned>(statusPipe[1]);
        if (keep > 0)
            ::close_range(0, keep - 1, 0);
        ::close_range(keep + 1, ~0u, 0);
        int status = 0;
        if (program > 0) {
            while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
            }
            sendInt(statusPipe[1], status);
        }
        ::_exit(0);
    }
    const int forkError = first < 0 ? errno : 0;
    ::close(execPipe[1]);
    if (awaitable)
        ::close(statusPipe[1]);
    if (first > 0) {
        int status = 0;
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int error = forkError;
    if (error == 0 && readInt(execPipe[0], error) != static_cast<int>(sizeof error))
        error = 0;
    ::close(execPipe[0]);
    if (error != 0 && awaitable)
        ::close(statusPipe[0]);
    statusFd = error == 0 && awaitable ? statusPipe[0] : -1;
    return error;
}

int codeForSpawnError(int error) {
    switch (error) {
    case ENOENT:
        return shellcode::FileNotFound;
    case EACCES:
    case EPERM:
        return shellcode::AccessDenied;
    default:
        return 11; // "the .exe file is invalid"
    }
}

bool windowsKnows(const std::string& ext) {
    static const char* known[] = {".bat", ".cmd", ".exe", ".com", ".msi",
                                  ".pdf", ".txt", ".jar", ".ini", ".sql"};
    for (const char* k : known)
        if (equalsIgnoreCase(ext, k))
            return true;
    return false;
}

} // namespace

Shell::Shell(const FileSystem& files, fs::path journal,
             std::vector<std::pair<std::string, std::string>> associations)
    : m_files(files), m_journal(std::move(journal)), m_associations(std::move(associations)) {}

int Shell::execute(std::string_view file, std::string_view parameters) {
    return run(file, parameters, false).code;
}

ShellStart Shell::start(std::string_view file, std::string_view parameters) {
    return run(file, parameters, true);
}

ShellStart Shell::run(std::string_view fileIn, std::string_view parametersIn, bool awaitable) {
    std::string file = vbTrim(fileIn);
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    std::string parameters(parametersIn);
    ShellStart result;

    auto finish = [&](int code) {
        result.code = code;
        if (code > 32 && !result.process)
            result.process = std::make_unique<EndedProcess>();
        journal(file, parameters, code);
        if (m_observer)
            m_observer(file, parameters, code);
        return std::move(result);
    };

    fs::path host;
    bool found = false;
    try {
        host = m_files.hostPath(file);
        found = m_files.exists(file);
    } catch (const VbError& e) {
        return finish(e.number() == vberr::BadFileNameOrNumber ? shellcode::FileNotFound
                                                               : shellcode::PathNotFound);
    }
    if (!found) {
        struct stat st {};
        bool folder = ::stat(host.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return finish(folder ? shellcode::FileNotFound : shellcode::PathNotFound);
    }
    if (::access(host.c_str(), R_OK) != 0)
        return finish(shellcode::AccessDenied);
    struct stat st {};
    if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return finish(shellcode::Started); // a folder opens in the file manager

    fs::path machine = m_journal.parent_path();
    auto spawn = [&](const std::vector<std::string>& argv) {
        int statusFd = -1;
        if (const int error = spawnDetached(argv, host.parent_path(), machine, awaitable, statusFd))
            return finish(codeForSpawnError(error));
        if (statusFd >= 0)
            result.process = std::make_unique<HostProcess>(statusFd);
        return finish(shellcode::Started);
    };
    if (isElf(host) && ::access(host.c_str(), X_OK) == 0) {
        std::vector<std::string> argv{host.string()};
        for (const std::string& a : splitCommandLine(parameters))
            argv.push_back(utf8FromCp1252(a));
        return spawn(argv);
    }
    std::string ext = extensionOf(file);
    for (const auto& [assocExt, command] : m_associations) {
        if (ext.empty() || !equalsIgnoreCase(assocExt, ext))
            continue;
        std::string line;
        for (std::size_t i = 0; i < command.size(); ++i) {
            if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == '1') {
                line += shellQuote(host.string());
                ++i;
            } else {
                line += command[i];
            }
        }
        return spawn({"/bin/sh", "-c", line});
    }
    return finish(windowsKnows(ext) ? shellcode::Started : shellcode::NoAssociation);
}

void Shell::journal(const std::string& file, const std::string& parameters, int code) const {
    DateTime now = m_clock ? m_clock->now() : SystemClock().now();
    std::string line = generalDateTime(now) + " start \"" + file + "\" \"" + parameters + "\" -> " +
                       std::to_string(code) + "\n";
    // A line is whole or absent: one append under the journal's lock, cut back when the disk
    // took only part of it, so no half line is left for the next one to be glued onto. The
    // start itself goes on; the lost line is reported.
    const auto lost = [&](int error) {
        std::fprintf(stderr, "Could not write to the journal %s (%s): %s", m_journal.c_str(),
                     error ? std::strerror(error) : "the disk took only part of the line", line.c_str());
    };
    const int fd = ::open(m_journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return lost(errno);
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ssize_t n = 0;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(line.size())) {
        const int error = n < 0 ? errno : 0;
        if (n > 0 && end >= 0 && ::ftruncate(fd, end) != 0)
            std::fprintf(stderr, "Could not cut back the journal %s: %s\n", m_journal.c_str(),
                         std::strerror(errno));
        lost(error);
    }
    ::close(fd);
}

std::vector<std::string> Shell::splitCommandLine(std::string_view s) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false, quoted = false;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg)
                args.push_back(cur);
            cur.clear();
            inArg = false;
            ++i;
            continue;
        }
        inArg = true;
        if (c == '\\') {
            std::size_t n = 0;
            while (i < s.size() && s[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < s.size() && s[i] == '"') {
                cur.append(n / 2, '\\');
                if (n % 2 == 1) {
                    cur += '"';
                    ++i;
                }
                // an even count leaves the quote to toggle below
            } else {
                cur.append(n, '\\');
            }
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else
            cur += c;
        ++i;
    }
    if (inArg)
        args.push_back(cur);
    return args;
}

} // namespace korva
