#include "korva/platform/Shell.h"

#include "korva/platform/Clock.h"
#include "korva/platform/Files.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace korva {

namespace {

// A program we started. Whoever drops it unawaited leaves a thread to reap it, so no
// zombie stays behind while the suite runs on.
class HostProcess : public Process {
public:
    explicit HostProcess(pid_t pid) : m_pid(pid) {}
    ~HostProcess() override {
        if (m_done || poll())
            return;
        std::thread([pid = m_pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    bool wait(std::chrono::milliseconds limit) override {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!poll()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::optional<int> exitCode() const override { return m_exit; }

private:
    bool poll() {
        if (m_done)
            return true;
        int status = 0;
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno == ECHILD)) {
            m_done = true;
            if (r == m_pid && WIFEXITED(status))
                m_exit = WEXITSTATUS(status);
        }
        return m_done;
    }

    pid_t m_pid;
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

// Starts argv detached in its own session, in folder dir, with the inherited environment
// (plus KORVA_MACHINE when unset). Returns the pid, or the errno of the failed start.
pid_t spawnDetached(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& machine,
                    int& error) {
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    error = posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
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
    return start(file, parameters).code;
}

ShellStart Shell::start(std::string_view fileIn, std::string_view parametersIn) {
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
    int error = 0;
    if (isElf(host) && ::access(host.c_str(), X_OK) == 0) {
        std::vector<std::string> argv{host.string()};
        for (const std::string& a : splitCommandLine(parameters))
            argv.push_back(utf8FromCp1252(a));
        pid_t pid = spawnDetached(argv, host.parent_path(), machine, error);
        if (pid < 0)
            return finish(codeForSpawnError(error));
        result.process = std::make_unique<HostProcess>(pid);
        return finish(shellcode::Started);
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
        pid_t pid = spawnDetached({"/bin/sh", "-c", line}, host.parent_path(), machine, error);
        if (pid < 0)
            return finish(codeForSpawnError(error));
        result.process = std::make_unique<HostProcess>(pid);
        return finish(shellcode::Started);
    }
    return finish(windowsKnows(ext) ? shellcode::Started : shellcode::NoAssociation);
}

void Shell::journal(const std::string& file, const std::string& parameters, int code) const {
    DateTime now = m_clock ? m_clock->now() : SystemClock().now();
    std::string line = generalDateTime(now) + " start \"" + file + "\" \"" + parameters + "\" -> " +
                       std::to_string(code) + "\n";
    // One write with O_APPEND: lines of several processes do not interleave.
    int fd = ::open(m_journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    ssize_t n = ::write(fd, line.data(), line.size());
    (void)n;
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
