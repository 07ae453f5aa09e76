// net.exe of the system folder: net start NAME, net stop NAME, net start (the running
// services), with Windows' texts and exit codes (0 done, 1 syntax, 2 failed).
// A service's program is its key's ImagePath. It runs detached, in a session of its own, and
// reports that it is running through a notification socket (NOTIFY_SOCKET, a datagram
// "READY=1"); its process id is the service's state, <machine>/services/<name>.pid.
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Shell.h"
#include "korva/platform/Text.h"
#include "tools/shared/service/HostProcess.h"
#include "tools/shared/service/MySQLHost.h"
#include "tools/shared/service/Services.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace korva;
using namespace std::chrono_literals;

namespace {

constexpr auto kStartLimit = 60s; // Windows' service manager waits about as long
constexpr auto kStopLimit = 60s;
constexpr auto kDotEvery = 1s;

void out(const std::string& text) {
    std::cout << utf8FromCp1252(text) << std::flush;
}

int fail(const std::string& text) {
    std::cout << std::flush;
    std::cerr << utf8FromCp1252(text) << std::flush;
    return 2;
}

int helpMessage(const std::string& text, int number) {
    return fail(text + "\r\n\r\nMore help is available by typing NET HELPMSG " + std::to_string(number) +
                ".\r\n\r\n");
}

// Windows' text for a failure of the host.
std::string systemError(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "System error 112 has occurred.\r\n\r\nThere is not enough space on the disk.\r\n\r\n";
    case EACCES:
    case EPERM:
    case EROFS:
        return "System error 5 has occurred.\r\n\r\nAccess is denied.\r\n\r\n";
    default:
        return "System error 1066 has occurred.\r\n\r\nThe service has returned a service-specific error "
               "code.\r\n\r\n";
    }
}

int syntax(const std::string& verb) {
    std::cout << "The syntax of this command is:\r\n\r\nNET" << (verb.empty() ? "" : " " + verb)
              << (verb.empty()
                      ? "\r\n    [ ACCOUNTS | COMPUTER | CONFIG | CONTINUE | FILE | GROUP | HELP |\r\n"
                        "      HELPMSG | LOCALGROUP | PAUSE | SESSION | SHARE | START |\r\n"
                        "      STATISTICS | STOP | TIME | USE | USER | VIEW ]\r\n\r\n"
                      : "\r\n[service]\r\n\r\n");
    return 1;
}

int listStarted(const fs::path& folder, const Registry& reg) {
    out("These Windows services are started:\r\n\r\n");
    for (const auto& name : services::runningServices(folder))
        out("   " + services::displayName(reg, name) + "\r\n");
    out("\r\nThe command completed successfully.\r\n\r\n");
    return 0;
}

// Waits for a readiness datagram on the socket or for the process to end; dots while it takes.
enum class StartOutcome { Running, Ended, TimedOut };

StartOutcome awaitStart(int notify, int process) {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    auto nextDot = std::chrono::steady_clock::now() + kDotEvery;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return StartOutcome::TimedOut;
        if (now >= nextDot) {
            out(".");
            nextDot += kDotEvery;
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, nextDot) - now);
        pollfd fds[2] = {{notify, POLLIN, 0}, {process, POLLIN, 0}};
        const int r = ::poll(fds, 2, static_cast<int>(wait.count()) + 1);
        if (r < 0 && errno != EINTR)
            return StartOutcome::TimedOut;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            char message[4096];
            const ssize_t n = ::recv(notify, message, sizeof message - 1, 0);
            if (n > 0) {
                message[n] = '\0';
                const std::string text(message, static_cast<std::size_t>(n));
                if (text == "READY=1" || startsWith(text, "READY=1\n") ||
                    text.find("\nREADY=1") != std::string::npos)
                    return StartOutcome::Running;
            }
        }
        if (r > 0 && (fds[1].revents & POLLIN))
            return StartOutcome::Ended;
    }
}

// An abstract datagram socket named after this process, and its NOTIFY_SOCKET form.
int notificationSocket(std::string& address) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    address = "korva-net-" + std::to_string(::getpid());
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::memcpy(sa.sun_path + 1, address.data(), address.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
        ::close(fd);
        return -1;
    }
    address = "@" + address;
    return fd;
}

// The limits of the host's first process: what a service gets from the system, whatever its
// starter had lowered (a small file size ends a server at its first larger write).
std::vector<std::pair<int, rlimit>> systemLimits() {
    static const std::pair<const char*, int> names[] = {{"Max cpu time", RLIMIT_CPU},
                                                        {"Max file size", RLIMIT_FSIZE},
                                                        {"Max data size", RLIMIT_DATA},
                                                        {"Max stack size", RLIMIT_STACK},
                                                        {"Max core file size", RLIMIT_CORE},
                                                        {"Max resident set", RLIMIT_RSS},
                                                        {"Max processes", RLIMIT_NPROC},
                                                        {"Max open files", RLIMIT_NOFILE},
                                                        {"Max locked memory", RLIMIT_MEMLOCK},
                                                        {"Max address space", RLIMIT_AS},
                                                        {"Max file locks", RLIMIT_LOCKS},
                                                        {"Max pending signals", RLIMIT_SIGPENDING},
                                                        {"Max msgqueue size", RLIMIT_MSGQUEUE},
                                                        {"Max nice priority", RLIMIT_NICE},
                                                        {"Max realtime priority", RLIMIT_RTPRIO},
                                                        {"Max realtime timeout", RLIMIT_RTTIME}};
    std::vector<std::pair<int, rlimit>> limits;
    std::ifstream in("/proc/1/limits");
    auto value = [](const std::string& word) {
        return word == "unlimited" ? RLIM_INFINITY : static_cast<rlim_t>(std::stoull(word));
    };
    for (std::string line; std::getline(in, line);)
        for (const auto& [name, resource] : names)
            if (line.starts_with(name) && line.size() > 26) {
                std::istringstream words(line.substr(26));
                std::string soft, hard;
                if (words >> soft >> hard)
                    try {
                        limits.push_back({resource, {value(soft), value(hard)}});
                    } catch (const std::exception&) {
                    }
            }
    return limits;
}

// The host environment of a service: the machine and the service manager's socket, a plain
// PATH, nothing of its starter's (neither its Windows variables nor a control file's).
std::vector<std::string> serviceEnvironment(const fs::path& machineFolder, const std::string& notifyAddress) {
    return {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8", "HOME=/",
            "KORVA_MACHINE=" + machineFolder.string(), "NOTIFY_SOCKET=" + notifyAddress};
}

// Takes the system's limits for this process and so for the service it starts; where a hard
// limit of our starter's cannot be raised (only root may, and not in every container), the
// soft one goes as high as it allows. False when a limit whose signal would end a server at
// work stays below the system's.
bool takeSystemLimits() {
    bool enough = true;
    for (const auto& [resource, limit] : systemLimits()) {
        if (::setrlimit(resource, &limit) == 0)
            continue;
        rlimit own{};
        ::getrlimit(resource, &own);
        own.rlim_cur = own.rlim_max;
        ::setrlimit(resource, &own);
        const bool vital = resource == RLIMIT_FSIZE || resource == RLIMIT_CPU; // their signals end it
        if (vital && own.rlim_cur < limit.rlim_cur) // unlimited is the largest figure
            enough = false;
    }
    return enough;
}

// Starts the service program detached from us: a session of its own, no console, no handle,
// environment, signal setting or mask of ours. Returns its pid, or -errno when it could
// not be started.
int spawnService(const fs::path& program, const std::vector<std::string>& args, const fs::path& machineFolder,
                 const std::string& notifyAddress, const fs::path& outputFile, const fs::path& workFolder) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = execList(all);
    std::vector<std::string> environment = serviceEnvironment(machineFolder, notifyAddress);
    std::vector<char*> envp = execList(environment);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -errno;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -errno;
    if (pid == 0) {
        ::setsid();
        for (int signal = 1; signal < NSIG; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP)
                ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::umask(022);
        const int null = ::open("/dev/null", O_RDONLY);
        const int log = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(null, 0);
        ::dup2(log >= 0 ? log : null, 1);
        ::dup2(log >= 0 ? log : null, 2);
        ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
        if (::chdir(workFolder.c_str()) != 0)
            (void)!::chdir("/");
        ::execve(program.c_str(), argv.data(), envp.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    const ssize_t n = ::read(report[0], &error, sizeof error);
    ::close(report[0]);
    if (n == sizeof error) {
        ::waitpid(pid, nullptr, 0);
        return -error;
    }
    return pid;
}

bool isHostProgram(const fs::path& p) {
    char magic[4] = {};
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f)
        return false;
    const bool elf =
        std::fread(magic, 1, 4, f) == 4 && magic[0] == 0x7f && std::memcmp(magic + 1, "ELF", 3) == 0;
    std::fclose(f);
    return elf && ::access(p.c_str(), X_OK) == 0;
}

// Held while a service is started or stopped, so that two net commands of one machine take
// turns: the second sees the state the first left. A lock on the state folder itself leaves no
// file behind.
class StateLock {
public:
    explicit StateLock(const fs::path& machineFolder) {
        const fs::path state = services::stateFolder(machineFolder);
        fs::create_directories(state);
        m_fd = ::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~StateLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    int m_fd = -1;
};

int start(Machine& machine, const std::string& name) {
    const fs::path folder = fs::absolute(machine.folder()).lexically_normal();
    const StateLock lock(folder);
    const Registry& reg = machine.registry();
    const std::string shown = services::displayName(reg, name);
    if (services::runningPid(folder, name))
        return helpMessage("The requested service has already been started.", 2182);
    services::removePidFile(folder, name); // stale: its process has ended

    const std::string image = services::storedText(reg, services::serviceKey(name), "ImagePath");
    std::vector<std::string> words = Shell::splitCommandLine(image);
    const std::string notFound =
        "System error 2 has occurred.\r\n\r\nThe system cannot find the file specified.\r\n\r\n";
    if (words.empty())
        return fail(notFound);
    std::string file = words.front();
    if (!machine.files().fileExists(file) && machine.files().fileExists(file + ".exe"))
        file += ".exe"; // as Windows completes a program name
    std::optional<fs::path> program;
    try {
        program = machine.files().existingHostPath(file);
    } catch (const std::exception&) {
    }
    if (!program || !machine.files().fileExists(file))
        return fail(notFound);
    if (!isHostProgram(*program))
        return fail("System error 193 has occurred.\r\n\r\n" + file +
                    " is not a valid Win32 application.\r\n\r\n");

    std::vector<std::string> args;
    for (std::size_t i = 1; i < words.size(); ++i)
        args.push_back(utf8FromCp1252(words[i]));
    if (!takeSystemLimits())
        return fail(
            "System error 1450 has occurred.\r\n\r\nInsufficient system resources exist to complete the "
            "requested service.\r\n\r\n");
    std::string notifyAddress;
    const int notify = notificationSocket(notifyAddress);
    if (notify < 0)
        return fail(
            "System error 1053 has occurred.\r\n\r\nThe service did not respond to the start or control "
            "request in a timely fashion.\r\n\r\n");
    const fs::path state = services::stateFolder(folder);
    fs::path work = "/";
    try {
        work = machine.files().hostPath(machine.system().systemDirectory());
    } catch (const std::exception&) {
    }
    const int pid =
        spawnService(*program, args, folder, notifyAddress, state / (utf8FromCp1252(name) + ".out"), work);
    if (pid < 0) {
        ::close(notify);
        return fail("System error 193 has occurred.\r\n\r\n" + file +
                    " is not a valid Win32 application.\r\n\r\n");
    }
    try {
        services::writePidFile(folder, name, pid);
    } catch (const std::system_error& e) {
        // A service without its record could be neither listed nor stopped: it does not run.
        ::close(notify);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return fail(systemError(e.code().value()));
    }
    const int process = services::openProcessHandle(pid);
    out("The " + shown + " service is starting.");
    const StartOutcome outcome = awaitStart(notify, process);
    ::close(notify);
    out("\r\n");
    if (outcome == StartOutcome::Running) {
        if (process >= 0)
            ::close(process);
        out("The " + shown + " service was started successfully.\r\n\r\n");
        return 0;
    }
    if (outcome == StartOutcome::TimedOut)
        ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0); // our child until we end: reaped here, never a zombie
    if (process >= 0)
        ::close(process);
    services::removePidFile(folder, name);
    if (outcome == StartOutcome::TimedOut)
        return helpMessage("The service is not responding to the control function.", 2186);
    return helpMessage(
        "The " + shown + " service could not be started.\r\n\r\nThe service did not report an error.", 3534);
}

int stop(Machine& machine, const std::string& name) {
    const fs::path folder = fs::absolute(machine.folder()).lexically_normal();
    const StateLock lock(folder);
    const std::string shown = services::displayName(machine.registry(), name);
    const auto pid = services::runningPid(folder, name);
    if (!pid) {
        services::removePidFile(folder, name);
        return helpMessage("The " + shown + " service is not started.", 3521);
    }
    // The signal goes through a handle taken before the record is checked again, so that it
    // reaches the checked process even if that ended and its id was given out meanwhile.
    const int process = services::openProcessHandle(*pid);
    if (process < 0 || services::runningPid(folder, name) != pid) {
        if (process >= 0)
            ::close(process);
        services::removePidFile(folder, name);
        return helpMessage("The " + shown + " service is not started.", 3521);
    }
    out("The " + shown + " service is stopping");
    ::syscall(SYS_pidfd_send_signal, process, SIGTERM, nullptr, 0);
    bool ended = false;
    for (auto waited = 0s; !ended && waited < kStopLimit; waited += kDotEvery) {
        ended = services::waitProcessEnd(process, kDotEvery);
        out(".");
    }
    if (process >= 0)
        ::close(process);
    out("\r\n");
    if (!ended)
        return helpMessage("The " + shown + " service could not be stopped.", 3523);
    services::removePidFile(folder, name);
    if (services::runningServices(folder).empty())
        mysqlhost::releaseSocketFolder(folder);
    out("The " + shown + " service was stopped successfully.\r\n\r\n");
    return 0;
}

} // namespace

static int programMain(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(cp1252FromUtf8(argv[i]));
    if (args.empty())
        return syntax("");
    const std::string verb = vbUCase(args[0]);
    if (verb != "START" && verb != "STOP")
        return syntax("");
    if (verb == "STOP" && args.size() < 2)
        return syntax("STOP");

    const auto machine = Machine::openCurrentOrSay("net: ");
    if (!machine)
        return 2;
    try {
        if (args.size() < 2)
            return listStarted(fs::absolute(machine->folder()), machine->registry());
        const auto name = services::findService(machine->registry(), args[1]);
        if (!name)
            return helpMessage("The service name is invalid.", 2185);
        return verb == "START" ? start(*machine, *name) : stop(*machine, *name);
    } catch (const std::exception& e) {
        return fail(std::string("net: ") + e.what() + "\r\n");
    }
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
