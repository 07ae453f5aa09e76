#include "korva/platform/ChildProcess.h"

#include "korva/platform/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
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

} // namespace

std::optional<int> runChild(const ChildStart& start) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!isWindowsEntry(*e) && !(!start.machine.empty() && startsWith(*e, "KORVA_MACHINE=")))
            env.emplace_back(*e);
    if (!start.machine.empty())
        env.push_back("KORVA_MACHINE=" + start.machine.string());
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
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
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
