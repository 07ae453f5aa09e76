#include "korva/platform/ChildProcess.h"

#include "korva/platform/Text.h"
#include "platform/machine/ExitCode.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korva {

namespace {

constexpr std::string_view kMarker = "KORVA_WINDOWS_ENV";
constexpr std::string_view kPrefix = "KORVA_ENV_";

bool isWindowsEntry(std::string_view entry) {
    return startsWith(entry, kPrefix) ||
           (startsWith(entry, kMarker) && entry.size() > kMarker.size() && entry[kMarker.size()] == '=');
}

// The descriptor this program hands its whole exit code to, taken from the environment as
// the program starts and closed on exec, so that no program it starts finds it. Only the
// channel's own file counts: a host program between two programs of the machine may pass on
// the variable with another file at that number.
int exitCodeFd() {
    static const int fd = [] {
        const char* v = std::getenv(kExitCodeVariable);
        const bool named = v && std::string_view(v) == std::to_string(kExitCodeFd);
        ::unsetenv(kExitCodeVariable);
        if (!named)
            return -1;
        char target[64] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(kExitCodeFd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0 || !startsWith(std::string_view(target, static_cast<std::size_t>(n)), "/memfd:korva-exit"))
            return -1;
        ::fcntl(kExitCodeFd, F_SETFD, FD_CLOEXEC);
        return kExitCodeFd;
    }();
    return fd;
}

constexpr const char* kCommandLineVariable = "KORVA_COMMAND_LINE";
constexpr const char* kCommandLineParentVariable = "KORVA_COMMAND_LINE_PARENT";

// The command line the parent gave, taken as the program starts like the exit code file.
// It counts only when the parent named itself: a host program between two programs of the
// machine passes its environment on, not its own command line.
const std::optional<std::string>& commandLineGiven() {
    static const std::optional<std::string> line = []() -> std::optional<std::string> {
        const char* text = std::getenv(kCommandLineVariable);
        const char* parent = std::getenv(kCommandLineParentVariable);
        std::optional<std::string> given;
        if (text && parent && std::to_string(::getppid()) == parent)
            given = cp1252FromUtf8(text);
        ::unsetenv(kCommandLineVariable);
        ::unsetenv(kCommandLineParentVariable);
        return given;
    }();
    return line;
}

// Taken before main runs, whether or not the program uses them.
[[maybe_unused]] const int g_exitCodeFd = exitCodeFd();
[[maybe_unused]] const std::optional<std::string>& g_commandLine = commandLineGiven();

} // namespace

ExitCodeChannel::ExitCodeChannel() : m_fd(::memfd_create("korva-exit", MFD_CLOEXEC)) {
    if (m_fd >= 0)
        m_entry = std::string(kExitCodeVariable) + "=" + std::to_string(kExitCodeFd);
}

ExitCodeChannel::~ExitCodeChannel() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int wholeExitCode(int fd, int pid, int status) {
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    const int low = WEXITSTATUS(status);
    std::int32_t record[2] = {0, 0}; // process id, code
    if (fd >= 0 && ::pread(fd, record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
        record[0] == pid && (record[1] & 0xFF) == low)
        return record[1];
    return low;
}

int reportExitCode(int code) {
    if (const int fd = exitCodeFd(); fd >= 0) {
        const std::int32_t record[2] = {static_cast<std::int32_t>(::getpid()),
                                        static_cast<std::int32_t>(code)};
        (void)!::pwrite(fd, record, sizeof record, 0);
    }
    return code;
}

std::optional<int> runChild(const ChildStart& start) {
    const ExitCodeChannel channel;
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!isWindowsEntry(*e) && !(!start.machine.empty() && startsWith(*e, "KORVA_MACHINE=")))
            env.emplace_back(*e);
    if (!start.machine.empty())
        env.push_back("KORVA_MACHINE=" + start.machine.string());
    if (!channel.environmentEntry().empty())
        env.push_back(channel.environmentEntry());
    if (!start.commandLine.empty()) {
        env.push_back(std::string(kCommandLineVariable) + "=" + utf8FromCp1252(start.commandLine));
        env.push_back(std::string(kCommandLineParentVariable) + "=" + std::to_string(::getpid()));
    }
    env.push_back(std::string(kMarker) + "=1");
    for (const auto& [name, value] : start.environment)
        env.push_back(std::string(kPrefix) + utf8FromCp1252(name) + "=" + utf8FromCp1252(value));

    std::vector<std::string> args{start.program.string()};
    for (const std::string& a : start.args)
        args.push_back(utf8FromCp1252(a));
    std::vector<char*> argv = execList(args), envp = execList(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Copy the caller's descriptors aside first, so that swapped handles (2>&1 1>x) do not
    // overwrite each other.
    const int fds[3] = {start.input, start.output, start.error};
    for (int i = 0; i < 3; ++i)
        if (fds[i] != i)
            posix_spawn_file_actions_adddup2(&actions, fds[i], 200 + i);
    for (int i = 0; i < 3; ++i)
        if (fds[i] != i)
            posix_spawn_file_actions_adddup2(&actions, 200 + i, i);
    for (int i = 0; i < 3; ++i)
        if (fds[i] != i)
            posix_spawn_file_actions_addclose(&actions, 200 + i);
    if (channel.fd() >= 0)
        posix_spawn_file_actions_adddup2(&actions, channel.fd(), kExitCodeFd);
    if (!start.directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, start.directory.c_str());

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        return std::nullopt;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    return wholeExitCode(channel.fd(), pid, status);
}

std::optional<std::string> givenCommandLine() {
    return commandLineGiven();
}

std::optional<WindowsEnvironment> inheritedEnvironment() {
    const char* marker = std::getenv(std::string(kMarker).c_str());
    if (!marker || std::string_view(marker) != "1")
        return std::nullopt;
    WindowsEnvironment env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry = *e;
        if (!startsWith(entry, kPrefix))
            continue;
        entry.remove_prefix(kPrefix.size());
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        env.emplace_back(cp1252FromUtf8(entry.substr(0, eq)), cp1252FromUtf8(entry.substr(eq + 1)));
    }
    return env;
}

bool isHostExecutable(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0)
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char magic[4] = {};
    const bool elf = ::read(fd, magic, 4) == 4 && std::memcmp(magic,
                                                              "\x7F"
                                                              "ELF",
                                                              4) == 0;
    ::close(fd);
    return elf;
}

} // namespace korva
