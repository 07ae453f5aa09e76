#include "platform/machine/MachineProcesses.h"

#include "korva/platform/ServiceRecord.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korva {

namespace {

// The fields of /proc/<pid>/stat after the command name (which may hold blanks): state first.
std::vector<std::string> statFields(int pid) {
    const std::string stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(stat.substr(close + 1));
    for (std::string f; rest >> f;)
        fields.push_back(f);
    return fields;
}

bool inside(const fs::path& path, const fs::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

std::vector<int> ancestorsAndSelf() {
    std::vector<int> chain;
    for (int pid = ::getpid(); pid > 1;) {
        chain.push_back(pid);
        const auto fields = statFields(pid);
        if (fields.size() < 2)
            break;
        pid = std::stoi(fields[1]);
    }
    return chain;
}

// Sends SIGTERM, waits up to bound for the ends, then SIGKILL. Returns how many needed it.
int endProcesses(const std::vector<int>& pids, std::chrono::milliseconds bound) {
    for (int pid : pids)
        ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto running = [&] {
        return std::count_if(pids.begin(), pids.end(), [](int pid) { return processAlive(pid); });
    };
    while (running() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int killed = 0;
    for (int pid : pids)
        if (processAlive(pid)) {
            ::kill(pid, SIGKILL);
            ++killed;
        }
    while (running() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return killed;
}

// When the process started, in clock ticks since the boot; empty when it is gone.
std::string startTicks(int pid) {
    const auto fields = statFields(pid);
    return fields.size() < 20 ? std::string() : fields[19]; // the 22nd field, the 20th after the name
}

std::string bootId() {
    std::string id = readProcFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

fs::path canonicalFolder(const fs::path& p) {
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(fs::absolute(p), ec);
    return ec ? fs::absolute(p).lexically_normal() : c;
}

std::vector<std::string> commandLine(int pid) {
    const std::string text = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        args.emplace_back(text, at, end - at);
        at = end + 1;
    }
    return args;
}

// The accounts a machine's processes may run as: this process's, the machine's owner, and
// the owners of its service folders (a server runs as its own account).
std::vector<uid_t> machineAccounts(const fs::path& folder) {
    std::vector<uid_t> uids{::geteuid()};
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        uids.push_back(st.st_uid);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "services", ec))
        if (::lstat(entry.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            uids.push_back(st.st_uid);
    return uids;
}

uid_t processUser(int pid) {
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

} // namespace

void writeServiceRecord(const fs::path& file, int pid) {
    const std::string started = startTicks(pid);
    if (started.empty())
        throw std::system_error(ESRCH, std::generic_category(), "no process " + std::to_string(pid));
    fs::create_directories(file.parent_path());
    const fs::path temp = file.string() + ".new";
    const std::string record = std::to_string(pid) + " " + started + " " + bootId() + "\n";
    ::unlink(temp.c_str()); // what a failed write left, or a link someone put in its place
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot write " + temp.string());
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        throw std::system_error(written ? errno : (error ? error : ENOSPC), std::generic_category(),
                                "cannot write " + temp.string());
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temp.c_str());
        throw std::system_error(renameError, std::generic_category(), "cannot write " + file.string());
    }
}

void releaseServiceFolders(const fs::path& machineFolder) {
    const std::vector<uid_t> accounts = machineAccounts(machineFolder);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(machineFolder / "services", ec)) {
        if (entry.path().extension() != ".folder")
            continue;
        std::istringstream record(readProcFile(entry.path()));
        std::string named;
        std::getline(record, named);
        const fs::path folder = fs::path(named).lexically_normal();
        struct stat st {};
        if (folder.parent_path() == "/tmp" && folder.filename().string().starts_with("korva-") &&
            ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            std::find(accounts.begin(), accounts.end(), st.st_uid) != accounts.end())
            fs::remove_all(folder, ec);
        fs::remove(entry.path(), ec);
    }
}

std::optional<int> recordedServiceProcess(const fs::path& machineFolder, const fs::path& file) {
    std::istringstream record(readProcFile(file));
    long pid = 0;
    std::string started, boot;
    if (!(record >> pid >> started >> boot) || pid <= 1 || pid > 1 << 22)
        return std::nullopt;
    const int id = static_cast<int>(pid);
    if (!processAlive(id) || startTicks(id) != started || boot != bootId())
        return std::nullopt;
    const fs::path folder = canonicalFolder(machineFolder);
    const auto named = processVariable(id, "KORVA_MACHINE");
    if (!named || canonicalFolder(*named) != folder)
        return std::nullopt;
    const auto accounts = machineAccounts(folder);
    if (std::find(accounts.begin(), accounts.end(), processUser(id)) == accounts.end())
        return std::nullopt;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(id) + "/exe", ec);
    const auto args = commandLine(id);
    const std::string optionFile =
        "--defaults-file=" + (folder / "services" / file.filename()).replace_extension(".cnf").string();
    if ((!ec && inside(program, folder)) || (args.size() > 1 && args[1] == optionFile))
        return id;
    return std::nullopt;
}

std::string readProcFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

std::optional<std::string> processVariable(int pid, std::string_view name) {
    const std::string env = readProcFile("/proc/" + std::to_string(pid) + "/environ");
    for (std::size_t at = 0; at < env.size();) {
        const std::size_t end = std::min(env.find('\0', at), env.size());
        const std::string_view var(env.data() + at, end - at);
        if (var.size() > name.size() && var.starts_with(name) && var[name.size()] == '=')
            return std::string(var.substr(name.size() + 1));
        at = end + 1;
    }
    return std::nullopt;
}

// A zombie has ended; only its parent's wait is missing.
bool processAlive(int pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    const auto fields = statFields(pid);
    return !fields.empty() && fields[0] != "Z";
}

std::vector<int> machineProcesses(const fs::path& folderIn) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(folderIn), ec);
    const std::vector<int> excluded = ancestorsAndSelf();
    const std::vector<uid_t> accounts = machineAccounts(folder);
    std::vector<int> found;
    // One listing of /proc is no snapshot: a program that starts another and ends (the suite
    // restarting itself) can be missed whole when the new process gets a lower, reused id
    // than the listing has reached and the old one ends before it is reached. The new one
    // runs on, so a second listing finds it.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int pid = std::stoi(name);
            if (std::find(excluded.begin(), excluded.end(), pid) != excluded.end())
                continue;
            char exe[4096];
            const ssize_t length = ::readlink((entry.path() / "exe").c_str(), exe, sizeof exe);
            bool ours =
                length > 0 && inside(fs::path(std::string(exe, static_cast<std::size_t>(length))), folder);
            std::error_code linkError;
            if (!ours) {
                const std::string env = readProcFile(entry.path() / "environ");
                for (std::size_t at = 0; at < env.size();) {
                    const std::size_t end = std::min(env.find('\0', at), env.size());
                    const std::string_view var(env.data() + at, end - at);
                    if (var.starts_with("KORVA_MACHINE=")) {
                        // Canonical only when the names could match: most processes name no machine.
                        const fs::path named(var.substr(14));
                        ours = named == folder ||
                               (named.filename() == folder.filename() &&
                                fs::weakly_canonical(named, linkError) == folder && !linkError);
                        break;
                    }
                    at = end + 1;
                }
            }
            // Another user's process is never the machine's, whatever it names.
            ours = ours && std::find(accounts.begin(), accounts.end(), processUser(pid)) != accounts.end();
            if (ours && processAlive(pid) && std::find(found.begin(), found.end(), pid) == found.end())
                found.push_back(pid);
        }
    return found;
}

std::vector<int> machinePrograms(const fs::path& folder) {
    std::vector<int> services;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "services", ec))
        if (entry.path().extension() == ".pid")
            if (const auto pid = recordedServiceProcess(folder, entry.path()))
                services.push_back(*pid);
    std::vector<int> programs = machineProcesses(folder);
    // A service's own processes (the server its program runs and watches) are the service.
    std::erase_if(programs, [&](int pid) {
        const auto fields = statFields(pid);
        const int parent = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
        return std::find(services.begin(), services.end(), pid) != services.end() ||
               std::find(services.begin(), services.end(), parent) != services.end();
    });
    return programs;
}

bool awaitMachinePrograms(const fs::path& folder, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!machinePrograms(folder).empty()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

StopReport stopMachine(const fs::path& folder, std::chrono::milliseconds bound) {
    StopReport report;
    std::error_code ec;
    std::vector<int> services;
    std::vector<fs::path> pidFiles;
    const std::vector<int> excluded = ancestorsAndSelf();
    for (const auto& entry : fs::directory_iterator(folder / "services", ec)) {
        if (entry.path().extension() != ".pid")
            continue;
        pidFiles.push_back(entry.path());
        const auto pid = recordedServiceProcess(folder, entry.path());
        if (pid && std::find(excluded.begin(), excluded.end(), *pid) == excluded.end())
            services.push_back(*pid);
    }
    report.services = static_cast<int>(services.size());
    report.killed += endProcesses(services, bound);
    for (const fs::path& p : pidFiles)
        fs::remove(p, ec);
    releaseServiceFolders(folder);
    // What a script started may start more meanwhile: look again until nothing is left.
    for (int round = 0; round < 5; ++round) {
        const std::vector<int> others = machineProcesses(folder);
        if (others.empty())
            break;
        report.others += static_cast<int>(others.size());
        report.killed += endProcesses(others, bound);
    }
    return report;
}

} // namespace korva
