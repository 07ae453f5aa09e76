#include "korva/platform/Shell.h"

#include "korva/platform/Clock.h"
#include "korva/platform/Files.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"
#include "platform/machine/ExitCode.h"
#include "platform/machine/MachineProcesses.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace korva {

namespace {

// The end of a started program, read from the pipe on which its waiting parent sends the
// wait status; done is set once it came. Nothing at the end of the pipe: the waiting parent
// was killed, the end is unknown.
bool waitForStatus(int fd, std::chrono::milliseconds limit, bool& done, std::optional<int>& exit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000 * 1000));
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r > 0) {
            int end[2] = {0, 0}; // wait status, whole exit code
            ssize_t n;
            while ((n = ::read(fd, end, sizeof end)) < 0 && errno == EINTR) {
            }
            done = true;
            if (n == static_cast<ssize_t>(sizeof end) && WIFEXITED(end[0]))
                exit = end[1];
        } else if ((r == 0 && timeout == 0) || (r < 0 && errno != EINTR)) {
            return false;
        }
    }
    return true;
}

// A started program seen through its status pipe. Dropping it only closes the pipe: the
// program is no child of ours, so nothing is left to reap and no code of ours runs after.
class HostProcess : public Process {
public:
    explicit HostProcess(int statusFd) : m_fd(statusFd) {}
    ~HostProcess() override { ::close(m_fd); }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool wait(std::chrono::milliseconds limit) override { return waitForStatus(m_fd, limit, m_done, m_exit); }
    std::optional<int> exitCode() const override { return m_exit; }

private:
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

// A program as a host command line names it: a path, or a name found in the host's PATH.
std::optional<fs::path> hostProgramOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<fs::path>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const fs::path candidate = fs::path(std::string(dirs.substr(0, colon))) / name;
        if (!name.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return std::nullopt;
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

// What a start hands to spawnDetached.
// The machine's programs that Windows runs in a console window of their own.
constexpr const char* kConsolePrograms[] = {"java.exe",       "javac.exe", "jar.exe", "mysql.exe",
                                            "mysqladmin.exe", "find.exe",  "net.exe"};

struct SpawnRequest {
    std::vector<std::string> argv;
    fs::path dir;
    std::vector<std::string> env; // NAME=value, complete
    bool awaitable = false;
    int output = -1; // the console's file for standard output and error, or inherited
};

struct Spawned {
    int error = 0;     // errno of a failed start, 0 when started
    int statusFd = -1; // awaitable: the pipe that carries the end
    int pid = -1;      // the program's process id (awaitable: also its process group)
};

// Only async-signal-safe calls between fork and exec: the caller may have other threads.
// Closes every descriptor from 3 on but the two kept (a kept one below 3, or -1, keeps none).
void closeAllBut(int keepA, int keepB) {
    const unsigned a = static_cast<unsigned>(std::max(std::min(keepA, keepB), 2));
    const unsigned b = static_cast<unsigned>(std::max({keepA, keepB, 2}));
    if (a > 3)
        ::close_range(3, a - 1, 0);
    if (b > a + 1)
        ::close_range(a + 1, b - 1, 0);
    ::close_range(b + 1, ~0u, 0);
}

[[noreturn]] void execIn(const char* dir, char* const* args, char* const* envp, int input, int output,
                         int errorFd, int exitCodeFd) {
    if (input >= 0)
        ::dup2(input, 0);
    if (output >= 0) {
        ::dup2(output, 1);
        ::dup2(output, 2);
    }
    // Only the standard streams are inherited, as Windows' shell starts inherit no handles:
    // a program left running must not hold its starter's pipes open. An awaited one also gets
    // the file for its whole exit code.
    if (exitCodeFd == kExitCodeFd ? ::fcntl(kExitCodeFd, F_SETFD, 0) == 0
                                  : exitCodeFd >= 0 && ::dup2(exitCodeFd, kExitCodeFd) == kExitCodeFd)
        closeAllBut(errorFd, kExitCodeFd);
    else
        closeAllBut(errorFd, -1);
    if (::chdir(dir) == 0)
        ::execve(args[0], args, envp);
    sendInt(errorFd, errno);
    ::_exit(127);
}

// Starts the program in its own session, in its folder. The program is a grandchild whose
// first parent ends at once, so it leaves no zombie and needs no reaper thread: nothing of
// this code (which may belong to a library that is unloaded next) runs after the start. When
// the end is to be awaited, a waiting parent stays with the program, which leads a process
// group of its own, and sends its process id and then its wait status and whole exit code
// through statusFd.
Spawned spawnDetached(const SpawnRequest& request) {
    std::vector<char*> args, envp;
    for (const auto& a : request.argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The waiter reads the program's whole exit code from this file.
    std::optional<ExitCodeChannel> channel;
    if (request.awaitable)
        channel.emplace();
    const int codeFd = channel ? channel->fd() : -1;
    for (const auto& e : request.env)
        envp.push_back(const_cast<char*>(e.c_str()));
    if (channel && !channel->environmentEntry().empty())
        envp.push_back(const_cast<char*>(channel->environmentEntry().c_str()));
    envp.push_back(nullptr);
    const std::string folder = request.dir.string();
    const bool awaitable = request.awaitable;
    Spawned result;

    // A console's script reads nothing: its input is empty, as no one types in it.
    const int input = request.output >= 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    // execPipe carries the errno of a failed start; it closes on exec, so its end without
    // data means started. statusPipe carries the program's id, then an awaited one's status.
    int execPipe[2], statusPipe[2] = {-1, -1};
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        result.error = errno;
    } else if (::pipe2(statusPipe, O_CLOEXEC) != 0) {
        result.error = errno;
        ::close(execPipe[0]);
        ::close(execPipe[1]);
    }
    if (result.error != 0) {
        if (input >= 0)
            ::close(input);
        return result;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(execPipe[0]);
        ::close(statusPipe[0]);
        const pid_t second = ::fork();
        if (second != 0) {
            if (second < 0)
                sendInt(execPipe[1], errno);
            else if (!awaitable)
                sendInt(statusPipe[1], second);
            ::_exit(0);
        }
        ::setsid();
        if (!awaitable)
            execIn(folder.c_str(), args.data(), envp.data(), input, request.output, execPipe[1], -1);
        // The waiter reaps the program itself, whatever the caller did with SIGCHLD.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGCHLD, &dfl, nullptr);
        const pid_t program = ::fork();
        if (program == 0) {
            ::setpgid(0, 0);
            execIn(folder.c_str(), args.data(), envp.data(), input, request.output, execPipe[1], codeFd);
        }
        if (program < 0)
            sendInt(execPipe[1], errno);
        else
            sendInt(statusPipe[1], program);
        // The waiter holds nothing of ours but its pipe and the exit code's file: no lock, no
        // other start's pipe end.
        for (int fd = 0; fd < 3; ++fd)
            if (fd != statusPipe[1] && fd != codeFd)
                ::close(fd);
        closeAllBut(statusPipe[1], codeFd);
        int status = 0;
        if (program > 0) {
            while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
            }
            const int end[2] = {status, wholeExitCode(codeFd, program, status)};
            ssize_t n;
            while ((n = ::write(statusPipe[1], end, sizeof end)) < 0 && errno == EINTR) {
            }
        }
        ::_exit(0);
    }
    result.error = first < 0 ? errno : 0;
    ::close(execPipe[1]);
    if (input >= 0)
        ::close(input);
    ::close(statusPipe[1]);
    if (first > 0) {
        int status = 0;
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int error = 0;
    if (result.error == 0 && readInt(execPipe[0], error) == static_cast<int>(sizeof error))
        result.error = error;
    ::close(execPipe[0]);
    // The id was sent before the program could start: it is there now.
    if (result.error == 0 && readInt(statusPipe[0], result.pid) != static_cast<int>(sizeof result.pid))
        result.error = ECHILD;
    if (result.error == 0 && awaitable)
        result.statusFd = statusPipe[0];
    else
        ::close(statusPipe[0]);
    return result;
}

// The environment of a started program: ours, with the edits, naming the machine.
std::vector<std::string> childEnvironment(const std::vector<std::string>& edits, const fs::path& machine) {
    std::vector<std::string> all = edits;
    all.push_back("KORVA_MACHINE=" + machine.string());
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = nameOf(entry);
        if (name != kExitCodeVariable &&
            std::none_of(all.begin(), all.end(), [&](const std::string& x) { return nameOf(x) == name; }))
            env.push_back(entry);
    }
    for (const std::string& e : all)
        if (e.find('=') != std::string::npos)
            env.push_back(e);
    return env;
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

RunningScript::RunningScript(std::string file, fs::path console, int pid, int statusFd)
    : m_file(std::move(file)), m_console(std::move(console)), m_pid(pid), m_fd(statusFd) {}

RunningScript::~RunningScript() {
    ::close(m_fd);
}

bool RunningScript::wait(std::chrono::milliseconds limit) {
    std::optional<int> exit;
    if (!m_ended && waitForStatus(m_fd, limit, m_ended, exit))
        m_exit = exit.value_or(kConsoleClosedCode);
    return m_ended;
}

void RunningScript::terminate() {
    // The script leads a process group of its own: the programs it runs in its console go
    // with it, services that detached themselves stay.
    if (!wait(std::chrono::milliseconds(0)))
        ::kill(-m_pid, SIGKILL);
}

Shell::Shell(const FileSystem& files, fs::path journal,
             std::vector<std::pair<std::string, std::string>> associations, std::string systemDirectory)
    : m_files(files), m_journal(std::move(journal)), m_associations(std::move(associations)),
      m_systemDirectory(std::move(systemDirectory)) {}

bool Shell::programRunning(int processId) {
    return processAlive(processId);
}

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

    m_lastProgram.reset();
    m_lastScript.reset();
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

    const fs::path machine = m_journal.parent_path();
    SpawnRequest request;
    request.dir = host.parent_path();
    request.awaitable = awaitable;
    auto environment = [&](bool program) {
        return childEnvironment(m_environment ? m_environment(file, program) : std::vector<std::string>{},
                                machine);
    };
    auto spawn = [&](bool program) {
        request.env = environment(program);
        const Spawned spawned = spawnDetached(request);
        if (spawned.error != 0)
            return finish(codeForSpawnError(spawned.error));
        m_lastProgram = spawned.pid;
        if (spawned.statusFd >= 0)
            result.process = std::make_unique<HostProcess>(spawned.statusFd);
        return finish(shellcode::Started);
    };
    auto withParameters = [&](std::vector<std::string> argv) {
        for (const std::string& a : splitCommandLine(parameters))
            argv.push_back(utf8FromCp1252(a));
        return argv;
    };

    const std::string ext = extensionOf(file);
    for (const auto& [assocExt, command] : m_associations) {
        if (ext.empty() || !equalsIgnoreCase(assocExt, ext))
            continue;
        // Split before %1 is put in, and run without a host shell: no document's name, whatever
        // its quotes, is ever read as a command.
        std::vector<std::string> argv;
        for (const std::string& word : splitCommandLine(command)) {
            std::string arg;
            for (std::size_t i = 0; i < word.size(); ++i) {
                if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '1') {
                    arg += host.string();
                    ++i;
                } else {
                    arg += word[i];
                }
            }
            argv.push_back(std::move(arg));
        }
        const auto program = argv.empty() ? std::nullopt : hostProgramOnPath(argv.front());
        if (!program)
            return finish(shellcode::FileNotFound);
        argv.front() = program->string();
        request.argv = std::move(argv);
        return spawn(false);
    }

    const bool script = equalsIgnoreCase(ext, ".bat") || equalsIgnoreCase(ext, ".cmd");
    if (script || equalsIgnoreCase(ext, ".msi")) {
        const std::string program = m_systemDirectory + (script ? "\\cmd.exe" : "\\msiexec.exe");
        std::optional<fs::path> programHost;
        try {
            programHost = m_files.existingHostPath(program);
        } catch (const VbError&) {
        }
        if (!programHost)
            return finish(shellcode::FileNotFound);
        if (!isElf(*programHost) || ::access(programHost->c_str(), X_OK) != 0)
            return finish(11); // not a valid application
        request.argv = withParameters({programHost->string(), script ? "/c" : "/i", utf8FromCp1252(file)});

        collectEnded();
        // A script writes to a console of its own; the installer has its boxes and its log.
        fs::path console;
        if (script) {
            console = newConsole(file);
            request.output = ::open(console.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (request.output < 0) // no console to write to: the script still runs, unheard
                request.output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        }
        request.awaitable = true; // its end goes to the transcript, awaited or not
        request.env = environment(false);
        const Spawned spawned = spawnDetached(request);
        if (request.output >= 0)
            ::close(request.output);
        if (spawned.error != 0)
            return finish(codeForSpawnError(spawned.error));
        m_lastProgram = spawned.pid;
        auto running = std::make_shared<RunningScript>(file, console, spawned.pid, spawned.statusFd);
        m_lastScript = running;
        m_scripts.push_back(running);
        if (awaitable)
            result.process = awaitScript(running);
        ShellStart started = finish(shellcode::Started);
        if (m_consoleObserver && script)
            m_consoleObserver(running);
        return started;
    }
    if (isElf(host) && ::access(host.c_str(), X_OK) == 0) {
        request.argv = withParameters({host.string()});
        // A console program gets a console of its own, as on Windows: what it writes is not
        // its starter's.
        const std::string name = vbLCase(file.substr(file.find_last_of("\\/") + 1));
        const bool console = std::any_of(std::begin(kConsolePrograms), std::end(kConsolePrograms),
                                         [&](const char* p) { return name == p; });
        if (console) {
            request.output = ::open(newConsole(file).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ShellStart started = spawn(true);
            if (request.output >= 0)
                ::close(request.output);
            return started;
        }
        return spawn(true);
    }
    return finish(windowsKnows(ext) ? shellcode::Started : shellcode::NoAssociation);
}

fs::path Shell::newConsole(const std::string& file) const {
    const fs::path folder = m_journal.parent_path() / "consoles";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Numbered after the highest one there: programs of one machine share the folder.
    int last = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name[4] == '-' && name.find_first_not_of("0123456789") == 4)
            last = std::max(last, std::stoi(name.substr(0, 4)));
    }
    const std::string name = utf8FromCp1252(file.substr(file.find_last_of("\\/") + 1));
    for (int n = last + 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d-", n);
        fs::path path = folder / (number + name + ".txt");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return path; // cannot be opened: the start goes on without a console
    }
}

std::vector<std::string> Shell::othersScripts() const {
    std::vector<std::string> files;
    std::optional<fs::path> interpreter;
    try {
        interpreter = m_files.existingHostPath(m_systemDirectory + "\\cmd.exe");
    } catch (const VbError&) {
    }
    // Services run on after a run by design: a running server is no unfinished program.
    const fs::path machine = m_journal.parent_path();
    std::error_code ec;
    for (int pid : machinePrograms(machine)) {
        if (std::any_of(m_scripts.begin(), m_scripts.end(),
                        [&](const auto& s) { return s->processId() == pid; }))
            continue;
        if (!m_run.empty() && processVariable(pid, "KORVA_RUN") != m_run)
            continue; // another run's program on the same machine

        const fs::path proc = "/proc/" + std::to_string(pid);
        const fs::path exe = fs::read_symlink(proc / "exe", ec);
        if (ec)
            continue;
        const std::string cmdline = readProcFile(proc / "cmdline");
        std::vector<std::string> args;
        for (std::size_t at = 0; at < cmdline.size();) {
            const std::size_t end = std::min(cmdline.find('\0', at), cmdline.size());
            args.push_back(cmdline.substr(at, end - at));
            at = end + 1;
        }
        // cmd.exe /c <file> ...: the script is the argument after /c; another program by its name.
        if (interpreter && exe == *interpreter)
            files.push_back(cp1252FromUtf8(args.size() > 2 ? args[2] : interpreter->filename().string()));
        else
            files.push_back(cp1252FromUtf8(exe.filename().string()));
    }
    return files;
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
